#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One chat message of a match as the session carries it, and the parser of
// what the player typed: "/team " or "/t " for the own team, "/player NAME "
// or "/p NAME " (a name in double quotes may hold blanks) for the players of
// that name, anything else for everyone.
struct ChatMessage {
    enum Kind : int32_t { PLAYERS = 0, EVERYONE = 1, TEAM = 2 };
    enum { MAX_RECIPIENTS = 32, MAX_TEXT = 499, NAME_CHARS = 31, HEADER_SIZE = 136 };

    // A participant as the parser sees it, in session order.
    struct Participant {
        int32_t id;
        std::string name;
        int32_t team;
    };

    int32_t sender = -1;
    int32_t kind = EVERYONE;
    // At most 32, in session order.
    std::vector<int32_t> recipients;
    std::string text;
    // A player's name was read; nameMatched when someone has it.
    bool nameGiven = false;
    bool nameMatched = false;
    std::string name;

    static ChatMessage parse(const char* typed, int32_t me, const std::vector<Participant>& participants);
    // The payload: sender, kind, 32 recipient words (ended by -1 when fewer),
    // the text and its zero; little-endian, text length + 137 bytes.
    std::vector<uint8_t> payload() const;
};
