/*
 * Fixes the byte layout of the lobby record and checks it at compile time, so a field added, moved
 * or resized stops the build instead of shifting what the other machine reads.
 */
#pragma once

#include <cstddef>
#include <cstdint>

// One participant's lobby record as it travels between the machines:
// little-endian and packed, 80 bytes.
#pragma pack(push, 1)
struct ParticipantInfo {
    // Participant types.
    enum { PLAYER = 0, ASSISTANT = 1, OBSERVER = 2 };

    char name[32];
    char image[16];
    int32_t type;
    int32_t captainId; // the captain an assistant helps, -1 none
    int32_t slot;      // -1 none
    int32_t faction;   // -1 unset
    int32_t team;
    int32_t colour;
    uint8_t ready;
    // Fills bytes 73 to 75, so that profileId starts at 76; packed to 1, it would otherwise follow
    // at 73.
    uint8_t padding[3];
    uint32_t profileId;
};
#pragma pack(pop)

// The offsets follow from the sizes: 32 + 16 = 48, then six fields of 4 bytes up to 72.
static_assert(offsetof(ParticipantInfo, image) == 32, "the portrait at byte 32");
static_assert(offsetof(ParticipantInfo, type) == 48, "the type at byte 48");
static_assert(offsetof(ParticipantInfo, captainId) == 52, "the captain at byte 52");
static_assert(offsetof(ParticipantInfo, slot) == 56, "the slot at byte 56");
static_assert(offsetof(ParticipantInfo, faction) == 60, "the faction at byte 60");
static_assert(offsetof(ParticipantInfo, team) == 64, "the team at byte 64");
static_assert(offsetof(ParticipantInfo, colour) == 68, "the colour at byte 68");
static_assert(offsetof(ParticipantInfo, profileId) == 76, "the profile id at byte 76");
static_assert(offsetof(ParticipantInfo, ready) == 72, "the ready flag at byte 72");
static_assert(sizeof(ParticipantInfo) == 80, "a participant record is 80 bytes");
