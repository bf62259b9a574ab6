#pragma once

#include <cstdint>

// The game's own view of one world slot in the lobby: who sits there with
// which faction, team and colour. A match's player record begins with this
// very struct, so the set-up at match start copies a slot as one block.
struct SlotInfo {
    enum { MAX_PARTICIPANTS = 4, NAME_SIZE = 32 };

    int32_t state;   // 0 human, 1 open, 2 closed, 3 computer
    int32_t faction; // -1 random
    int32_t team;    // -1 none
    int32_t color;   // palette index
    uint8_t ready;
    char name[NAME_SIZE]; // the captain's name, "Computer", or empty
    int32_t nofParticipants;
    // Entry 0 the captain, 1 to 3 assistants.
    int32_t participants[MAX_PARTICIPANTS];
};
static_assert(sizeof(SlotInfo) == 72, "slot info is a fixed-width record");
