#pragma once

#include <cstdint>

// The game's own view of one world slot in the lobby: who sits there with
// which faction, team and colour. Its layout is the first part of the match
// state's player record, which copies it at the start of a match.
struct SlotInfo {
    enum { MAX_PARTICIPANTS = 4 };

    int32_t status; // HostSettings slot status
    int32_t faction;
    int32_t team;
    int32_t colour;
    uint8_t ready;
    char name[32]; // the captain's name, "Computer", or empty
    int32_t participantCount;
    // Entry 0 the captain, 1 to 3 assistants.
    int32_t participants[MAX_PARTICIPANTS];
};
