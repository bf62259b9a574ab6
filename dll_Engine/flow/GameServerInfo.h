#pragma once

#include "flow/GameFlow.h"

#include <cstdint>
#include <cstring>

// One found game, as the game module's online client filled it from what
// its host reported. Whatever machine answered, the texts are cut to their
// fields and always end in a zero; the numbers were read with saturation.
struct GameFlow::GameServerInfo {
    // Game modes ("gamemode").
    enum {
        OPEN_WAITING = 0,
        CLOSED_WAITING = 1,
        CLOSED_PLAYING = 2,
        CLOSED_REPLAY = 3,
        CLOSED_SOUND_REPLAY = 4,
        MIGRATION = 5,
        OTHER = -1
    };

    char hostName[64] = {};
    char sessionId[36] = {};
    char mapName[52] = {};
    int mapVersion = 0;
    // The key under which the online service reports the server.
    char addressKey[64] = {};
    int maxPlayers = 0;
    int numPlayers = 0;
    int numTeams = 0;
    bool hasPrivateAddress = false;
    bool local = false;
    bool directConnect = false;
    char privateAddress[32] = {};
    char publicAddress[32] = {};
    int gameMode = OTHER;
    uint16_t queryPort = 0;
    bool passwordRequired = false;
    bool online = false;
    char gameVersion[32] = {};

    // Copies text into a field, cut to fit; null gives an empty text.
    template <size_t N> static void setText(char (&field)[N], const char* text) {
        size_t n = text ? std::strlen(text) : 0;
        if (n > N - 1)
            n = N - 1;
        if (n)
            std::memcpy(field, text, n);
        field[n] = 0;
    }
    // A decimal integer with an optional sign; digits past the range
    // saturate, anything else ends it; no digits give 0.
    static int parseInt(const char* text);
    // The code of a "gamemode" text.
    static int parseGameMode(const char* text);
};
