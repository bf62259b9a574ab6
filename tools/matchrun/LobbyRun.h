#pragma once

#include "session/MatchRunner.h"

#include <cstdint>
#include <string>
#include <vector>

// matchrun's network mode: the game with its online client bound to one
// address, hosting or joining a local-network game, and a Lua script that
// drives the lobby functions. The engine's clock moves only with the polls
// (10 ms a poll), so every wait of the script is a count of polls.
struct LobbyRunOptions {
    std::string bind;
    std::string script; // the script's text
    std::string scriptName;
    std::string name = "runner";
    std::string host;      // world to host, empty for none
    std::string join;      // key to join, "first" for the first game found
    std::string password;  // of the hosted or joined game
    std::string via;       // joins the host at this address, found or not
    std::string version;   // the game's version text, empty for this build's
    int clientTimeout = 0; // seconds the host's relay waits for a silent player, 0: the setting
    int peerTimeout =
        0; // milliseconds of silence (engine's clock) before the transport drops a peer, 0: 60000
    int clockFactor = 1; // the engine's clock moves this many times 10 ms a poll
    int port = -1;       // the transport's port (0: the system's choice), -1: the game's
    uint64_t seed = 1;
    // The match: this player's commands, and the ticks (-1: none) at which it
    // leaves the game, is killed without a word, or changes its own world
    // alone (the first entity with a body moves a step).
    std::vector<MatchRunner::Command> commands;
    int leaveAt = -1;
    int killAt = -1;
    int changeAt = -1;
    // The tick at which this player's link to its host is dropped ("discotest").
    int cutAt = -1;
    // From tick 20 on, one a tick, what a hostile peer sends instead of orders.
    bool hostile = false;
};

// 0 when the script ran to its end without a failure, 1 otherwise.
int runLobby(const LobbyRunOptions& options);
