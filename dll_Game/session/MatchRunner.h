#pragma once

#include <cstdint>
#include <string>
#include <vector>

class Game;

// Plays a hosted match headless, tick by tick: player commands from a list
// (tick, event id, words; or an order of a kind to one entity) go through the
// messenger at their tick, each step gives the game flow's play step exactly
// one tick length of play time (never the wall clock), and each tick's
// checksum total is kept. In a network session a step is one pass of the
// lock-step loop, which may wait for the turn; the commands of a tick leave
// once. The determinism tests, the benchmarks and tools/matchrun drive
// matches with it.
class MatchRunner {
public:
    struct Command {
        int32_t tick = 0;
        int32_t eventId = 0;
        std::vector<int32_t> words;
        // An order: kind eventId to the entity of this id (-1: an event).
        int32_t entity = -1;
    };
    enum { MAX_WORDS = 150 };

    explicit MatchRunner(Game* game) : game(game) {}

    // One command a line: "tick eventId word..." or "tick order entityId
    // kind word...". A word is an integer or, with a decimal point, a float's
    // bits. Blank lines and lines starting with '#' are skipped. False
    // (nothing added) on a line that is not numbers, a negative tick or more
    // than 150 words.
    static bool parseCommands(const std::string& text, std::vector<Command>& out,
                              std::string* error = nullptr);

    void setCommands(const std::vector<Command>& list) { commands = list; }
    // The commands of the current tick, then one tick of play.
    void step();
    void run(int ticks);
    // The game flow's save; the folder's name (it carries the time), empty
    // when the save failed.
    std::string save(const char* name);
    // Launches the save folder of that name as a new play.
    bool load(const char* folder);
    // Launches the replay of that name ("../replay/<name>", written by the
    // flow's saveReplay): the match starts again from its launch parameters
    // and each tick is checked against the checksums the play recorded. The
    // runner's commands stand in for the player's input.
    bool replay(const char* name);

    // The checksum total computed in each tick, by tick number.
    const std::vector<uint32_t>& totals() const { return checksums; }
    int tick() const;
    // One 64-bit hash (FNV-1a) over every tick's total in tick order.
    uint64_t digest() const;

    // A match of computer parties only: false (why in *error) when a shown
    // party that takes part is not a computer party playing as a
    // "Strategist", a hidden one not a computer party, or the local user
    // plays one (the computer players themselves are checked once the
    // activation tick made them).
    static bool computerPartiesOnly(std::string* error = nullptr);
    enum { PLAYING = -2, NO_WINNER = -1 };
    // PLAYING while the match goes on; once the victory rules decided it,
    // the party that won or NO_WINNER when every party that counts lost.
    static int winner();

private:
    void issue(const Command& c);

    Game* game;
    std::vector<Command> commands;
    std::vector<uint32_t> checksums;
    int issuedTick = -1;
};
