// The game's Lua functions of a running match: announcements, the end of
// the game, the star map, the camera, the selection groups, assistance and
// the genes.
#include "foundation/MSmartPtr.h"
#include "foundation/TextBuffer.h"
#include "lua/EventReactor.h"
#include "foundation/LineTokens.h"
#include "framework/Framework.h"
#include "flow/EngineLuaFunctions.h"
#include "lua/EventData.h"
#include "lua/LuaArgs.h"
#include "lua/LuaScript.h"
#include "gui/MCameraOrders.h"
#include "interface/MCameraManager.h"
#include "interface/MGameOrderDispatcher.h"
#include "interface/MGuiInfoCollector.h"
#include "session/Game.h"
#include "core/GameState.h"
#include "core/MapLocation.h"
#include "core/Player.h"
#include "session/lua/GameLua.h"
#include "core/Attribute.h"
#include "core/DNA.h"
#include "core/Gene.h"
#include "world/Message.h"
#include "world/Messenger.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace gamelua {

using luaargs::raise;
using luaargs::toInt;
using luaargs::toText;
using MsGUI::MGuiInfoCollector;

namespace {

// Game events of the match screens.
enum { EVENT_CUTSCENE_END = 14, EVENT_JUMP_TO_LOCATION = 20 };
// Activating the same group again within this many ticks focuses the camera.
enum { REFOCUS_TICKS = 6 };

// Every caller reads its arguments straight after this test, so raise must not return when ok is
// false.
void checkCount(lua_State* L, bool ok, const char* message) {
    if (!ok)
        raise(L, message);
}

// Without a framework the tick is a constant 0, so two activations of one group then look
// simultaneous to activateGroup.
int tickCount() {
    return Framework::framework ? Framework::framework->getTickCount() : 0;
}

// Without a text or a running match this does nothing and raises no error; only a wrong argument
// count does.
int mAnnounce(lua_State* L) {
    checkCount(L, lua_gettop(L) == 1, "mAnnounce: invalid argument count; expected: announcementText");
    const char* text = toText(L, 1);
    GameState* state = GameState::current();
    if (!text || !state)
        return 0;
    // The announcement formats its text: percent signs are doubled and
    // backslashes, which would start escapes, become slashes.
    char copy[1024];
    // The bound of 1021 leaves room for a doubled percent sign and the end mark. If n is 1020 and
    // the character is "%", slots 1020 and 1021 are filled, n becomes 1022 and the zero still
    // lands inside the 1024 bytes. Longer texts are cut. "50%" leaves as "50%%", which the
    // formatting turns back into "50%".
    int n = 0;
    for (const char* p = text; *p && n < 1021; ++p) {
        if (*p == '%') {
            copy[n++] = '%';
            copy[n++] = '%';
        } else {
            copy[n++] = *p == '\\' ? '/' : *p;
        }
    }
    copy[n] = '\0';
    state->announce(copy, -1);
    return 0;
}

int mAnnounceFinnished(lua_State* L) {
    checkCount(L, lua_gettop(L) == 1,
               "mAnnouncementFinnished: invalid argument count; expected: announcementID");
    if (GameState* state = GameState::current())
        state->announceFinnished(toInt(L, 1));
    return 0;
}

// Returns -1 when no match is running, a value mAddGene refuses as a player.
int mGetActivePlayerID(lua_State* L) {
    GameState* state = GameState::current();
    lua_pushnumber(L, state ? state->GetActivePlayerID() : -1);
    return 1;
}

// Returns 0 both for a player whose status is 0 and when there is no match or active player, so a
// script can't tell these apart.
int mGetPlayerVictoryStatus(lua_State* L) {
    GameState* state = GameState::current();
    const Player* player = state ? state->GetActivePlayer() : nullptr;
    lua_pushnumber(L, player ? player->victoryStatus : 0);
    return 1;
}

// The active selection and all groups, the current one (0) included, are emptied before the game
// is told to end the play, so none of them carries units past that point.
int mSignalEndGame(lua_State*) {
    MGuiInfoCollector* gui = MGuiInfoCollector::Instance();
    gui->GetActiveSelection()->clear();
    for (int n = 0; n < MGuiInfoCollector::NUM_GROUPS; ++n)
        gui->GetSelectionGroup(n)->clear();
    if (Game* g = game())
        g->signalEndPlay();
    return 0;
}

// The event is built only if somebody listens for it; otherwise the call does nothing.
int mSignalCutsceneEnd(lua_State*) {
    Messenger* messenger = Framework::framework ? Framework::framework->messenger : nullptr;
    if (messenger && messenger->hasListeners(EVENT_CUTSCENE_END)) {
        // A whole zeroed block: the messenger copies as many bytes as the
        // event table gives the event.
        Message::Parameter zero[Message::NUM_PARAMETERS] = {};
        messenger->generateEvent(EVENT_CUTSCENE_END, zero, true);
    }
    return 0;
}

int mGetStarMapState(lua_State* L) {
    GameState* state = GameState::current();
    // The tree is shared by the functions that build table results, so nothing up to pushTree may
    // call freshTree again. Without a match it stays empty and the script gets an empty table
    // rather than nil.
    EventData& tree = freshTree().asTable();
    if (state) {
        int n = 0;
        for (const MapLocation* loc : state->mapLocations) {
            // The count is raised before use, so entries start at 1 as Lua lists do.
            EventData& e = tree[++n];
            e["STATUS"] = (int)loc->status;
            // Zeroed first, so a location without a description still gives a valid empty text, to
            // which the status note below can be added.
            char text[1024] = "";
            if (loc->description)
                loc->description->toCFormatedString(text, sizeof text);
            std::string description = text;
            if (loc->status == MapLocation::OBJECTIVE)
                description += GetGlobalText("TXT_GAME_PLANET_CURRENT_OBJECTIVE");
            else if (loc->status == MapLocation::UNAVAILABLE)
                description += GetGlobalText("TXT_GAME_PLANET_NOT_AVAIABLE");
            e["DESCRIPTION"] = description.c_str();
            e["ID"] = (int)loc->id;
            e["NAME"] = loc->name;
            // Written as 1 or 0, not as 1 or nil. In Lua 4.0 the number 0 counts as true, so
            // scripts have to compare the value instead of testing it.
            e["ISCURRENT"] = loc->id == state->currentLocation ? 1 : 0;
        }
    }
    pushTree(L, tree);
    return 1;
}

// The selection is dropped before the check for a match, so it is gone even when no jump follows.
// Unlike mSignalCutsceneEnd, the event is generated without asking for listeners first.
int mJumpToPlanet(lua_State* L) {
    checkCount(L, lua_gettop(L) == 1, "mJumpToPlanet: invalid argument count; expected: NUMBERID");
    GameState* state = GameState::current();
    Messenger* messenger = Framework::framework ? Framework::framework->messenger : nullptr;
    MGuiInfoCollector* gui = MGuiInfoCollector::Instance();
    Group none;
    gui->SetPlayerSelection(none, 0);
    gui->GetActiveSelection()->clear();
    if (!state || !messenger)
        return 0;
    // The messenger copies the event's whole data block: the two words lead a
    // zeroed one.
    Message::Parameter record[Message::NUM_PARAMETERS] = {};
    // The first word is the location being left, the second the one asked for: at location 3,
    // mJumpToPlanet(5) sends 3 and 5. Listeners depend on this order.
    record[0].setInt(state->currentLocation);
    record[1].setInt((int32_t)toInt(L, 1));
    // Once: whether trigger scripts wait for a second copy is not known.
    messenger->generateEvent(EVENT_JUMP_TO_LOCATION, record, true);
    return 0;
}

int mCameraMove(lua_State* L) {
    checkCount(L, lua_gettop(L) == 2, "mCameraMove: invalid argument count; expected: x, y");
    MsGUI::MCameraOrders::Instance()->SetMoveDirection(toInt(L, 1), toInt(L, 2));
    return 0;
}

// Only nil turns the control off. Any other value turns it on, the number 0 included, as is usual
// for truth values in Lua 4.0.
int mEnableCameraControl(lua_State* L) {
    checkCount(L, lua_gettop(L) == 1, "mEnableCameraControl: invalid argument count; expected: flag");
    if (lua_isnil(L, 1))
        MCameraManager::Instance()->DisableCameraControl();
    else
        MCameraManager::Instance()->EnableCameraControl();
    return 0;
}

// The player's own save of the running match, under a name of the player's:
// taken at the start of the next tick, as the autosave is, and announced once
// written. 1 when the save is queued; nil without a running match or for a
// name that is empty, leaves the save folder or holds the "@" that parts a
// save's name from its time.
int mSaveGame(lua_State* L) {
    checkCount(L, lua_gettop(L) == 1, "mSaveGame: invalid argument count; expected: saveName");
    const char* name = toText(L, 1);
    Game* g = game();
    // The order of the tests matters: the name is known to be non-null and not empty before strchr
    // and isSafeName read it.
    if (!g || g->gameState != GameFlow::PLAY || !name || !name[0] || std::strchr(name, '@') ||
        !GameFlow::isSafeName(name)) {
        lua_pushnil(L);
        return 1;
    }
    g->queueSave(name);
    lua_pushnumber(L, 1);
    return 1;
}

// Focuses on group 0, the current selection, so a stored group has to be activated first to be
// shown.
int mFocusCameraToGroup(lua_State*) {
    MCameraManager::Instance()->QueueFocus(*MGuiInfoCollector::Instance()->GetSelectionGroup(0));
    return 0;
}

// ---- selection groups ----

int lastActivatedGroup = 0;
// Has a meaning only together with lastActivatedGroup. That one starts at 0, which matches none of
// the groups 1 to 5 that scripts can activate, so a first activation never moves the camera.
int lastActivationTick = 0;

// Group 0 becomes a copy of group n; the order state starts afresh.
void copyToCurrent(int n) {
    // n must be a stored group, not 0: group 0 is cleared before the copy and would be refilled
    // from its own empty self. Group n itself is left unchanged.
    MGuiInfoCollector* gui = MGuiInfoCollector::Instance();
    gui->GetActiveSelection()->clear();
    MsGUI::MGameOrderDispatcher::Instance()->SetOrderState(0, 0);
    Group* current = gui->GetSelectionGroup(0);
    current->clear();
    current->add(gui->GetSelectionGroup(n));
}

// A unit belongs to at most one stored group.
void removeFromOtherGroups(int n) {
    // Group 0 must still hold the units in question when this runs. The loop starts at 1 because
    // group 0 is the list being walked, and removing from it would shift the elements under the
    // index. Group n is skipped as the one that keeps the units: for n = 2 they leave groups 1, 3
    // and so on.
    MGuiInfoCollector* gui = MGuiInfoCollector::Instance();
    const Group& current = *gui->GetSelectionGroup(0);
    for (int other = 1; other < MGuiInfoCollector::NUM_GROUPS; ++other) {
        if (other == n)
            continue;
        Group* g = gui->GetSelectionGroup(other);
        for (int i = 0; i < current.getSize(); ++i)
            g->remove(current[i], true);
    }
}

// The copy comes first because the focus works on group 0. The interval is strict: after an
// activation at tick 100, a second one at 105 focuses the camera and one at 106 does not. Each
// activation stores its tick, so the interval runs from the latest one, not from the first of a
// series.
void activateGroup(int n) {
    copyToCurrent(n);
    const int now = tickCount();
    if (n == lastActivatedGroup && now - lastActivationTick < REFOCUS_TICKS)
        MCameraManager::Instance()->QueueFocus(*MGuiInfoCollector::Instance()->GetSelectionGroup(0));
    lastActivationTick = now;
    lastActivatedGroup = n;
}

// Stores the current selection as group n, replacing what was there. With an empty selection it
// returns false and leaves the old group alone, so a stray key press can't wipe it. n must not be
// 0, or the clear would empty the source as well.
bool createGroup(int n) {
    MGuiInfoCollector* gui = MGuiInfoCollector::Instance();
    Group* current = gui->GetSelectionGroup(0);
    if (current->isEmpty())
        return false;
    Group* group = gui->GetSelectionGroup(n);
    group->clear();
    group->add(current);
    removeFromOtherGroups(n);
    // Group 0 already holds these units; the call is needed for its other effects, the cleared
    // active selection and the reset order state.
    copyToCurrent(n);
    return true;
}

// True means that the group was empty before and has now been started, not merely that units were
// added. With group 1 holding A and B and the selection B and C, the group becomes A, B, C, that
// whole group becomes the current selection, and the result is false.
bool addToGroup(int n) {
    MGuiInfoCollector* gui = MGuiInfoCollector::Instance();
    Group* current = gui->GetSelectionGroup(0);
    if (current->isEmpty())
        return false;
    Group* group = gui->GetSelectionGroup(n);
    // Has to be read before the loop fills the group.
    const bool wasEmpty = group->isEmpty();
    for (int i = 0; i < current->getSize(); ++i)
        if (!group->contains((*current)[i]))
            group->add((*current)[i]);
    removeFromOtherGroups(n);
    copyToCurrent(n);
    return wasEmpty;
}

// A lua_CFunction receives nothing but the Lua state, so the group number is a template argument
// and each numbered script name gets its own instance.
template <int N> int mCreateSelection(lua_State* L) {
    lua_pushnumber(L, createGroup(N) ? 1 : 0);
    return 1;
}

// The script sees 1 only when the units went into an empty group; 0 covers both an empty selection
// and a group that already had members.
template <int N> int mAddToSelection(lua_State* L) {
    lua_pushnumber(L, addToGroup(N) ? 1 : 0);
    return 1;
}

template <int N> int mActivateSelection(lua_State*) {
    activateGroup(N);
    return 0;
}

// ---- assistance ----

int mSerachForAssistance(lua_State* L) {
    // The dispatcher stays in order state 7 with this player's ID until the state is set again.
    // Both mDismissAssistance and copyToCurrent set it to 0, so creating, extending or activating
    // a group ends the search too.
    checkCount(L, lua_gettop(L) == 1, "mSerachForAssistance: invalid argument count; expected: PlayerID");
    MsGUI::MGameOrderDispatcher* orders = MsGUI::MGameOrderDispatcher::Instance();
    orders->SetOrderState(7, 0);
    orders->SetAssistantID(toInt(L, 1));
    return 0;
}

// Sends the dismissal, resets the order state and then marks the party's entry in the diplomacy
// list. Only the first entry of that party with kind 100 is marked; if there is none, no update
// event is posted.
int mDismissAssistance(lua_State* L) {
    checkCount(L, lua_gettop(L) == 1, "mDismissAssistance: invalid argument count; expected: PlayerID");
    const int party = toInt(L, 1);
    MsGUI::MGameOrderDispatcher* orders = MsGUI::MGameOrderDispatcher::Instance();
    orders->DispatchOrderDISMISS(party);
    orders->SetOrderState(0, 0);
    for (MGuiInfoCollector::DiplomacyEntry& e : MGuiInfoCollector::Instance()->GetDiplomacyList()) {
        if (e.party != party || e.kind != 100)
            continue;
        e.handled = true;
        const Framework* fw = Framework::framework;
        // The entry's time is the tick count times the tick length, cut to a whole number, or 0
        // without a framework.
        e.time = fw ? (int)(fw->getTickCount() * fw->getTickLength()) : 0;
        gEventReactor.postEvent("UpdateDiplomatList", 3);
        break;
    }
    return 0;
}

// ---- genes ----

// Element i of the table at index t, pushed.
void rawElement(lua_State* L, int t, int i) {
    // Raw access runs no tag methods, and a missing element arrives as nil, which ends the rule
    // loop below. Callers pass t as an absolute index, since each push would shift the meaning of
    // a negative one.
    lua_rawgeti(L, t, i);
}

// Each rule is a table of six values: type name, gene name, level, start probability, end
// probability and count. The list ends at its first nil, and entries that are not tables are
// skipped. Rules are checked even without a match. An error stops at the faulty rule, and those
// before it stay added.
int mGameAddGeneRules(lua_State* L) {
    checkCount(L, lua_gettop(L) == 1, "mGameAddGeneRules: invalid argument count; expected: table_of_rules");
    if (!lua_istable(L, 1))
        raise(L, "mGameAddGeneRules: table expected");
    GameState* state = GameState::current();
    for (int i = 1;; ++i) {
        rawElement(L, 1, i);
        if (lua_isnil(L, -1))
            break;
        if (!lua_istable(L, -1)) {
            lua_pop(L, 1);
            continue;
        }
        // The rule's absolute stack index anchors its fields: with the list at 1 the rule is at 2
        // and its six values at 3 to 8.
        const int rule = lua_gettop(L);
        for (int k = 1; k <= 6; ++k)
            rawElement(L, rule, k);
        static const char* const EXPECTED[6] = {"mGameAddGeneRules: gene type name expected",
                                                "mGameAddGeneRules: gene name expected",
                                                "mGameAddGeneRules: gene level expected",
                                                "mGameAddGeneRules: gene start probability expected",
                                                "mGameAddGeneRules: gene end probability expected",
                                                "mGameAddGeneRules: number of genes expected"};
        for (int k = 0; k < 6; ++k) {
            const int at = rule + 1 + k;
            // lua_type is strict where lua_isstring and lua_isnumber also accept convertible
            // values: a level given as the text "2" is refused.
            const bool ok = k < 2 ? lua_type(L, at) == LUA_TSTRING : lua_type(L, at) == LUA_TNUMBER;
            if (!ok)
                raise(L, EXPECTED[k]);
        }
        const char* kindName = lua_tostring(L, rule + 1);
        int kind = -1;
        // The position in this list is cast to AttributeType below, so the order must match that
        // enumeration. Case is ignored: "weapon" gives 1.
        static const char* const KINDS[3] = {"ABILITY", "WEAPON", "MODIFIER"};
        for (int k = 0; k < 3; ++k)
            if (LineTokens::sameNoCase(kindName, KINDS[k]))
                kind = k;
        if (kind < 0)
            raise(L, "mGameAddGeneRules: invalid gene type");
        const int index = Attribute::getIndex(kind, lua_tostring(L, rule + 2));
        if (index == -1)
            raise(L, "mGameAddGeneRules: invalid gene name");
        const double level = lua_tonumber(L, rule + 3);
        // Written as a negation so that a NaN is refused along with values below 1.
        if (!(level >= 1))
            raise(L, "mGameAddGeneRules: invalid gene level");
        const int start = toInt(L, rule + 4);
        const int target = toInt(L, rule + 5);
        const int count = toInt(L, rule + 6);
        if (state) {
            // The gene is created after the rule's checks, so none of the raises above can skip
            // the release of the smart pointer.
            MCore::MSmartPtr<Gene> gene(new Gene((AttributeType)kind, index, toInt(L, rule + 3)));
            state->geneDropRules.AddRule(gene.get(), start, target, count);
        }
        // Drops the rule and its six values together, so the next rule lands on the same index and
        // the stack doesn't grow with the list.
        lua_settop(L, rule - 1);
    }
    return 0;
}

int mGameClearGeneRules(lua_State*) {
    if (GameState* state = GameState::current())
        state->geneDropRules.Clear();
    return 0;
}

// The gene goes to the active player when the third argument is left out or is "me", otherwise to
// the player with that number.
int mAddGene(lua_State* L) {
    const int argc = lua_gettop(L);
    checkCount(L, argc == 2 || argc == 3,
               "mAddGene: invalid argument count; expected: Gene name, AB or WPN , Level, Player");
    GameState* state = GameState::current();
    const bool me =
        argc == 2 || (lua_type(L, 3) == LUA_TSTRING && std::strcmp(lua_tostring(L, 3), "me") == 0);
    // Without a match "me" becomes -1 and ends in the invalid player error, while a number within
    // range passes the check and the call quietly does nothing.
    const int party = me ? (state ? state->GetActivePlayerID() : -1) : toInt(L, 3);
    const char* name = toText(L, 1);
    AttributeType kind = ATTRIBUTE_ABILITY;
    // Abilities are searched before weapons, so a name found in both means the ability. Modifier
    // genes can't be added this way.
    int index = name ? Attribute::getAbilityIndex(name) : -1;
    if (index < 0 && name) {
        index = Attribute::getWeaponIndex(name);
        kind = ATTRIBUTE_WEAPON;
    }
    if (index < 0)
        raise(L, ": invalid Gene name ");
    // The party table has 256 entries: anything outside is no player.
    if (party < 0 || party >= GameState::MAX_PARTIES)
        raise(L, ": invalid player");
    Player* player = state ? state->GetPlayer(party) : nullptr;
    // A number within range may still belong to no player, or to one without a gene pool; that is
    // not an error.
    if (!player || !player->genePool)
        return 0;
    MCore::MSmartPtr<Gene> gene(new Gene(kind, index, toInt(L, 2)));
    player->genePool->addGene(gene.get());
    return 0;
}

// The names on the left are what scripts call, and their spelling differs between entries
// ("mCreateSelction_1" but "mActivateSelection_1"). Changing one breaks the scripts that use it.
const Function FUNCTIONS[] = {
    {"mAnnounce", mAnnounce},
    {"mAnnounceFinnished", mAnnounceFinnished},
    {"mGetActivePlayerID", mGetActivePlayerID},
    {"mGetPlayerVictoryStatus", mGetPlayerVictoryStatus},
    {"mSignalEndGame", mSignalEndGame},
    {"mSignalCutsceneEnd", mSignalCutsceneEnd},
    {"mGetStarMapState", mGetStarMapState},
    {"mJumpToPlanet", mJumpToPlanet},
    {"mCameraMove", mCameraMove},
    {"mEnableCameraControl", mEnableCameraControl},
    {"mFocusCameraToGroup", mFocusCameraToGroup},
    {"mSaveGame", mSaveGame},
    {"mCreateSelction_1", mCreateSelection<1>},
    {"mCreateSelction_2", mCreateSelection<2>},
    {"mCreateSelction_3", mCreateSelection<3>},
    {"mCreateSelction_4", mCreateSelection<4>},
    {"mCreateSelction_5", mCreateSelection<5>},
    {"mAddToSelction_1", mAddToSelection<1>},
    {"mAddToSelction_2", mAddToSelection<2>},
    {"mAddToSelction_3", mAddToSelection<3>},
    {"mAddToSelction_4", mAddToSelection<4>},
    {"mAddToSelction_5", mAddToSelection<5>},
    {"mActivateSelection_1", mActivateSelection<1>},
    {"mActivateSelection_2", mActivateSelection<2>},
    {"mActivateSelection_3", mActivateSelection<3>},
    {"mActivateSelection_4", mActivateSelection<4>},
    {"mActivateSelection_5", mActivateSelection<5>},
    {"mSerachForAssistance", mSerachForAssistance},
    {"mDismissAssistance", mDismissAssistance},
    {"mGameAddGeneRules", mGameAddGeneRules},
    {"mGameClearGeneRules", mGameClearGeneRules},
    {"mAddGene", mAddGene},
};

} // namespace

// Both values are cleared so that a play can't be measured against the previous one. If the tick
// count starts again, an old tick of 5000 and a new one of 10 differ by -4990, which is below the
// limit and would move the camera on a first activation.
void resetSelectionTiming() {
    lastActivatedGroup = 0;
    lastActivationTick = 0;
}

void registerMatchFunctions(LuaScript& script) {
    registerAll(script, FUNCTIONS);
}

} // namespace gamelua
