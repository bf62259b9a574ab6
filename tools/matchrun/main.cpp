// matchrun: plays a match headless and prints each tick's checksum total.
//
//   matchrun --world NAME [--root DIR] [--commands FILE] [--ticks N]
//            [--seed N] [--save-at TICK NAME] [--load FOLDER]
//
// The run tree is DIR (default "."): the program works in DIR/bin, so the
// world comes from DIR/worlds and saves go to DIR/save. The commands file
// holds one command a line, "tick eventId word..." or "tick order entityId
// kind word..." (a word with a decimal point is a float). With --load the
// save folder (as the save printed it) is loaded after the world is hosted
// and play goes on from its tick. Play stops before tick N (default 100). Each
// tick prints "tick <n> <total>"; a save prints "saved <folder>".
//
//   matchrun --computer --world NAME [--root DIR] [--ticks N] [--seed N]
//            [--save-at TICK NAME] [--load FOLDER]
//
// The computer mode: every party of the world that takes part is a computer
// party playing as a "Strategist" and the local user plays none (a world of
// computer slots only, such as "duel" or "melee"; any other is refused). Play
// stops before tick N (default 100) or once the victory rules decided the
// match; the last line is "end digest <16 hex digits> winner <party or -1>
// last <tick>": the hash of every tick's total, the party that won (-1: none
// yet or none at all) and the last tick played.
//
//   matchrun --bind ADDRESS --script FILE [--root DIR] [--name NAME]
//            [--host WORLD | --join KEY|first] [--password TEXT] [--seed N]
//            [--commands FILE] [--leave-at TICK] [--kill-at TICK]
//            [--change-at TICK] [--via ADDRESS] [--hostile] [--version TEXT]
//            [--client-timeout SECONDS] [--peer-timeout MS] [--cut-at TICK]
//            [--clock-factor N]
//
// The network mode: the game's online client bound to ADDRESS hosts WORLD
// as a local-network game or joins the game of that key (or the first open
// one found; --via joins the host at ADDRESS, a relay in between, without
// looking for it), then the Lua script drives the lobby. Besides the game's Lua
// functions the script has mRunnerPrint(text), mRunnerFail(text),
// mRunnerPoll(count) and mRunnerWait(expression [, polls]), which pumps the
// network steps and posted events until the expression is not nil; the
// engine's clock moves 10 ms a poll. Once the match started,
// mRunnerPlay(tick [, polls]) plays it in lock-step up to that tick: this
// player's commands at their ticks, "tick <n> <total>" for each tick, the
// first differing tick of a checksum mismatch; at --leave-at the player
// leaves the game, at --kill-at the process ends at once (code 3) without a
// word, at --change-at it moves an entity of its own world alone; with
// --hostile it sends, from tick 20 on, what an honest player never does;
// --version plays as another version of the game; --client-timeout sets
// how long a hosting relay waits for a silent player (seconds of the
// engine's clock, which the polls move); --peer-timeout the milliseconds
// of silence after which the transport counts a peer as gone; at --cut-at
// the player's link to its host is dropped as the console's "discotest"
// does; --clock-factor N moves the engine's clock N times 10 ms a poll
// (every process of a match alike), so the network's waits pass sooner;
// mRunnerSession() gives this player's participant id, the host's and the
// backup host's, and mRunnerKillAt(tick) and mRunnerCutAt(tick) do what
// --kill-at and --cut-at do.
// mRunnerBytes() gives the transport's bytes sent and received,
// mRunnerCheat(text) sends a cheat line as the console does, and
// mRunnerLatency() the median and 99th percentile (ms) of the wall time
// from a tick's first try to its release. The exit
// code is 0 when the script ran through without a failure.
#include "LobbyRun.h"
#include "MatchHost.h"

#include "framework/Framework.h"
#include "core/GameState.h"
#include "session/MatchRunner.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

namespace {

int usage(const char* why) {
    std::fprintf(stderr,
                 "matchrun: %s\nusage: matchrun --world NAME [--root DIR] [--commands FILE] [--ticks N] "
                 "[--seed N] [--save-at TICK NAME] [--load FOLDER]\n"
                 "       matchrun --computer --world NAME [--root DIR] [--ticks N] [--seed N] "
                 "[--save-at TICK NAME] [--load FOLDER]\n"
                 "       matchrun --bind ADDRESS --script FILE [--root DIR] [--name NAME] "
                 "[--host WORLD | --join KEY|first] [--password TEXT] [--seed N]\n"
                 "                [--commands FILE] [--leave-at TICK] [--kill-at TICK] [--change-at TICK] "
                 "[--via ADDRESS] [--hostile] [--version TEXT] [--client-timeout SECONDS]\n"
                 "                [--peer-timeout MS] [--cut-at TICK] [--clock-factor N]\n",
                 why);
    return 2;
}

bool number(const char* text, long long low, long long high, long long& out) {
    char* end = nullptr;
    errno = 0;
    out = std::strtoll(text, &end, 10);
    return *text && !*end && !errno && out >= low && out <= high;
}

bool readFile(const std::string& path, std::string& out) {
    std::ifstream in(path);
    if (!in)
        return false;
    std::stringstream text;
    text << in.rdbuf();
    out = text.str();
    return true;
}

} // namespace

int main(int argc, char** argv) {
    // Whole lines: the engine's messages on stderr never land inside a tick line.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::string root = ".", world, commandsFile, saveName, loadFolder;
    long long ticks = 100, seed = 1, saveAt = -1;
    LobbyRunOptions lobby;
    bool computer = false;
    // The options that take one text.
    const std::pair<const char*, std::string*> texts[] = {{"--root", &root},
                                                          {"--world", &world},
                                                          {"--commands", &commandsFile},
                                                          {"--load", &loadFolder},
                                                          {"--bind", &lobby.bind},
                                                          {"--script", &lobby.scriptName},
                                                          {"--name", &lobby.name},
                                                          {"--host", &lobby.host},
                                                          {"--join", &lobby.join},
                                                          {"--password", &lobby.password},
                                                          {"--via", &lobby.via},
                                                          {"--version", &lobby.version}};
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool more = i + 1 < argc;
        std::string* text = nullptr;
        for (const auto& t : texts)
            if (a == t.first)
                text = t.second;
        if (text && more)
            *text = argv[++i];
        else if (a == "--hostile")
            lobby.hostile = true;
        else if (a == "--computer")
            computer = true;
        else if (a == "--ticks" && more) {
            if (!number(argv[++i], 0, 1 << 30, ticks))
                return usage("--ticks wants a count");
        } else if (a == "--seed" && more) {
            if (!number(argv[++i], 0, INT64_MAX, seed))
                return usage("--seed wants a number");
        } else if (a == "--client-timeout" && more) {
            long long seconds = 0;
            if (!number(argv[++i], 1, 1 << 20, seconds))
                return usage("--client-timeout wants seconds");
            lobby.clientTimeout = int(seconds);
        } else if ((a == "--peer-timeout" || a == "--clock-factor") && more) {
            long long n = 0;
            if (!number(argv[++i], 1, a == "--clock-factor" ? 100 : 1 << 20, n))
                return usage((a + " wants a count").c_str());
            (a == "--peer-timeout" ? lobby.peerTimeout : lobby.clockFactor) = int(n);
        } else if (a == "--cut-at" && more) {
            long long at = -1;
            if (!number(argv[++i], 0, 1 << 30, at))
                return usage("--cut-at wants a tick");
            lobby.cutAt = int(at);
        } else if ((a == "--leave-at" || a == "--kill-at" || a == "--change-at") && more) {
            long long at = -1;
            if (!number(argv[++i], 0, 1 << 30, at))
                return usage((a + " wants a tick").c_str());
            (a == "--leave-at" ? lobby.leaveAt : a == "--kill-at" ? lobby.killAt : lobby.changeAt) = int(at);
        } else if (a == "--save-at" && i + 2 < argc) {
            if (!number(argv[++i], 0, 1 << 30, saveAt))
                return usage("--save-at wants a tick");
            saveName = argv[++i];
        } else {
            return usage(("unknown or incomplete argument " + a).c_str());
        }
    }
    const bool network = !lobby.bind.empty();
    if (computer && (network || !commandsFile.empty()))
        return usage("--computer plays without --bind or --commands");
    if (network) {
        if (lobby.scriptName.empty())
            return usage("--bind wants a --script");
        if (!lobby.host.empty() && (!lobby.join.empty() || !lobby.via.empty()))
            return usage("--host and --join exclude each other");
        if (!readFile(lobby.scriptName, lobby.script))
            return usage(("cannot read " + lobby.scriptName).c_str());
        lobby.seed = static_cast<uint64_t>(seed);
    } else if (world.empty()) {
        return usage("--world is required");
    }

    std::vector<MatchRunner::Command> commands;
    if (!commandsFile.empty()) {
        std::string text, error;
        if (!readFile(commandsFile, text))
            return usage(("cannot read " + commandsFile).c_str());
        if (!MatchRunner::parseCommands(text, commands, &error)) {
            std::fprintf(stderr, "matchrun: %s: %s\n", commandsFile.c_str(), error.c_str());
            return 2;
        }
    }

    // The game runs with the run tree's bin/ as its working folder.
    std::error_code ec;
    const std::filesystem::path bin = std::filesystem::path(root) / "bin";
    std::filesystem::create_directories(bin, ec);
    std::filesystem::current_path(bin, ec);
    if (ec) {
        std::fprintf(stderr, "matchrun: cannot work in %s: %s\n", bin.c_str(), ec.message().c_str());
        return 1;
    }

    if (network) {
        lobby.commands = commands;
        return runLobby(lobby);
    }

    MatchHost host;
    MatchHost::Options options;
    options.seed = static_cast<uint64_t>(seed);
    if (!host.open(options) || !host.host(world.c_str())) {
        std::fprintf(stderr, "matchrun: %s\n", host.error().c_str());
        return 1;
    }
    MatchRunner runner(host.game());
    runner.setCommands(commands);
    if (!loadFolder.empty() && !runner.load(loadFolder.c_str())) {
        std::fprintf(stderr, "matchrun: cannot load the save %s\n", loadFolder.c_str());
        return 1;
    }
    // Checked at the start and once the computer players are made.
    auto computerOnly = [&world]() {
        std::string why;
        if (MatchRunner::computerPartiesOnly(&why))
            return true;
        std::fprintf(stderr, "matchrun: %s is no match of computer parties: %s\n", world.c_str(),
                     why.c_str());
        return false;
    };
    if (computer && !computerOnly())
        return 1;
    int winner = MatchRunner::NO_WINNER;
    while (runner.tick() < ticks) {
        const int tick = runner.tick();
        if (tick == saveAt) {
            const std::string folder = runner.save(saveName.c_str());
            if (folder.empty()) {
                std::fprintf(stderr, "matchrun: the save %s failed\n", saveName.c_str());
                return 1;
            }
            std::printf("saved %s\n", folder.c_str());
        }
        runner.step();
        if (runner.tick() == tick) {
            std::fprintf(stderr, "matchrun: the play stopped at tick %d\n", tick);
            return 1;
        }
        std::printf("tick %d %u\n", tick, runner.totals()[size_t(tick)]);
        if (computer && tick == GameState::ACTIVATION_TICK + 1 && !computerOnly())
            return 1;
        if (computer && (winner = MatchRunner::winner()) != MatchRunner::PLAYING)
            break;
    }
    if (computer)
        std::printf("end digest %016llx winner %d last %d\n", (unsigned long long)runner.digest(),
                    winner == MatchRunner::PLAYING ? -1 : winner, runner.tick() - 1);
    std::fflush(stdout);
    return 0;
}
