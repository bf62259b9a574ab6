#pragma once

// What a new game is created with: the world, the game type (lowest bit: a
// network game), the password and three option bytes.
struct CreateGameParams {
    char worldName[50] = {};
    int gameType = 0;
    char password[32] = {};
    bool options[3] = {false, false, false};

    CreateGameParams() = default;
    // Copies at most 49 characters.
    void setWorldName(const char* name);
    // Copies at most 31 characters; null clears it.
    void setPassword(const char* text);
    bool isNetworkGame() const { return (gameType & 1) != 0; }
};
