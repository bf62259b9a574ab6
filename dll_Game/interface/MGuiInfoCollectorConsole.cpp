// The in-game debug console: its commands on units and parties, and the
// form a line takes before it goes to every machine of a network game.
#include "interface/MGuiInfoCollector.h"

#include "foundation/LineTokens.h"
#include "framework/Framework.h"
#include "flow/GameFlow.h"
#include "interface/MCameraManager.h"
#include "scriptlib/CheatOrders.h"
#include "net/ClientSession.h"
#include "core/GameState.h"
#include "core/Player.h"
#include "shipai/ShipScript.h"
#include "core/Ship.h"
#include "world/Entity.h"
#include "world/Group.h"
#include "world/Message.h"
#include "world/Messenger.h"
#include "world/World.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace MsGUI {

namespace {

// The console reads no further into a line.
constexpr size_t MAX_LINE = 499;
// What a resolved line may hold.
constexpr size_t MAX_WORDS = 256, MAX_WORD = 255, MAX_RESOLVED = 1023;
// The word written for a unit or party this machine's view does not name:
// no entity has a negative id and no party a negative index.
const char* const NOTHING = "-2";

// Argument kinds: u a unit, p a party, w a plain word.
struct Command {
    const char* word;
    // One letter per argument, left to right, each taking one token after the command.
    // ProcessCheat has room for three, so a longer string here would need a larger array there.
    const char* args;
    // Acts on this machine alone: never part of a distributed line.
    bool machineLocal;
};

// The values are row numbers in COMMANDS: findCommand returns a row and ProcessCheat switches on
// it, so both lists must stay in the same order.
enum CommandId {
    RESUME,
    PAUSE,
    TICKLENGTH,
    FOCUS_ON,
    DIE,
    EXPLODE,
    DAMAGE,
    INVADE,
    SET_OWNER,
    SET_BLOOD,
    MAINTENANCE,
    HELP_NEAR,
    ADDITIONAL_BLOOD,
    PRODUCE,
    DISPLAY_ID,
    DISCO_TEST
};

const Command COMMANDS[] = {
    {"resume", "", false},
    {"pause", "", false},
    {"ticklength", "w", false},
    {"focusOn", "w", false},
    {"die", "u", false},
    {"explode", "u", false},
    {"damage", "uw", false},
    {"invade", "uw", false},
    {"setowner", "up", false},
    {"setblood", "pw", false},
    {"maintenance", "pw", false},
    {"helpnear", "upp", false},
    {"additionalBlood", "uw", false},
    {"produce", "uw", false},
    {"displayid", "", true},
    {"discotest", "", true},
};
constexpr int NUM_COMMANDS = int(sizeof COMMANDS / sizeof COMMANDS[0]);

// The match ignores case and covers the whole token. The result is a row of COMMANDS, or -1 for a
// word that is no command, which the callers step over.
int findCommand(const std::string& token) {
    for (int i = 0; i < NUM_COMMANDS; ++i)
        if (LineTokens::sameNoCase(token.c_str(), COMMANDS[i].word))
            return i;
    return -1;
}

// The line cut into tokens at blanks, tabs, line feeds and parentheses.
std::vector<std::string> tokens(const char* line, size_t maxChars) {
    std::vector<std::string> out;
    if (!line)
        return out;
    // strnlen stops at maxChars, so an overlong line is cut there, possibly in the middle of a
    // word.
    const std::string text(line, strnlen(line, maxChars));
    size_t at = 0;
    while (at < text.size()) {
        // Runs of delimiters are skipped together and yield no empty tokens: "die (17)" gives
        // "die" and "17".
        at = text.find_first_not_of(" \t\n()", at);
        if (at == std::string::npos)
            break;
        size_t end = text.find_first_of(" \t\n()", at);
        if (end == std::string::npos)
            end = text.size();
        out.push_back(text.substr(at, end - at));
        at = end;
    }
    return out;
}

// The tokens that name what this machine's view shows.
bool localUnitToken(const char* t) {
    // The two words match in any case, while "-1" must match exactly.
    return LineTokens::sameNoCase(t, "mouse") || LineTokens::sameNoCase(t, "selection") ||
           !std::strcmp(t, "-1");
}

bool localPartyToken(const char* t) {
    return !std::strcmp(t, "me");
}

Framework* fw() {
    return Framework::framework;
}

} // namespace

// Runs the commands of a line in order. With distributed set, the same line runs on several
// machines, so machine-local commands are skipped and tokens that depend on this machine's view
// resolve to nothing; otherwise each machine could act on a different unit or party.
void MGuiInfoCollector::ProcessCheat(const char* line, bool distributed) {
    debug.lastCheat = line ? line : "";
    const std::vector<std::string> words = tokens(line, MAX_LINE);
    // Static, so the group outlives the call that hands it to the camera; FOCUS_ON empties it
    // before adding its one handle.
    static Group focusGroup;
    GameState* gs = GameState::current();
    GameFlow* flow = fw() ? fw()->gameFlow : nullptr;
    for (size_t i = 0; i < words.size();) {
        const int id = findCommand(words[i++]);
        if (id < 0)
            continue;
        const Command& c = COMMANDS[id];
        const char* arg[3] = {nullptr, nullptr, nullptr};
        // Arguments are taken without checking what they are, so in "die pause" the second word is
        // the unit token and does not pause. When the line ends early, the remaining entries stay
        // null.
        for (size_t k = 0; c.args[k] && i < words.size(); ++k)
            arg[k] = words[i++].c_str();
        // Tested after the arguments have been consumed, so that they cannot be read as commands
        // on the next round.
        if (distributed && c.machineLocal)
            continue;
        auto unit = [&](const char* t) {
            if (!t || (distributed && localUnitToken(t)))
                return Handle::dummy();
            return GetHandleFromToken(t);
        };
        auto partyOf = [&](const char* t) {
            if (!t || (distributed && localPartyToken(t)))
                return -1;
            return GetPlayerFromToken(t);
        };
        switch (id) {
        case RESUME:
            if (flow)
                flow->resume();
            break;
        case PAUSE:
            if (flow)
                flow->queuePause();
            break;
        case TICKLENGTH: {
            const int n = arg[0] ? std::atoi(arg[0]) : 0;
            // The argument is a rate and its inverse is stored: 20 gives a tick length of 0.05. A
            // missing, zero, negative or non-numeric word leaves the length as it was and avoids a
            // division by zero.
            if (n > 0 && fw())
                fw()->tickLength = 1.0f / float(n);
            break;
        }
        case FOCUS_ON:
            focusGroup.clear();
            focusGroup.add(Handle(-1, arg[0] ? std::atoi(arg[0]) : 0));
            MCameraManager::Instance()->Focus(focusGroup);
            break;
        // What changes the match, the match applies as orders.
        case DIE:
        case EXPLODE:
            CheatOrders::kill(unit(arg[0]), id == EXPLODE);
            break;
        case DAMAGE: {
            const Handle h = unit(arg[0]);
            CheatOrders::damage(h, arg[1] ? float(std::atof(arg[1])) : 0.0f);
            break;
        }
        case INVADE:
            CheatOrders::invade(unit(arg[0]), arg[1]);
            break;
        case SET_OWNER: {
            const Handle h = unit(arg[0]);
            CheatOrders::setOwner(h, partyOf(arg[1]));
            break;
        }
        case SET_BLOOD:
            CheatOrders::setBlood(partyOf(arg[0]), arg[1] ? float(std::atof(arg[1])) : 0.0f);
            break;
        case MAINTENANCE:
            CheatOrders::setMaintenance(partyOf(arg[0]), arg[1] ? std::atoi(arg[1]) : 0);
            break;
        case HELP_NEAR: {
            // Both parties must be present in the line, else the command does nothing. A missing
            // unit token still goes through as a dummy handle.
            if (!arg[1] || !arg[2])
                break;
            const int caller = partyOf(arg[1]);
            const int helper = partyOf(arg[2]);
            CheatOrders::helpNear(unit(arg[0]), caller, helper);
            break;
        }
        case ADDITIONAL_BLOOD:
            CheatOrders::additionalBlood(unit(arg[0]), arg[1]);
            break;
        case PRODUCE:
            CheatOrders::produce(unit(arg[0]), arg[1]);
            break;
        case DISPLAY_ID:
            if (gs) {
                char text[64] = "result: nothing under mouse";
                // The id is reported when exactly one unit is hovered.
                if (selection.potential.getSize() == 1)
                    std::snprintf(text, sizeof text, "result: id is %d",
                                  selection.potential.getMember(0).getId());
                gs->announce(text, activePlayerID);
            }
            break;
        case DISCO_TEST:
            if (ClientSession* session = fw() ? fw()->session : nullptr)
                session->setLinkToServer(nullptr);
            break;
        default:
            break;
        }
    }
}

// Picks the machine-local commands out of a line and runs them here: from "pause displayid" it
// keeps "displayid ", which ProcessCheat then runs undistributed.
void MGuiInfoCollector::ProcessLocalCheat(const char* line) {
    // A distributed line leaves out the machine's own commands: these.
    const std::vector<std::string> words = tokens(line, MAX_LINE);
    std::string own;
    for (size_t i = 0; i < words.size();) {
        const int id = findCommand(words[i++]);
        if (id < 0)
            continue;
        // Arguments are stepped over just as in ProcessCheat, so that an argument spelled like a
        // command is not taken for one.
        for (size_t k = 0; COMMANDS[id].args[k] && i < words.size(); ++k)
            ++i;
        if (COMMANDS[id].machineLocal)
            own += std::string(COMMANDS[id].word) + " ";
    }
    if (!own.empty())
        ProcessCheat(own.c_str(), false);
}

// Replaces the tokens that depend on this machine's view by plain numbers, so that other machines
// act on the same target: with unit 17 under the mouse, "damage mouse 50" becomes "damage 17 50".
// Words that are no command are copied as they are.
std::string MGuiInfoCollector::ResolveCheat(const char* line) const {
    const std::vector<std::string> words = tokens(line, MAX_LINE);
    std::string out;
    auto put = [&](std::string word) {
        if (word.size() > MAX_WORD)
            word.resize(MAX_WORD);
        // The extra one is the blank that joins the word to the text before it.
        const size_t size = out.empty() ? word.size() : out.size() + 1 + word.size();
        if (size > MAX_RESOLVED)
            return false;
        out += out.empty() ? word : " " + word;
        return true;
    };
    size_t written = 0;
    for (size_t i = 0; i < words.size() && written < MAX_WORDS; ++written) {
        const int id = findCommand(words[i]);
        if (!put(words[i++]))
            break;
        if (id < 0)
            continue;
        // The command word itself is not counted in written until the outer loop steps, hence the
        // + 1 in the limit.
        for (size_t k = 0; COMMANDS[id].args[k] && i < words.size() && written + 1 < MAX_WORDS;
             ++k, ++written) {
            const char* t = words[i++].c_str();
            std::string word = t;
            if (COMMANDS[id].args[k] == 'u' && localUnitToken(t)) {
                const Handle h = GetHandleFromToken(t);
                word = h.isDummy() ? NOTHING : std::to_string(h.getId());
            } else if (COMMANDS[id].args[k] == 'p' && localPartyToken(t)) {
                const int p = GetPlayerFromToken(t);
                word = p < 0 ? NOTHING : std::to_string(p);
            }
            // A word that does not fit ends the line, so the result is cut between words and stays
            // within MAX_RESOLVED.
            if (!put(word))
                return out;
        }
    }
    return out;
}

} // namespace MsGUI
