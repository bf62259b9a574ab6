// Registration of the game's Lua functions, and those of the main loop,
// the program, the session and the single-player lobby.
#include "session/lua/GameLua.h"

#include "drivers/ISystem.h"
#include "foundation/FileServer.h"
#include "foundation/TextBuffer.h"
#include "framework/Framework.h"
#include "lua/EventData.h"
#include "lua/LuaArgs.h"
#include "lua/LuaScript.h"
#include "sound/SoundManager.h"
#include "graphics/IRenderer.h"
#include "flow/CreateGameParams.h"
#include "net/HostSettings.h"
#include "session/Game.h"
#include "session/GameSpyClient.h"
#include "core/GameState.h"
#include "core/Party.h"
#include "core/ParticipantInfo.h"
#include "core/Player.h"
#include "core/WorldDef.h"

#include <cstring>
#include <string>

namespace gamelua {

using luaargs::pushBool;
using luaargs::raise;
using luaargs::toInt;
using luaargs::toText;

namespace {

// The one game all these functions act on, set by registerGameLua() and read through game(). It is
// shared by every script: registering again with another game also redirects the scripts
// registered before.
Game* theGame = nullptr;

// The caller works out the condition, so an exact count, a choice of 1 or 2 and a minimum of 2 all
// go through this one check.
void checkCount(lua_State* L, bool ok, const char* message) {
    if (!ok)
        raise(L, message);
}

int mCallGameLoop(lua_State* L) {
    Game* g = game();
    if (!g)
        return 0;
    // The pending reload is tested before the loop is entered, and the script learns of it as a
    // Lua error.
    if (g->waitingGuiReload())
        raise(L, "GUI/LUA reload pending");
    g->loop();
    return 0;
}

int mQuitGame(lua_State*) {
    if (Game* g = game())
        g->Quit();
    return 0;
}

int mGetGlobalState(lua_State* L) {
    Game* g = game();
    // Without a game the answer is -1, the value the scripts know as GLOBALSTATE_UNKNOWN.
    lua_pushnumber(L, g ? g->gameState : -1);
    return 1;
}

int mGetBuildNumber(lua_State* L) {
    Game* g = game();
    lua_pushstring(L, g ? g->getBuildNumber() : "");
    return 1;
}

int mGetVersion(lua_State* L) {
    Game* g = game();
    lua_pushstring(L, g ? g->getVersion() : "");
    return 1;
}

int mGetFPS(lua_State* L) {
    // The framework and its renderer are tested one after the other, as either may be absent; the
    // rate is then 0.
    IRenderer* renderer = Framework::framework ? Framework::framework->renderer : nullptr;
    lua_pushnumber(L, renderer ? renderer->getFPS() : 0.0);
    return 1;
}

int mShowSystemCursor(lua_State* L) {
    checkCount(L, lua_gettop(L) == 1, "mShowSystemCursor: invalid argument count; expected: TRUE or FALSE");
    // Only a number has an effect: 1 shows the cursor and 0 hides it, while nil passes the
    // argument count but changes nothing.
    if (lua_type(L, 1) == LUA_TNUMBER && ISystem::instance())
        ISystem::instance()->showCursor(toInt(L, 1) > 0);
    return 0;
}

int mMuteAllSounds(lua_State* L) {
    SoundManager* sound = Framework::framework ? Framework::framework->soundManager : nullptr;
    if (sound) {
        // Anything but nil mutes, 0 included, so unmuting takes an explicit nil. A call with no
        // argument mutes too, because Lua's API tells a missing argument from nil.
        sound->muteAllSounds(!lua_isnil(L, 1));
        sound->advance();
    }
    return 0;
}

int mDidYouKnowText(lua_State* L) {
    Game* g = game();
    TextBuffer* tip = g ? g->GetDidYouKnow() : nullptr;
    // Starts as an empty string, so a script gets "" and not nil when there is no game or no tip.
    char text[1024] = "";
    if (tip)
        tip->toFormattedString(text, sizeof text);
    lua_pushstring(L, text);
    return 1;
}

int mDoFile(lua_State* L) {
    checkCount(L, lua_gettop(L) == 1, "mDoFile: invalid argument count; expected: fileName");
    const char* name = toText(L, 1);
    // A missing name is answered with a code, like a file that fails to run; only a wrong argument
    // count raises a Lua error.
    if (!name) {
        lua_pushnumber(L, 2);
        return 1;
    }
    // A downloaded world's script may name any path: only the game's folders
    // are run (a file that is not there is a file error).
    int rc = FileServer::isInsideGameFolders(name) ? LuaScript(L).DoFile(name) : LUA_ERRFILE;
    lua_pushnumber(L, rc);
    return 1;
}

int mDoString(lua_State* L) {
    // lua_isstring also accepts numbers, so a number is run as its text. Anything else gives code
    // 1 without running.
    const char* text = lua_isstring(L, 1) ? lua_tostring(L, 1) : nullptr;
    if (!text) {
        lua_pushnumber(L, 1);
        return 1;
    }
    // The text runs in the caller's own Lua state and can move the garbage collection threshold,
    // for example by calling collectgarbage with a limit. The old value is put back afterwards,
    // also when the text failed, since lua_dostring reports errors through its code.
    const int threshold = lua_getgcthreshold(L);
    const int rc = lua_dostring(L, text);
    lua_setgcthreshold(L, threshold);
    // Values the text returned may still lie below this number on the stack; returning 1 hands
    // over only the top one, the code.
    lua_pushnumber(L, rc);
    return 1;
}

int mSetSessionName(lua_State* L) {
    checkCount(L, lua_gettop(L) == 1, "mSetSessionName: invalid argument count; expected: sessionName");
    Game* g = game();
    // A number counts as a string here and is taken as its text. Any other type leaves the session
    // name as it was, without an error.
    if (g && lua_isstring(L, 1))
        g->SetSessionName(lua_tostring(L, 1));
    return 0;
}

int mGetSessionName(lua_State* L) {
    Game* g = game();
    lua_pushstring(L, g ? g->GetSessionName() : "");
    return 1;
}

int mLoadWorldDef(lua_State* L) {
    checkCount(L, lua_gettop(L) == 1, "mLoadWorldDef: invalid argument count; expected: worldName");
    Game* g = game();
    const char* world = toText(L, 1);
    // The chain stops at the first missing part, so the load is tried only with both a game and a
    // name, and the script gets false otherwise. The other functions that answer with a success
    // flag work the same way.
    pushBool(L, g && world && g->LoadWorldDef(world));
    return 1;
}

int mLoadSavedGame(lua_State* L) {
    checkCount(L, lua_gettop(L) == 2,
               "mLoadSavedGame: invalid argument count; expected: worldName, folderName");
    Game* g = game();
    const char* world = toText(L, 1);
    const char* folder = toText(L, 2);
    pushBool(L, g && world && folder && g->LoadSavedGame(world, folder));
    return 1;
}

int mGetWorldMaxPlayers(lua_State* L) {
    Game* g = game();
    // The 0 given without a game lets a script's loop over the slots simply run no times.
    lua_pushnumber(L, g ? g->GetWorldMaxPlayers() : 0);
    return 1;
}

int mFillReplayTable(lua_State* L) {
    // The Lua stack is passed on untouched, so arguments, results and errors are those of
    // mFillSinglePlayerWorldTable.
    return mFillSinglePlayerWorldTable(L);
}

// ---- the single-player lobby ----

int mHostSinglePlayerGame(lua_State* L) {
    checkCount(L, lua_gettop(L) == 1, "mHostSinglePlayerGame: invalid argument count; expected: worldName");
    Game* g = game();
    const char* world = toText(L, 1);
    pushBool(L, g && world && g->HostSinglePlayerGame(world));
    return 1;
}

// Whether the options table at index holds the field, read raw: any value
// but nil counts, 0 included.
bool given(lua_State* L, int table, const char* field) {
    // Pushing the key shifts relative stack positions by one, so table must be an absolute index,
    // such as the 2 the callers pass.
    lua_pushstring(L, field);
    // The raw read replaces the key with its value, so the single pop below leaves the stack as it
    // was found.
    lua_rawget(L, table);
    const bool present = !lua_isnil(L, -1);
    lua_pop(L, 1);
    return present;
}

int mHostMultiPlayerGame(lua_State* L) {
    const int n = lua_gettop(L);
    checkCount(L, n == 1 || n == 2,
               "mHostMultiPlayerGame: incorrect argument count; expected worldName [, options]");
    Game* g = game();
    const char* world = toText(L, 1);
    CreateGameParams params;
    params.setWorldName(world);
    params.gameType = 1;
    if (n == 2 && lua_istable(L, 2)) {
        // AUTOMATCHING is tested first and wins: with both keys given the type is 273 and INTERNET
        // is not looked at. As 273 is 17 + 256 and 17 is 1 + 16, each type keeps the bits of the
        // plainer one.
        if (given(L, 2, "AUTOMATCHING")) {
            params.gameType = 273;
            params.options[0] |= CreateGameParams::AUTOMATCHING;
        } else if (given(L, 2, "INTERNET")) {
            params.gameType = 17;
        }
        if (given(L, 2, "ALLOWOBSERVERS"))
            params.options[0] |= CreateGameParams::ALLOW_OBSERVERS;
        if (given(L, 2, "ALLOWASSISTANTS"))
            params.options[0] |= CreateGameParams::ALLOW_ASSISTANTS;
        // This flag goes into the second options word, while the other three go into the first.
        if (given(L, 2, "ALLOWCHEATS"))
            params.options[1] |= CreateGameParams::ALLOW_CHEATS;
        lua_pushstring(L, "PASSWORD");
        lua_rawget(L, 2);
        // A number is accepted and used as its text, so 1234 becomes "1234". With nil, a table or
        // another type no password is set.
        if (lua_type(L, -1) == LUA_TSTRING || lua_type(L, -1) == LUA_TNUMBER)
            params.setPassword(lua_tostring(L, -1));
        // The pop has to wait until setPassword returns: the text lua_tostring makes from a number
        // is held by this stack slot alone.
        lua_pop(L, 1);
    }
    pushBool(L, g && world && g->HostMultiPlayerGame(params));
    return 1;
}

int mGetHostOptions(lua_State* L) {
    Game* g = game();
    const HostSettings* h = g ? g->getHostSettings() : nullptr;
    // The table is pushed before the settings are tested, so without a host the script gets an
    // empty table and not nil.
    lua_newtable(L);
    if (!h)
        return 1;
    // The keys are spelled as mHostMultiPlayerGame reads them. The first three flags come from the
    // host's option word, but the cheats flag is asked of the game.
    const struct {
        const char* key;
        bool set;
    } flags[] = {{"ALLOWASSISTANTS", (h->options & CreateGameParams::ALLOW_ASSISTANTS) != 0},
                 {"ALLOWOBSERVERS", (h->options & CreateGameParams::ALLOW_OBSERVERS) != 0},
                 {"AUTOMATCHING", (h->options & CreateGameParams::AUTOMATCHING) != 0},
                 {"ALLOWCHEATS", g->cheatsAllowed()}};
    for (const auto& f : flags) {
        // A flag that is off leaves no key at all. mHostMultiPlayerGame goes by presence, so a 0
        // stored here would count as on if a script passed the table back.
        if (!f.set)
            continue;
        lua_pushstring(L, f.key);
        lua_pushnumber(L, 1);
        // The table lies at -3 under the key and the value; lua_settable pops those two, leaving
        // the table on top for the next flag.
        lua_settable(L, -3);
    }
    return 1;
}

int mSignalLaunchPlay(lua_State*) {
    if (Game* g = game())
        g->signalLaunchPlay();
    return 0;
}

int mResetNetwork(lua_State*) {
    if (Game* g = game())
        g->resetNetwork();
    return 0;
}

// Why the game's network port did not open, when another program holds it;
// nil otherwise (the menus then search and host as usual).
int mNetworkPortInUse(lua_State* L) {
    Game* g = game();
    GameSpyClient* client = g ? g->getOnlineClient() : nullptr;
    if (client && client->isTransportPortInUse())
        lua_pushstring(L, client->getTransportError().c_str());
    else
        lua_pushnil(L);
    return 1;
}

int mSearchForGames(lua_State* L) {
    checkCount(L, lua_gettop(L) == 1,
               "mSearchForGames: invalid argument count; expected: SFG_INET or SFG_LAN");
    if (Game* g = game())
        g->searchForGames(sfg_type(toInt(L, 1)));
    return 0;
}

int mJoinGame(lua_State* L) {
    const int n = lua_gettop(L);
    checkCount(L, n == 1 || n == 2, "mJoinGame: invalid argument count; expected: hostKey [, password]");
    Game* g = game();
    const char* key = toText(L, 1);
    // With one argument the password is a null pointer, which JoinGame can tell from an empty
    // string.
    const char* password = n == 2 ? toText(L, 2) : nullptr;
    pushBool(L, g && key && g->JoinGame(key, password));
    return 1;
}

int mIsGameCreator(lua_State* L) {
    Game* g = game();
    pushBool(L, g && g->IsGameCreator());
    return 1;
}

int mIsMultiplayer(lua_State* L) {
    Game* g = game();
    pushBool(L, g && g->IsMultiplayer());
    return 1;
}

int mGetMyInfo(lua_State* L) {
    Game* g = game();
    const ParticipantInfo* me = g ? g->getMyParticipantInfo() : nullptr;
    // With no participant the script gets an empty table, so it can read SLOT and find nil;
    // mGetParticipantInfo returns nothing in that case.
    lua_newtable(L);
    if (!me)
        return 1;
    lua_pushstring(L, "SLOT");
    // Slots count from 0 in the game and from 1 in the scripts, so slot 0 is reported as 1.
    lua_pushnumber(L, me->slot + 1);
    lua_settable(L, -3);
    // STATUS holds the participant's type, the field that mGetParticipantInfo reports as TYPE.
    lua_pushstring(L, "STATUS");
    lua_pushnumber(L, me->type);
    lua_settable(L, -3);
    return 1;
}

int mGetParticipantInfo(lua_State* L) {
    checkCount(L, lua_gettop(L) == 1, "mGetParticipantInfo: invalid argument count; expected: participantId");
    Game* g = game();
    const ParticipantInfo* p = g ? g->getParticipantInfo(toInt(L, 1)) : nullptr;
    if (!p)
        return 0;
    EventData& tree = freshTree();
    // The name is a fixed array that may be filled to its last byte without a terminator, so
    // strnlen limits the copy to the array's size. The other name and image arrays below are read
    // the same way.
    tree["NAME"] = std::string(p->name, strnlen(p->name, sizeof p->name)).c_str();
    tree["IMAGE"] = std::string(p->image, strnlen(p->image, sizeof p->image)).c_str();
    tree["TYPE"] = (int)p->type;
    tree["SLOT"] = p->slot + 1;
    tree["FACTION"] = (int)p->faction;
    tree["COLOR"] = (int)p->colour;
    // The key is set only when true, because Lua takes 0 for a true value: a script tests READY
    // against nil.
    if (p->ready)
        tree["READY"] = 1;
    pushTree(L, tree);
    return 1;
}

std::string recordName(Game* g, int participantId) {
    const ParticipantInfo* r = g->getParticipantInfo(participantId);
    // An unknown id gives an empty name, so its entry keeps its place in the list. The game must
    // not be null here; the callers have tested it.
    return r ? std::string(r->name, strnlen(r->name, sizeof r->name)) : std::string();
}

std::string partyImage(const Party* p) {
    return p ? std::string(p->displayImage, strnlen(p->displayImage, sizeof p->displayImage)) : std::string();
}

// The names of a slot's participants after its captain.
void fillAssistants(EventData& list, Game* g, const SlotInfo& slot) {
    // Made a table first, so that a slot without assistants still has a list, though an empty one.
    list.asTable();
    // Starting after entry 0 also gives the list Lua's numbering from 1: a count of 3 fills
    // list[1] and list[2]. The second test keeps a larger count from reading past the array.
    for (int i = 1; i < slot.nofParticipants && i < SlotInfo::MAX_PARTICIPANTS; ++i)
        list[i] = recordName(g, slot.participants[i]).c_str();
}

int mGetSlotInfo(lua_State* L) {
    Game* g = game();
    if (!g || !Framework::framework->session)
        return 0;
    EventData& tree = freshTree();
    EventData& players = tree["PLAYERS"].asTable();
    // The world's player limit decides how many slots are listed, empty ones included: a limit of
    // 2 gives the entries 1 and 2.
    for (int i = 0; i < g->GetWorldMaxPlayers(); ++i) {
        const SlotInfo& slot = g->getSlotInfos()[i];
        EventData& e = players[i + 1];
        e["STATUS"] = (int)slot.state;
        e["NAME"] = std::string(slot.name, strnlen(slot.name, sizeof slot.name)).c_str();
        // The portrait belongs to the party with the same index, not to the slot; without a party
        // it is an empty string.
        const Party* party = g->getParty(i);
        e["IMAGE"] = partyImage(party).c_str();
        e["FACTION"] = (int)slot.faction;
        e["COLOR"] = (int)slot.color;
        e["TEAM"] = (int)slot.team;
        if (slot.ready)
            e["READY"] = 1;
        fillAssistants(e["ASSISTANTS"], g, slot);
    }
    EventData& observers = tree["OBSERVERS"].asTable();
    int n = 0;
    // The observers' names come from the kick list, in its order. Raising n before its use numbers
    // them from 1 without gaps.
    for (int32_t id : g->getKickList())
        observers[++n] = recordName(g, id).c_str();
    pushTree(L, tree);
    return 1;
}

int mGetPlayersInfo(lua_State* L) {
    Game* g = game();
    GameState* state = GameState::current();
    if (!g || !state || !Framework::framework->session)
        return 0;
    EventData& tree = freshTree().asTable();
    for (int p = 0; p < GameState::MAX_PARTIES; ++p) {
        const Player& player = state->players[p];
        // A party is listed only when both its slot kind and its present state are human or
        // computer, and it is not passive. A human slot whose state has become something else is
        // therefore left out.
        if ((player.slotKind != Player::SLOT_HUMAN && player.slotKind != Player::SLOT_COMPUTER) ||
            (player.state != Player::HUMAN && player.state != Player::COMPUTER) || player.passive)
            continue;
        // The key follows the party's index, not the number of parties listed, so the table can
        // have gaps: with parties 0 and 2 alone the keys are 1 and 3. Scripts should go through
        // the keys and not count up to the first nil.
        EventData& e = tree[p + 1];
        e["NAME"] = std::string(player.name, strnlen(player.name, sizeof player.name)).c_str();
        const Party* party = state->worldDef ? &state->worldDef->parties[p] : nullptr;
        e["IMAGE"] = partyImage(party).c_str();
        e["FACTION"] = (int)player.faction;
        if (player.factionRandomised)
            e["RANDOM_FACTION"] = 1;
        e["COLOR"] = (int)player.color;
        e["TEAM"] = (int)player.team;
        e["STATUS"] = (int)player.state;
        // The player record stands in for a slot here, so lobby and match share the code that
        // lists assistants.
        fillAssistants(e["ASSISTANTS"], g, player);
    }
    pushTree(L, tree);
    return 1;
}

int mSendParticipantInfo(lua_State*) {
    if (Game* g = game())
        g->SendParticipantInfo();
    return 0;
}

int mKickSlot(lua_State* L) {
    checkCount(L, lua_gettop(L) == 1, "mKickSlot: invalid argument count; expected: slotIndex");
    // Scripts number slots from 1, so their slot 1 is the game's slot 0.
    if (Game* g = game())
        g->KickSlot(toInt(L, 1) - 1);
    return 0;
}

int mRequestChangeSlot(lua_State* L) {
    checkCount(L, lua_gettop(L) == 2,
               "mRequestChangeSlot: invalid argument count; expected: slotIndex, participantIndex");
    // Only the slot is shifted to count from 0; the participant index goes through unchanged, so
    // (3, 1) from a script becomes (2, 1).
    if (Game* g = game())
        g->RequestChangeSlot(toInt(L, 1) - 1, toInt(L, 2));
    return 0;
}

int mRequestChangeSlotData(lua_State* L) {
    const int n = lua_gettop(L);
    checkCount(L, n >= 2,
               "RequestChangeSlotData: incorrect argument count; expected (slot_index, what_to_change [, "
               "preferred_value ])");
    // A missing third argument becomes -1, the same as a script passing -1 itself. The call (2,
    // CHANGESLOT_TEAM) arrives as (1, 3, -1); the preferred value is not shifted like the slot.
    if (Game* g = game())
        g->RequestChangeSlotData(toInt(L, 1) - 1, toInt(L, 2), n >= 3 ? toInt(L, 3) : -1);
    return 0;
}

int mReadyForStart(lua_State* L) {
    checkCount(L, lua_gettop(L) == 1, "mReadyForStart: invalid argument count; expected: TRUE or FALSE");
    // Any number but 0 means ready, a negative one too, whereas mShowSystemCursor asks for a
    // number above 0.
    if (Game* g = game())
        g->ReadyForStart(toInt(L, 1) != 0);
    return 0;
}

int mSendChatMsg(lua_State* L) {
    checkCount(L, lua_gettop(L) == 1, "mSendChatMsg: invalid argument count; expected: messageText");
    Game* g = game();
    const char* text = toText(L, 1);
    // Without a game or a text nothing is sent, and the script is not told.
    if (g && text)
        g->sendChatMsg(text);
    return 0;
}

// Gives each function the name scripts call it by. A new function stays out of their reach until
// it has a row here.
const Function FUNCTIONS[] = {
    {"mCallGameLoop", mCallGameLoop},
    {"mQuitGame", mQuitGame},
    {"mGetGlobalState", mGetGlobalState},
    {"mGetBuildNumber", mGetBuildNumber},
    {"mGetVersion", mGetVersion},
    {"mGetFPS", mGetFPS},
    {"mShowSystemCursor", mShowSystemCursor},
    {"mMuteAllSounds", mMuteAllSounds},
    {"mDidYouKnowText", mDidYouKnowText},
    {"mDoFile", mDoFile},
    {"mDoString", mDoString},
    {"mSetSessionName", mSetSessionName},
    {"mGetSessionName", mGetSessionName},
    {"mLoadWorldDef", mLoadWorldDef},
    {"mLoadSavedGame", mLoadSavedGame},
    {"mGetWorldMaxPlayers", mGetWorldMaxPlayers},
    {"mGetWorldInfo", mGetWorldInfo},
    {"mFillSinglePlayerWorldTable", mFillSinglePlayerWorldTable},
    {"mFillMultiPlayerWorldTable", mFillMultiPlayerWorldTable},
    {"mFillReplayTable", mFillReplayTable},
    {"mFillSavegameTable", mFillSavegameTable},
    {"mHostSinglePlayerGame", mHostSinglePlayerGame},
    {"mHostMultiPlayerGame", mHostMultiPlayerGame},
    {"mGetHostOptions", mGetHostOptions},
    {"mSignalLaunchPlay", mSignalLaunchPlay},
    {"mResetNetwork", mResetNetwork},
    {"mSearchForGames", mSearchForGames},
    {"mNetworkPortInUse", mNetworkPortInUse},
    {"mGetListOfGames", mGetListOfGames},
    {"mJoinGame", mJoinGame},
    {"mIsGameCreator", mIsGameCreator},
    {"mIsMultiplayer", mIsMultiplayer},
    {"mGetMyInfo", mGetMyInfo},
    {"mGetParticipantInfo", mGetParticipantInfo},
    {"mGetSlotInfo", mGetSlotInfo},
    {"mGetPlayersInfo", mGetPlayersInfo},
    {"mSendParticipantInfo", mSendParticipantInfo},
    {"mKickSlot", mKickSlot},
    {"mRequestChangeSlot", mRequestChangeSlot},
    {"mRequestChangeSlotData", mRequestChangeSlotData},
    {"mReadyForStart", mReadyForStart},
    {"mSendChatMsg", mSendChatMsg},
};

} // namespace

void registerFunction(LuaScript& script, const Function& f) {
    script.Register(f.name, f.func);
}

// Null until registerGameLua() has stored a game, or when it was given null, so callers test the
// result before using it.
Game* game() {
    return theGame;
}

void registerGameLua(LuaScript& script, Game* g) {
    // Stored before the functions are registered, so each of them finds the game from its first
    // call. The pointer is only borrowed: the game has to outlive the scripts' calls, or be
    // replaced by registering again.
    theGame = g;
    registerAll(script, FUNCTIONS);
    registerMatchFunctions(script);
    registerOnlineServiceFunctions(script);
    registerConstants(script);
}

} // namespace gamelua
