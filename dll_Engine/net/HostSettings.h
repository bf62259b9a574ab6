#pragma once

#include <cstddef>
#include <cstdint>

// The host's settings of a network game, as they travel between the
// machines: little-endian and packed, 476 bytes. The game module fills them
// and keeps them up to date; the session carries them as an opaque payload.
#pragma pack(push, 1)
struct HostSettings {
    enum { MAX_SLOTS = 16 };
    // Slot status values.
    enum { SLOT_HUMAN = 0, SLOT_OPEN = 1, SLOT_CLOSED = 2, SLOT_COMPUTER = 3 };

    struct Slot {
        int32_t status;
        int32_t faction; // -1 unset
        int32_t team;
        int32_t colour;
        uint8_t ready; // always 0
        uint8_t padding[3];
    };

    char worldName[52];
    int32_t worldVersion;
    uint8_t options; // 1 assistants, 2 observers, 4 automatching
    uint8_t moreOptions[2];
    uint8_t unused;
    char sessionName[60];
    char sessionId[36];
    Slot slots[MAX_SLOTS];
};
#pragma pack(pop)

static_assert(offsetof(HostSettings::Slot, faction) == 4, "the faction at byte 4 of a slot");
static_assert(offsetof(HostSettings::Slot, team) == 8, "the team at byte 8 of a slot");
static_assert(offsetof(HostSettings::Slot, colour) == 12, "the colour at byte 12 of a slot");
static_assert(offsetof(HostSettings::Slot, ready) == 16, "the byte at 16 of a slot");
static_assert(sizeof(HostSettings::Slot) == 20, "a slot setting is 20 bytes");
static_assert(offsetof(HostSettings, worldVersion) == 52, "the world version at byte 52");
static_assert(offsetof(HostSettings, options) == 56, "the option flags at byte 56");
static_assert(offsetof(HostSettings, moreOptions) == 57, "the further options at byte 57");
static_assert(offsetof(HostSettings, sessionName) == 60, "the session name at byte 60");
static_assert(offsetof(HostSettings, sessionId) == 120, "the session id at byte 120");
static_assert(offsetof(HostSettings, slots) == 156, "the slot table at byte 156");
static_assert(sizeof(HostSettings) == 476, "the host settings are 476 bytes");
