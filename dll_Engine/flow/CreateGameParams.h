#pragma once

#include <cstdint>

// What a new game is created with: the world, the game type (lowest bit: a
// network game), the password and three option bytes: the host's option
// flags, then two further bytes (the first holds the game's cheat setting).
struct CreateGameParams {
    // Flags of option byte 0.
    enum { ALLOW_ASSISTANTS = 1, ALLOW_OBSERVERS = 2, AUTOMATCHING = 4 };
    // Flag of option byte 1.
    enum { ALLOW_CHEATS = 1 };

    char worldName[50] = {};
    int gameType = 0;
    char password[32] = {};
    uint8_t options[3] = {0, 0, 0};

    CreateGameParams() = default;
    // Copies at most 49 characters.
    void setWorldName(const char* name);
    // Copies at most 31 characters; null clears it.
    void setPassword(const char* text);
    bool isNetworkGame() const { return (gameType & 1) != 0; }
};
