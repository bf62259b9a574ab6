#pragma once

#include "PlayerTree.h"
#include "PrivateNetwork.h"

#include <cstdio>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

// Lock-step matches of tools/matchrun processes, one a player, on the world
// "quartet" (or another of the checkout's): the host hosts it, the guests
// join (through a relay when one is named), the host makes the slot after
// the guests' a computer party and starts, and every process plays to the
// last tick with its own commands, printing each tick's checksum total, its
// transport's bytes of the play ("bytes SENT RECEIVED") and its turn latency
// ("latency MEDIAN P99", milliseconds). Needs VX_MATCHRUN and VX_SOURCE_DIR.
namespace netmatch {

// What a match is: the players' addresses NET.1 (the host), NET.2 ...; the
// last tick; a relay the guests join through; the host's options (a Lua
// table; then the host script hosts the game itself); the world; the slot
// the host makes a computer's (0: none).
struct Setup {
    std::string net;
    int ticks = 300;
    std::string via;
    std::string hostOptions;
    std::string world = "quartet";
    int computerSlot = 4;
};

// Both sides: the start and the play up to TICKS.
inline const char COMMON[] =
    "started = nil\n"
    "function OnStart() started = 1 end\n"
    "mRegisterEventCallback('LAUNCH_PLAY_FINAL', 'OnStart')\n"
    "function slot(i) local s = mGetSlotInfo() return s and s.PLAYERS[i] end\n"
    "function expect(what, polls) if not mRunnerWait(what, polls or 6000) then mRunnerFail(what) end end\n"
    "function named(n) for i = 2, 16 do if slot(i) and slot(i).NAME == n then return slot(i) end end end\n"
    "function watching(n) local s = mGetSlotInfo() or {} local o = s.OBSERVERS or {} "
    "for i = 1, getn(o) do if o[i] == n then return 1 end end end\n"
    // A guest that played to the end says so; the host waits for that
    // before it leaves (its last turns may still be on their way), and the
    // guest for the host's leaving.
    "dones = 0\n"
    "function OnChat(from, text) if text == 'done' then dones = dones + 1 end end\n"
    "mRegisterEventCallback('chat_message', 'OnChat')\n"
    "gone = nil\n"
    "function OnGone() gone = 1 end\n"
    "mRegisterEventCallback('server_disconnected', 'OnGone')\n"
    "function OnMigrationBegin() gone = 1 end\n"
    "mRegisterEventCallback('migration_begin', 'OnMigrationBegin')\n"
    "function play()\n"
    "  local s0, r0 = mRunnerBytes()\n"
    "  local played = mRunnerPlay(TICKS, 40000)\n"
    "  if not played then mRunnerFail('play to ' .. TICKS) end\n"
    "  local s, r = mRunnerBytes()\n"
    "  mRunnerPrint('bytes ' .. (s - s0) .. ' ' .. (r - r0))\n"
    "  local m, p = mRunnerLatency()\n"
    "  mRunnerPrint('latency ' .. m .. ' ' .. p)\n"
    "  return played\n"
    "end\n";

struct Player {
    Player(const std::string& name, const std::vector<std::string>& args, const std::string& commands,
           const std::string& before = "")
        : name(name), args(args), commands(commands), before(before) {}
    std::string name;
    std::vector<std::string> args;
    std::string commands;
    // Lua run once the match started, before the play to the last tick.
    std::string before;
    // A guest that leaves its slot to watch before the start.
    bool observer = false;
    // The whole script, in place of the host's or the guest's.
    std::string script;
};

// The host waits for the guests by name (in their slots or watching), makes
// the computer's slot one and starts; before runs once the match started.
inline std::string hostScript(const Setup& setup, const std::vector<Player>& guests,
                              const std::string& before) {
    std::string all = "1", ready = "1";
    int staying = 0;
    for (const Player& g : guests) {
        bool stays = true;
        for (const std::string& a : g.args)
            stays = stays && a != "--leave-at" && a != "--kill-at";
        staying += stays ? 1 : 0;
        all += (g.observer ? " and watching('" : " and named('") + g.name + "')";
        if (!g.observer)
            ready += " and named(\"" + g.name + "\").READY";
    }
    std::string out = std::string(COMMON) + "TICKS = " + std::to_string(setup.ticks) + "\n";
    if (!setup.hostOptions.empty())
        out += "if not mHostMultiPlayerGame('" + setup.world + "', " + setup.hostOptions +
               ") then mRunnerFail('host') end\n";
    out += "expect(\"" + all + "\")\n";
    if (setup.computerSlot > 0)
        out += "mRequestChangeSlotData(" + std::to_string(setup.computerSlot) + ", CHANGESLOT_STATUS, 3)\n";
    return out + "expect('" + ready +
           "')\n"
           "mSignalLaunchPlay()\n"
           "expect('started')\n"
           "local p = mGetPlayersInfo()\n"
           "for i = 1, 16 do if p[i] then mRunnerPrint('player ' .. i .. ' ' .. p[i].NAME .. ' status ' .. "
           "p[i].STATUS) end end\n" +
           before +
           "play()\n"
           "mRunnerWait('dones >= " +
           std::to_string(staying) + "', 20000)\n";
}

// The host's key in the list of games.
inline std::string hostKey(const Setup& setup) {
    return setup.net + ".1-" + setup.net + ".1:7000";
}

inline std::string guestScript(const Setup& setup, const Player& me) {
    // Through a relay the guest joins once the host's game is listed: a join
    // sent before the host listens is resent ever later (the transport backs
    // off), past the waits that follow.
    const std::string via = setup.via.empty()
                                ? ""
                                : "mSearchForGames(SFG_LAN)\nexpect(\"Runner_FirstGame('" + hostKey(setup) +
                                      "')\")\nif not mRunnerJoinVia('" + setup.via +
                                      "') then mRunnerFail('cannot join through " + setup.via + "') end\n";
    const std::string take = me.observer ? "mRequestChangeSlot(0, 0)\nexpect('mGetMyInfo().STATUS == 2')\n"
                                         : "mReadyForStart(1)\n";
    return std::string(COMMON) + "TICKS = " + std::to_string(setup.ticks) + "\n" + via +
           "expect('mGetMyInfo() and mGetMyInfo().SLOT and mGetMyInfo().SLOT > 1')\n" + take +
           "expect('started')\n" + me.before +
           "if play() == 1 then\n"
           "  mSendChatMsg('done')\n"
           "  mRunnerWait('gone', 20000)\n"
           "end\n";
}

struct Played {
    int exitCode = -1;
    std::string output, log;
    // Checksum totals by tick.
    std::map<int, unsigned long> ticks;
    bool has(const std::string& line) const { return output.find(line) != std::string::npos; }
    int count(const std::string& line) const {
        int n = 0;
        for (size_t at = output.find(line); at != std::string::npos; at = output.find(line, at + 1))
            ++n;
        return n;
    }
};

inline std::map<int, unsigned long> tickLines(const std::string& output) {
    std::map<int, unsigned long> out;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        int tick = 0;
        unsigned long total = 0;
        if (std::sscanf(line.c_str(), "tick %d %lu", &tick, &total) == 2)
            out[tick] = total;
    }
    return out;
}

// Plays the match: all processes but the last run beside the caller. A
// process that could not start has exit code -1.
inline std::vector<Played> playMatch(const Setup& setup, const std::vector<Player>& players) {
    std::vector<std::unique_ptr<PlayerTree>> trees;
    std::vector<std::unique_ptr<RunningChild>> children;
    const std::vector<Player> guests(players.begin() + (players.empty() ? 0 : 1), players.end());
    const std::string& net = setup.net;
    const std::string key = hostKey(setup);
    std::vector<Played> out(players.size());
    for (size_t i = 0; i < players.size(); ++i) {
        trees.push_back(std::make_unique<PlayerTree>());
        PlayerTree& tree = *trees.back();
        std::vector<std::string> args = {"--bind", net + "." + std::to_string(i + 1), "--name",
                                         players[i].name};
        // A guest through a relay joins from its script.
        if (i > 0) {
            if (setup.via.empty())
                args.insert(args.end(), {"--join", key});
        } else if (setup.hostOptions.empty())
            args.insert(args.end(), {"--host", setup.world});
        if (!players[i].commands.empty())
            args.insert(args.end(), {"--commands", tree.write("commands.txt", players[i].commands)});
        args.insert(args.end(), players[i].args.begin(), players[i].args.end());
        const std::string script = !players[i].script.empty() ? players[i].script
                                   : i == 0                   ? hostScript(setup, guests, players[i].before)
                                                              : guestScript(setup, players[i]);
        if (i + 1 < players.size()) {
            children.push_back(tree.start(args, script));
        } else {
            const ChildResult r = tree.run(args, script);
            out[i].exitCode = r.exitCode;
            out[i].output = r.output;
        }
    }
    for (size_t i = 0; i < children.size(); ++i) {
        if (!children[i]->started())
            continue;
        const ChildResult r = children[i]->finish();
        out[i].exitCode = r.exitCode;
        out[i].output = r.output;
    }
    for (size_t i = 0; i < players.size(); ++i) {
        out[i].log = trees[i]->log();
        out[i].ticks = tickLines(out[i].output);
    }
    return out;
}

// Move orders (kind 3, "move to a place") to ship id, at tick.
inline std::string move(int tick, int ship, const char* x, const char* z) {
    return std::to_string(tick) + " order " + std::to_string(ship) + " 3 -1 5 " + x + " 0.0 " + z + " 0\n";
}

inline size_t distinct(const std::map<int, unsigned long>& ticks) {
    std::map<unsigned long, int> seen;
    for (const auto& t : ticks)
        ++seen[t.second];
    return seen.size();
}

} // namespace netmatch
