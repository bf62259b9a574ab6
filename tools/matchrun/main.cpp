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
// The computer mode: the local user plays none of the world's parties (the
// slot it would take goes to a computer, which plays that party as its party
// file says: the wardens of "first" as a "Strategist"), every shown party
// that takes part is a computer party playing as a "Strategist" and every
// hidden one a computer party of the world's own (such as "duel", "melee" or
// "first"; a world with open slots nobody takes, which play passive, is
// refused). Play
// stops before tick N (default 100) or once the victory rules decided the
// match; the last line is "end digest <16 hex digits> winner <party or -1>
// last <tick>": the hash of every tick's total, the party that won (-1: none
// yet or none at all) and the last tick played.
//
//   matchrun [--computer] --world NAME [--root DIR] [--commands FILE]
//            [--ticks N] [--seed N] --check-save TICK
//
// The save check: the match played straight, played again with a save at
// TICK, and that save loaded in a fresh process must give the same tick
// lines (and end line) from TICK on; without --ticks the runs stop a
// hundred ticks past TICK, and the save is removed once checked. The last line is "same from <tick> to
// <tick>" (code 0), or "differs at tick <n>" followed by the first lines of
// the game state that differ there ("straight ..." and "loaded ...": the
// record, its key, the field and its values), code 1. --dump-at TICK prints
// that state as the tick's checksum read it, "state ..." lines.
//
//   matchrun --bind ADDRESS --script FILE [--root DIR] [--name NAME]
//            [--host WORLD | --join KEY|first] [--password TEXT] [--seed N]
//            [--commands FILE] [--leave-at TICK] [--kill-at TICK]
//            [--change-at TICK] [--via ADDRESS] [--hostile] [--version TEXT]
//            [--client-timeout SECONDS] [--peer-timeout MS] [--cut-at TICK]
//            [--clock-factor N] [--port N]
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
// of silence after which the transport counts a peer as gone (on the
// engine's clock too; 60000 by default, six thousand polls, so that a peer
// busy loading its world on a loaded machine is not taken for gone); at --cut-at
// the player's link to its host is dropped as the console's "discotest"
// does; --clock-factor N moves the engine's clock N times 10 ms a poll
// (every process of a match alike), so the network's waits pass sooner;
// --port binds the transport to port N instead of the game's (0: one the
// system picks, for an internet game beside a running game);
// mRunnerSession() gives this player's participant id, the host's and the
// backup host's, and mRunnerKillAt(tick) and mRunnerCutAt(tick) do what
// --kill-at and --cut-at do.
// mRunnerBytes() gives the transport's bytes sent and received,
// mRunnerCheat(text) sends a cheat line as the console does, and
// mRunnerLatency() the median and 99th percentile (ms) of the wall time
// from a tick's first try to its release; mRunnerExists(path) tells whether
// a file is there (a test's word that a player may end) and
// mRunnerTouch(path) makes one (a player's word to another). The exit
// code is 0 when the script ran through without a failure.
#include "ChildProcess.h"
#include "LobbyRun.h"
#include "MatchHost.h"

#include "framework/Framework.h"
#include "core/ExactState.h"
#include "core/GameState.h"
#include "session/MatchRunner.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <utility>

namespace {

int usage(const char* why) {
    std::fprintf(stderr,
                 "matchrun: %s\nusage: matchrun --world NAME [--root DIR] [--commands FILE] [--ticks N] "
                 "[--seed N] [--save-at TICK NAME] [--load FOLDER]\n"
                 "       matchrun --computer --world NAME [--root DIR] [--ticks N] [--seed N] "
                 "[--save-at TICK NAME] [--load FOLDER]\n"
                 "       matchrun [--computer] --world NAME [--root DIR] [--commands FILE] [--ticks N] "
                 "[--seed N] --check-save TICK\n"
                 "       matchrun --bind ADDRESS --script FILE [--root DIR] [--name NAME] "
                 "[--host WORLD | --join KEY|first] [--password TEXT] [--seed N]\n"
                 "                [--commands FILE] [--leave-at TICK] [--kill-at TICK] [--change-at TICK] "
                 "[--via ADDRESS] [--hostile] [--version TEXT] [--client-timeout SECONDS]\n"
                 "                [--peer-timeout MS] [--cut-at TICK] [--clock-factor N] [--port N]\n",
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

// The lines of a run's output that start with one of the prefixes.
std::vector<std::string> linesOf(const std::string& output, std::initializer_list<const char*> prefixes) {
    std::vector<std::string> out;
    std::istringstream in(output);
    std::string line;
    while (std::getline(in, line))
        for (const char* p : prefixes)
            if (line.compare(0, std::strlen(p), p) == 0) {
                out.push_back(line);
                break;
            }
    return out;
}

// The tick of a "tick <n> <total>" line, -1 for any other.
long tickOf(const std::string& line) {
    return line.compare(0, 5, "tick ") == 0 ? std::strtol(line.c_str() + 5, nullptr, 10) : -1;
}

// The tick and end lines from tick `from` on.
std::vector<std::string> from(const std::vector<std::string>& lines, long tick) {
    std::vector<std::string> out;
    for (const std::string& l : lines)
        if (tickOf(l) >= tick || l.compare(0, 4, "end ") == 0)
            out.push_back(l);
    return out;
}

int checkSave(const std::vector<std::string>& base, const std::string& root, long long at) {
    // What the check saved goes once it is done: checks leave no folders behind.
    std::string folder;
    struct Remove {
        const std::string& root;
        const std::string& folder;
        ~Remove() {
            std::error_code ec;
            if (!folder.empty() && folder.find('/') == std::string::npos)
                std::filesystem::remove_all(std::filesystem::path(root) / "save" / "0" / folder, ec);
        }
    } remove{root, folder};
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    auto run = [&](std::vector<std::string> more) {
        std::vector<std::string> argv = base;
        argv.insert(argv.begin(), self);
        argv.insert(argv.end(), more.begin(), more.end());
        return runProgram(argv, ".");
    };
    const ChildResult straight = run({});
    // Named by this process too: two checks at once never share a folder.
    const std::string name = "check" + std::to_string(at) + "-" + std::to_string(getpid());
    const ChildResult saving = run({"--save-at", std::to_string(at), name});
    const std::vector<std::string> savedLines = linesOf(saving.output, {"saved "});
    if (straight.exitCode != 0 || saving.exitCode != 0 || savedLines.size() != 1) {
        std::fprintf(stderr, "matchrun: the straight run or the run with the save failed\n%s",
                     saving.output.c_str());
        return 1;
    }
    folder = savedLines[0].substr(6);
    const ChildResult loaded = run({"--load", folder});
    if (loaded.exitCode != 0) {
        std::fprintf(stderr, "matchrun: the load of %s failed\n%s", folder.c_str(), loaded.output.c_str());
        return 1;
    }
    const std::vector<std::string> want = from(linesOf(straight.output, {"tick ", "end "}), at);
    const std::vector<std::string> withSave = from(linesOf(saving.output, {"tick ", "end "}), at);
    const std::vector<std::string> got = linesOf(loaded.output, {"tick ", "end "});
    // The first line that differs: of the run with the save (the save
    // changed the match) or of the loaded run.
    auto firstDifference = [](const std::vector<std::string>& a, const std::vector<std::string>& b) {
        size_t i = 0;
        while (i < a.size() && i < b.size() && a[i] == b[i])
            ++i;
        return i;
    };
    const size_t bySave = firstDifference(want, withSave), byLoad = firstDifference(want, got);
    if (bySave == want.size() && withSave.size() == want.size() && byLoad == want.size() &&
        got.size() == want.size()) {
        std::printf("same from %lld to %ld\n", at,
                    want.empty() ? -1 : tickOf(want[want.size() > 1 ? want.size() - 2 : 0]));
        return 0;
    }
    const bool saveChanged = bySave < byLoad || (bySave == byLoad && withSave.size() != want.size());
    const size_t i = saveChanged ? bySave : byLoad;
    const std::vector<std::string>& other = saveChanged ? withSave : got;
    long tick = i < want.size() ? tickOf(want[i]) : -1;
    if (tick < 0 && i < other.size())
        tick = tickOf(other[i]);
    std::printf("differs at tick %ld%s: straight \"%s\", %s \"%s\"\n", tick,
                saveChanged ? " (the save changed the match)" : "", i < want.size() ? want[i].c_str() : "",
                saveChanged ? "saved" : "loaded", i < other.size() ? other[i].c_str() : "");
    if (tick < 0)
        return 1;
    const std::vector<std::string> dumpAt = {"--dump-at", std::to_string(tick)};
    std::vector<std::string> otherArgs = saveChanged
                                             ? std::vector<std::string>{"--save-at", std::to_string(at), name}
                                             : std::vector<std::string>{"--load", folder};
    otherArgs.insert(otherArgs.end(), dumpAt.begin(), dumpAt.end());
    // By record and field ("kind key field"), so that one missing entity
    // does not shift every later line.
    auto keyed = [](const std::vector<std::string>& lines) {
        std::vector<std::pair<std::string, std::string>> out;
        std::map<std::string, int> seen;
        for (const std::string& l : lines) {
            size_t at = 6;
            for (int word = 0; word < 3 && at != std::string::npos; ++word)
                at = l.find(' ', at + 1);
            std::string key = l.substr(6, at == std::string::npos ? std::string::npos : at - 6);
            // A field a record lists more than once is named by its turn.
            if (const int n = seen[key]++)
                key += "#" + std::to_string(n + 1);
            out.emplace_back(key, at == std::string::npos ? "" : l.substr(at + 1));
        }
        return out;
    };
    const auto a = keyed(linesOf(run(dumpAt).output, {"state "}));
    const auto b = keyed(linesOf(run(otherArgs).output, {"state "}));
    std::map<std::string, std::string> inB(b.begin(), b.end()), inA(a.begin(), a.end());
    const char* them = saveChanged ? "saved" : "loaded";
    int shown = 0;
    for (const auto& field : a) {
        if (shown >= 12)
            break;
        auto found = inB.find(field.first);
        if (found == inB.end())
            std::printf("%s: straight %s, %s none\n", field.first.c_str(), field.second.c_str(), them);
        else if (found->second != field.second)
            std::printf("%s: straight %s, %s %s\n", field.first.c_str(), field.second.c_str(), them,
                        found->second.c_str());
        else
            continue;
        ++shown;
    }
    for (const auto& field : b)
        if (shown < 12 && !inA.count(field.first)) {
            std::printf("%s: straight none, %s %s\n", field.first.c_str(), them, field.second.c_str());
            ++shown;
        }
    if (!shown)
        std::printf("the state the checksum of tick %ld read is the same: what differs is not in it\n", tick);
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    // Whole lines: the engine's messages on stderr never land inside a tick line.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::string root = ".", world, commandsFile, saveName, loadFolder;
    long long ticks = 100, seed = 1, saveAt = -1, checkAt = -1, dumpAt = -1;
    // The options a save check passes on to its runs.
    std::vector<std::string> passed;
    LobbyRunOptions lobby;
    bool computer = false, ticksGiven = false;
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
        if (text && more) {
            if (a == "--world" || a == "--commands" || a == "--root")
                passed.insert(passed.end(), {a, argv[i + 1]});
            *text = argv[++i];
        } else if (a == "--hostile")
            lobby.hostile = true;
        else if (a == "--computer") {
            computer = true;
            passed.push_back(a);
        } else if (a == "--ticks" && more) {
            if (!number(argv[++i], 0, 1 << 30, ticks))
                return usage("--ticks wants a count");
            ticksGiven = true;
            passed.insert(passed.end(), {a, argv[i]});
        } else if (a == "--seed" && more) {
            if (!number(argv[++i], 0, INT64_MAX, seed))
                return usage("--seed wants a number");
            passed.insert(passed.end(), {a, argv[i]});
        } else if ((a == "--check-save" || a == "--dump-at") && more) {
            if (!number(argv[++i], 0, 1 << 30, a == "--check-save" ? checkAt : dumpAt))
                return usage((a + " wants a tick").c_str());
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
        } else if (a == "--port" && more) {
            long long port = 0;
            if (!number(argv[++i], 0, 65535, port))
                return usage("--port wants a port");
            lobby.port = int(port);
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

    if (checkAt >= 0) {
        if (network || saveAt >= 0 || !loadFolder.empty())
            return usage("--check-save makes its own save and load");
        // Without --ticks the runs play a hundred ticks past the save.
        if (!ticksGiven)
            passed.insert(passed.end(), {"--ticks", std::to_string(checkAt + 100)});
        else if (checkAt >= ticks)
            return usage("--check-save wants a tick before --ticks");
        // The runs work from this folder, as this one was started.
        return checkSave(passed, root, checkAt);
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
    options.noLocalParty = computer;
    if (!host.open(options) || !host.host(world.c_str())) {
        std::fprintf(stderr, "matchrun: %s\n", host.error().c_str());
        return 1;
    }
    ExactState::dumpTick = int(dumpAt);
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
        if (tick == dumpAt) {
            std::istringstream dump(ExactState::dumped);
            std::string line;
            while (std::getline(dump, line))
                std::printf("state %s\n", line.c_str());
        }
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
