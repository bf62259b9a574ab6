#include "LobbyRun.h"

#include "MatchHost.h"

#include "foundation/CfgVar.h"
#include "foundation/Config.h"
#include "foundation/Timer.h"
#include "framework/Framework.h"
#include "lua/EventReactor.h"
#include "lua/LuaScript.h"
#include "platform/Time.h"
#include "session/Game.h"
#include "session/GameFramework.h"
#include "core/GameState.h"
#include "session/lua/GameLua.h"
#include "net/ClientSession.h"
#include "net/NetTypes.h"
#include "net/WireBytes.h"
#include "world/Entity.h"
#include "net/GameSPY.h"
#include "world/EntityPOV.h"
#include "world/Messenger.h"
#include "world/World.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// The engine's clock: counts of microseconds, moved by the polls alone.
const int64_t CLOCK_FREQUENCY = 1000000;
const int64_t CLOCK_STEP = 10000;
std::atomic<int64_t> clockCount{CLOCK_FREQUENCY};
// Milliseconds of the engine's clock a peer may be silent: six thousand
// polls, far more than a live peer's pause on a loaded machine.
const int DEFAULT_PEER_TIMEOUT = 60000;
int64_t pollClock() {
    return clockCount.load();
}

Game* lobbyGame = nullptr;
const LobbyRunOptions* runOptions = nullptr;
std::unique_ptr<MatchRunner> runner;
int failures = 0;
bool changed = false, left = false, cut = false;
// The ticks of the options, which the script may move.
int killAt = -1, cutAt = -1;
std::string partiesSeen;
int hostileTick = -1;
// Turn latency: when the tick now due was first tried, and how long each
// tick waited from then to its release, in seconds of the wall clock.
int dueTick = -1;
double dueSince = 0;
std::vector<double> waits;

// The wall clock when the engine's clock last moved.
double lastMove = 0;

// The engine's clock moves a step a poll. While this player connects to a
// game and asks to join it, the step is at most the wall time the poll
// took: the link is made through the service and a negotiation that run
// on the wall clock, and quick polls would otherwise end the connecting
// and joining steps' time-outs before the wall-clock deadlines under them,
// missing a host the player can reach.
void moveClock() {
    const double now = platform::monotonicSeconds();
    int64_t step = CLOCK_STEP * runOptions->clockFactor;
    const std::string netStep = lobbyGame->getNetStepName();
    if (lastMove > 0 && (netStep == "NetStepConnecting" || netStep == "NetStepJoining"))
        step = std::min(step, int64_t((now - lastMove) * double(CLOCK_FREQUENCY)));
    lastMove = now;
    clockCount += step;
}

// One pass of the game's network steps and posted events.
void poll() {
    lobbyGame->netStep();
    gEventReactor.ExecuteAll();
    moveClock();
    // The peer process gets its turn; the count of polls bounds every wait.
    platform::sleepMillis(1);
}

// A waited-for condition: the value of a Lua expression.
bool holds(lua_State* L, const char* expression) {
    const int top = lua_gettop(L);
    const std::string chunk = std::string("return ") + expression;
    const bool ok = lua_dostring(L, chunk.c_str()) == 0 && lua_gettop(L) > top && !lua_isnil(L, top + 1);
    lua_settop(L, top);
    return ok;
}

int count(lua_State* L, int index, int fallback) {
    return lua_isnumber(L, index) ? int(lua_tonumber(L, index)) : fallback;
}

// mRunnerPrint(text): one line on standard output.
int mRunnerPrint(lua_State* L) {
    const char* text = lua_tostring(L, 1);
    std::printf("%s\n", text ? text : "nil");
    std::fflush(stdout);
    return 0;
}

// mRunnerFail(text): the run fails; the script goes on.
int mRunnerFail(lua_State* L) {
    const char* text = lua_tostring(L, 1);
    std::fprintf(stderr, "matchrun: fail: %s\n", text ? text : "");
    ++failures;
    return 0;
}

// The local change: the first entity with a body moves a step on this
// machine alone.
void changeAlone() {
    World* world = Framework::framework ? Framework::framework->world : nullptr;
    std::vector<EntityPOV> povs;
    if (world)
        world->getEntityPOVs(povs);
    if (povs.empty())
        return;
    povs.resize(1);
    povs[0].position[0] += 1.0f;
    world->setEntityPOVs(povs);
}

// A MESSAGE of an order to the entity, length bytes long (the order's
// 24-byte head included), stamped as the session stamps it.
DataBlock orderBlock(const Entity* to, int length) {
    DataBlock b(-1, MESSAGE, 0, 0, 0, nullptr);
    b.length = length;
    const Handle h = to ? to->getHandle() : Handle();
    if (length >= 24) {
        wire::putInt(b.payload, -1);
        wire::putInt(b.payload + 4, -1);
        wire::putInt(b.payload + 8, h.getId());
        wire::putInt(b.payload + 12, h.getIndex());
        wire::putInt(b.payload + 16, 3);
    }
    // "move to a place", far away: applied, it would change every sum.
    const int32_t words[] = {-1, 5, 0x447a0000, 0, 0x447a0000, 0};
    for (int i = 0; i < 6 && 24 + 4 * (i + 1) <= length; ++i)
        wire::putInt(b.payload + 24 + 4 * i, words[i]);
    return b;
}

// One step of a hostile peer at this tick: forged senders, orders to
// another party's ships, cheats where none are allowed, orders for ticks
// already announced or far beyond the turn window, short and oversize
// blocks, events for another party or only the match may send. The honest
// machines drop each of them alike.
void hostileStep(int tick) {
    Framework* fw = Framework::framework;
    ClientSession* s = fw->session;
    if (!s || !fw->world || tick < 20 || tick > 29)
        return;
    const int me = s->getMyParticipantId();
    const int party = lobbyGame->partyOfParticipant(me);
    Entity* theirs = fw->world->getEntity(0);
    Entity* mine = nullptr;
    for (int id = 0; id < 64 && !mine; ++id)
        if (Entity* e = fw->world->getEntity(id))
            if (e->getPlayer() == party && e->getType() == 1)
                mine = e;
    int32_t event[150] = {};
    switch (tick) {
    case 20: {
        // Sent as the host's.
        DataBlock b = orderBlock(theirs, 48);
        b.participantId = s->getHostParticipantId();
        b.tick = tick + Session::DELAY_IN_TURNS;
        s->sendData(&b);
        break;
    }
    case 21: {
        DataBlock b = orderBlock(theirs, 48);
        s->sendToServer(me, &b);
        break;
    }
    case 22: {
        const char text[] = "die 0";
        DataBlock b(-1, CHEAT, 0, 0, int(sizeof text), text);
        s->sendToServer(me, &b);
        break;
    }
    case 23:
    case 24: {
        // For a tick already announced, then far beyond the window.
        DataBlock b = orderBlock(mine, 48);
        b.participantId = me;
        b.tick = tick == 23 ? tick - 1 : tick + 500;
        s->sendData(&b);
        break;
    }
    case 25:
    case 26: {
        DataBlock b = orderBlock(mine, tick == 25 ? 10 : DataBlock::MAX_PAYLOAD);
        s->sendToServer(me, &b);
        break;
    }
    case 27:
        // An upgrade for another party, then the play area.
        event[0] = party == 0 ? 1 : 0;
        event[2] = 4;
        fw->messenger->generateEvent(79, event, true);
        break;
    case 28:
        event[0] = party;
        fw->messenger->generateEvent(77, event, true);
        break;
    case 29: {
        // No text end.
        DataBlock b(-1, CHEAT, 0, 0, 8, "die 0 12");
        s->sendToServer(me, &b);
        break;
    }
    default:
        break;
    }
}

// Who plays each party: "h" and its count of participants for a human one,
// "c" for a computer one.
std::string parties() {
    std::string out;
    GameState* gs = GameState::current();
    for (int i = 0; gs && i < GameState::MAX_PARTIES; ++i) {
        const Player& p = gs->players[i];
        if (p.state == Player::HUMAN)
            out += " " + std::to_string(i) + ":h" + std::to_string(p.nofParticipants);
        else if (p.state == Player::COMPUTER)
            out += " " + std::to_string(i) + ":c";
    }
    return out;
}

// One frame of the match: the local change, leave or kill when their tick
// came, the network steps, one pass of the lock-step loop; each new tick
// prints its checksum total, a mismatch its first differing tick.
void playFrame() {
    Framework* fw = Framework::framework;
    const int tick = fw->tickCount;
    const LobbyRunOptions& o = *runOptions;
    if (tick == killAt) {
        std::printf("killed at tick %d\n", tick);
        std::fflush(stdout);
        std::_Exit(3);
    }
    if (tick == o.leaveAt && fw->session) {
        fw->session->leaveGame();
        lobbyGame->netStep();
        lobbyGame->closeSession();
        left = true;
        std::printf("left at tick %d\n", tick);
        return;
    }
    if (tick == cutAt && fw->session && fw->session->getLink() && !cut) {
        cut = true;
        fw->session->setLinkToServer(nullptr);
        std::printf("cut at tick %d\n", tick);
    }
    if (o.hostile && tick != hostileTick) {
        hostileTick = tick;
        hostileStep(tick);
    }
    if (tick == o.changeAt && !changed) {
        changed = true;
        changeAlone();
        std::printf("changed at tick %d\n", tick);
    }
    const bool mismatch = lobbyGame->checksumError;
    if (dueTick != tick) {
        dueTick = tick;
        dueSince = platform::monotonicSeconds();
    }
    lobbyGame->netStep();
    if (fw->session && lobbyGame->gameState == GameFlow::PLAY)
        runner->step();
    gEventReactor.ExecuteAll();
    moveClock();
    platform::sleepMillis(1);
    if (fw->tickCount != tick)
        waits.push_back(platform::monotonicSeconds() - dueSince);
    if (fw->tickCount != tick && size_t(tick) < runner->totals().size()) {
        std::printf("tick %d %u\n", tick, runner->totals()[size_t(tick)]);
        const std::string now = parties();
        if (now != partiesSeen)
            std::printf("parties at tick %d:%s\n", tick, now.c_str());
        partiesSeen = now;
    }
    if (!mismatch && lobbyGame->checksumError)
        std::printf("checksum mismatch at tick %d\n", lobbyGame->checksumErrorTick);
}

// mRunnerPlay(tick [, polls]): plays the started match until the tick count
// reaches tick, at most polls frames; 1 when it did, "left" when this player
// left the game on the way, else nil (out of polls, the session gone).
int mRunnerPlay(lua_State* L) {
    const int until = count(L, 1, 0);
    const int polls = count(L, 2, 30000);
    Framework* fw = Framework::framework;
    if (!runner) {
        runner = std::make_unique<MatchRunner>(lobbyGame);
        runner->setCommands(runOptions->commands);
    }
    // Without a network step (the server gone) nothing more comes.
    for (int i = 0; i < polls && fw->tickCount < until && fw->session && lobbyGame->getNetStep() && !left;
         ++i)
        playFrame();
    std::fflush(stdout);
    if (left)
        lua_pushstring(L, "left");
    else if (fw->tickCount >= until)
        lua_pushnumber(L, 1);
    else
        lua_pushnil(L);
    return 1;
}

// mRunnerBytes(): the bytes the transport sent and received so far.
int mRunnerBytes(lua_State* L) {
    uint64_t sent = 0, received = 0;
    if (lobbyGame->gameSpy)
        lobbyGame->gameSpy->getTransportBytes(sent, received);
    lua_pushnumber(L, double(sent));
    lua_pushnumber(L, double(received));
    return 2;
}

// mRunnerLatency(): the median and the 99th percentile, in milliseconds,
// of the wall time from a tick's first try to its release.
int mRunnerLatency(lua_State* L) {
    std::vector<double> sorted = waits;
    std::sort(sorted.begin(), sorted.end());
    const auto at = [&sorted](double q) {
        return sorted.empty() ? 0.0
                              : sorted[std::min(sorted.size() - 1, size_t(q * double(sorted.size())))] * 1e3;
    };
    lua_pushnumber(L, at(0.5));
    lua_pushnumber(L, at(0.99));
    return 2;
}

// mRunnerTick(): the tick count.
int mRunnerTick(lua_State* L) {
    lua_pushnumber(L, Framework::framework ? Framework::framework->tickCount : 0);
    return 1;
}

// mRunnerSession(): this player's participant id, the host's and the
// backup host's; nil without a session.
int mRunnerSession(lua_State* L) {
    ClientSession* s = Framework::framework ? Framework::framework->session : nullptr;
    if (!s)
        return 0;
    lua_pushnumber(L, s->getMyParticipantId());
    lua_pushnumber(L, s->getHostParticipantId());
    lua_pushnumber(L, s->getBackupHostParticipantId());
    return 3;
}

// mRunnerKillAt(tick), mRunnerCutAt(tick): as --kill-at and --cut-at.
int mRunnerKillAt(lua_State* L) {
    killAt = count(L, 1, -1);
    return 0;
}
int mRunnerCutAt(lua_State* L) {
    cutAt = count(L, 1, -1);
    return 0;
}

// mRunnerExists(path): 1 when the file is there (the test's word that a
// player may end), else nil.
int mRunnerExists(lua_State* L) {
    const char* path = lua_tostring(L, 1);
    std::error_code error;
    if (path && std::filesystem::exists(path, error))
        lua_pushnumber(L, 1);
    else
        lua_pushnil(L);
    return 1;
}

// mRunnerTouch(path): makes the file, empty (a player's word to another
// player that waits for it with mRunnerExists); 1 when it could.
int mRunnerTouch(lua_State* L) {
    const char* path = lua_tostring(L, 1);
    std::FILE* f = path ? std::fopen(path, "w") : nullptr;
    if (f && std::fclose(f) == 0)
        lua_pushnumber(L, 1);
    else
        lua_pushnil(L);
    return 1;
}

// mRunnerJoinVia(address [, password]): joins the game at that address
// without looking for it in the list (through a relay in between).
int mRunnerJoinVia(lua_State* L) {
    const char* address = lua_tostring(L, 1);
    const char* password = lua_tostring(L, 2);
    Game::PreferredInfo preferred;
    lobbyGame->fillPreferredInfoFromCurrentProfile(preferred);
    if (address &&
        lobbyGame->joinGame(address, int(sizeof preferred), &preferred, 0, password ? password : ""))
        lua_pushnumber(L, 1);
    else
        lua_pushnil(L);
    return 1;
}

// mRunnerCheat(text): the cheat line, as the console sends it.
int mRunnerCheat(lua_State* L) {
    const char* text = lua_tostring(L, 1);
    lobbyGame->sendCheat(text ? text : "");
    return 0;
}

// mRunnerPoll(count): that many passes.
int mRunnerPoll(lua_State* L) {
    for (int i = count(L, 1, 1); i > 0; --i)
        poll();
    return 0;
}

// mRunnerWait(expression, polls): passes until the expression is not nil,
// at most polls of them; 1 when it came true, else nil.
int mRunnerWait(lua_State* L) {
    const char* expression = lua_tostring(L, 1);
    if (!expression) {
        lua_error(L, "mRunnerWait: expected: expression [, polls]");
        return 0;
    }
    const std::string held = expression;
    const int polls = count(L, 2, 3000);
    bool done = holds(L, held.c_str());
    for (int i = 0; i < polls && !done; ++i) {
        poll();
        done = holds(L, held.c_str());
    }
    if (done)
        lua_pushnumber(L, 1);
    else
        lua_pushnil(L);
    return 1;
}

int alert(lua_State* L) {
    const char* text = lua_tostring(L, 1);
    std::fprintf(stderr, "matchrun: %s\n", text ? text : "(no text)");
    return 0;
}

// What --host and --join do before the script.
const char PRELUDE[] =
    "if RUNNER_HOST then\n"
    "  local o = {}\n"
    "  if RUNNER_PASSWORD then o.PASSWORD = RUNNER_PASSWORD end\n"
    "  if not mHostMultiPlayerGame(RUNNER_HOST, o) then\n"
    "    mRunnerFail('cannot host ' .. RUNNER_HOST)\n"
    "  end\n"
    "end\n"
    "-- The key of the first open game listed, or key itself once listed.\n"
    "function Runner_FirstGame(key)\n"
    "  local t = mGetListOfGames(1) or {}\n"
    "  for i = 1, getn(t) do\n"
    "    if not key or t[i].KEY == key then return t[i].KEY end\n"
    "  end\n"
    "end\n"
    "-- The key of the first game listed from this address, on any port.\n"
    "function Runner_GameFrom(address)\n"
    "  local t = mGetListOfGames(1) or {}\n"
    "  for i = 1, getn(t) do\n"
    "    if strsub(t[i].KEY, 1, strlen(address) + 1) == address .. '-' then return t[i].KEY end\n"
    "  end\n"
    "end\n"
    "if RUNNER_VIA then\n"
    "  if not mRunnerJoinVia(RUNNER_VIA, RUNNER_PASSWORD) then\n"
    "    mRunnerFail('cannot join through ' .. RUNNER_VIA)\n"
    "  end\n"
    "elseif RUNNER_JOIN then\n"
    "  local wanted = RUNNER_JOIN\n"
    "  if wanted == 'first' then wanted = nil end\n"
    "  RUNNER_WANTED = wanted\n"
    "  mSearchForGames(SFG_LAN)\n"
    "  local key = mRunnerWait('Runner_FirstGame(RUNNER_WANTED)', 30000) and "
    "Runner_FirstGame(RUNNER_WANTED)\n"
    "  if not key or not mJoinGame(key, RUNNER_PASSWORD) then\n"
    "    mRunnerFail('cannot join ' .. RUNNER_JOIN)\n"
    "  end\n"
    "end\n";

// Each runner stands for a machine of its own: its bound address is its
// adapter's, so matches hosted beside each other get their own session ids.
bool boundAddress(std::vector<std::string>& out) {
    out.push_back(runOptions ? runOptions->bind : std::string());
    return true;
}

void setGlobal(lua_State* L, const char* name, const std::string& value) {
    if (value.empty())
        return;
    lua_pushstring(L, value.c_str());
    lua_setglobal(L, name);
}

} // namespace

int runLobby(const LobbyRunOptions& options) {
    Timer::setTestClock(pollClock, CLOCK_FREQUENCY);
    int result = 1;
    {
        MatchHost host;
        MatchHost::Options hostOptions;
        hostOptions.name = options.name;
        hostOptions.seed = options.seed;
        hostOptions.version = options.version;
        if (!host.open(hostOptions)) {
            std::fprintf(stderr, "matchrun: %s\n", host.error().c_str());
            Timer::setTestClock(nullptr, 0);
            return 1;
        }
        lobbyGame = host.game();
        runOptions = &options;
        Game::macAddresses = boundAddress;
        lobbyGame->initialRandomSeed = options.seed;
        host.framework()->config->add(CfgVar("netBindAddress", options.bind.c_str()), false);
        if (options.port >= 0)
            host.framework()->config->add(CfgVar("netPort", options.port), false);
        host.framework()->config->add(
            CfgVar("netPeerTimeout", options.peerTimeout > 0 ? options.peerTimeout : DEFAULT_PEER_TIMEOUT),
            false);
        if (options.clientTimeout > 0)
            host.framework()->config->add(CfgVar("clientTimeout", options.clientTimeout), false);
        lobbyGame->gameSPYInit();
        // The engine's and the game's functions without the menus' screens.
        static_cast<GameFlow*>(lobbyGame)->GameFlow::initLuaStuff();
        gamelua::registerGameLua(GlobalScript, lobbyGame);
        GlobalScript.Register("_ALERT", alert);
        GlobalScript.Register("mRunnerPrint", mRunnerPrint);
        GlobalScript.Register("mRunnerFail", mRunnerFail);
        GlobalScript.Register("mRunnerPoll", mRunnerPoll);
        GlobalScript.Register("mRunnerWait", mRunnerWait);
        GlobalScript.Register("mRunnerPlay", mRunnerPlay);
        GlobalScript.Register("mRunnerBytes", mRunnerBytes);
        GlobalScript.Register("mRunnerTick", mRunnerTick);
        GlobalScript.Register("mRunnerJoinVia", mRunnerJoinVia);
        GlobalScript.Register("mRunnerCheat", mRunnerCheat);
        GlobalScript.Register("mRunnerLatency", mRunnerLatency);
        GlobalScript.Register("mRunnerSession", mRunnerSession);
        GlobalScript.Register("mRunnerKillAt", mRunnerKillAt);
        GlobalScript.Register("mRunnerCutAt", mRunnerCutAt);
        GlobalScript.Register("mRunnerExists", mRunnerExists);
        GlobalScript.Register("mRunnerTouch", mRunnerTouch);
        killAt = options.killAt;
        cutAt = options.cutAt;
        lua_State* L = GlobalScript;
        setGlobal(L, "RUNNER_HOST", options.host);
        setGlobal(L, "RUNNER_JOIN", options.join);
        setGlobal(L, "RUNNER_PASSWORD", options.password);
        setGlobal(L, "RUNNER_VIA", options.via);
        setGlobal(L, "RUNNER_NAME", options.name);
        failures = 0;
        bool ran = GlobalScript.DoString(PRELUDE) == 0;
        ran = ran && !failures &&
              GlobalScript.DoBuffer(options.script.data(), options.script.size(),
                                    options.scriptName.c_str()) == 0;
        result = ran && !failures ? 0 : 1;
        runner.reset();
        lobbyGame->closeSession();
        lobbyGame->gameSPYCleanup();
        lobbyGame = nullptr;
    }
    Timer::setTestClock(nullptr, 0);
    std::fflush(stdout);
    return result;
}
