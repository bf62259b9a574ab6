#pragma once

#include <cstdint>
#include <memory>
#include <string>

class Game;
class GameFramework;
class World;
struct VersionInfo;

// The engine and the game built headless in the current run tree (the
// working folder is its bin/): the null platform, the GameFramework from a
// configuration, the memory renderer with the presentation off (no one
// watches), the silent sound manager (no sound device), the script tables
// with the game's classes and functions, and the
// Game, which then hosts a world as a single-player game. The determinism
// tests, the benchmarks and tools/matchrun drive their matches through it
// with a MatchRunner.
class MatchHost {
public:
    struct Options {
        std::string config = "../data/Demo.cfg";
        // The local profile's player; the faction is one the world offers.
        std::string name = "runner";
        std::string faction = "wardens";
        std::string color = "0";
        std::string team = "0";
        // Every run from the same seed plays the same match.
        uint64_t seed = 1;
        // The game's version text; empty: this build's.
        std::string version;
        // The local user plays no party: a slot it would take is a
        // computer slot (its party plays as the world's party file says a
        // computer plays it), as in a match of computer parties only.
        bool noLocalParty = false;
    };

    MatchHost();
    ~MatchHost();
    MatchHost(const MatchHost&) = delete;
    MatchHost& operator=(const MatchHost&) = delete;

    // False with error() when the framework or the script tables cannot be
    // made; a host opens once.
    bool open(const Options& options);
    bool open() { return open(Options()); }
    // Hosts the world (a folder of "../worlds") and launches its play.
    bool host(const char* world);

    Game* game() const { return game_; }
    GameFramework* framework() const { return framework_; }
    const std::string& error() const { return error_; }

private:
    Options options;
    std::unique_ptr<VersionInfo> info;
    GameFramework* framework_ = nullptr;
    Game* game_ = nullptr;
    bool typesMade = false;
    std::string error_;
};
