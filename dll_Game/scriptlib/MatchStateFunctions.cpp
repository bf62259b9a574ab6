// The script functions of the match state: parties' names, colours, blood,
// relations and maintenance, the campaign map's locations, the match's
// flags, the autosave, unlocked worlds and the wait for a diplomatic answer.
#include "scriptlib/GameClasses.h"
#include "scriptlib/ScriptArgs.h"

#include "foundation/Log.h"
#include "foundation/Random.h"
#include "framework/Framework.h"
#include "flow/GameFlow.h"
#include "script/Action.h"
#include "script/Func.h"
#include "script/Sequence.h"
#include "script/builtins/BuiltinSteps.h"
#include "script/values/TString.h"
#include "core/MatchHooks.h"
#include "core/GameState.h"
#include "core/MapLocation.h"
#include "core/Player.h"
#include "world/Message.h"
#include "world/Messenger.h"
#include "foundation/TextCut.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

using scriptargs::Args;

namespace {

// These numbers go to Args and, where a call can fail, into the error report, so a handler must
// use the same one for both.
enum {
    WAIT_DIPLOMATIC_ANSWER = 108,
    AUTO_SAVE_GAME = 109,
    UNLOCK_WORLD = 122,
    SET_LOCATION_STATE = 126,
    SET_LOCATION_STATUS = 127,
    SET_LOCATION_DESCRIPTION = 128,
    SET_CURRENT_LOCATION = 129,
    DEFAULT_VICTORY_CHECK = 130,
    ALLOW_AI_SPAWN = 131,
    SET_ACTIVE_PARTIES = 132,
    SET_PARTY_COLOR = 140,
    SET_PARTY_NAME = 141,
    SET_PARTY_BLOOD = 142,
    CHANGE_RELATIONS = 163,
    SET_MAINTENANCE = 164,
    LOCK_MAINTENANCE = 165,
    IS_LOCATION_CURRENT = 180,
    RANDOM_PARTY = 186,
    BLOOD_OF_PARTY = 187,
    MAINTENANCE_OF_PARTY = 188,
    MAINTENANCE_LIMIT = 189,
    PARTY_NAME = 194,
    PARTY_RELATION = 195,
    PARTIES_HOSTILE = 196,
    PARTIES_NEUTRAL = 197,
    PARTIES_FRIENDLY = 198
};

// The events of the diplomatic question.
enum { PLAYER_INTERACTED = 13, DEACTIVATE_UI_ELEMENT = 32, DIPLOMACY_ANSWER_BUTTONS = 49 };
// The first two are compared with the interaction code that pollAnswer reads; the third is the
// value sent to take the buttons away again.
enum { ANSWER_YES = 4, ANSWER_NO = 5, DIPLOMACY_BUTTONS_ELEMENT = 6 };
// The state that waitDiplomaticAnswer keeps in its locals between calls.
enum { WAITING = 0, SAID_YES = 1, SAID_NO = 2 };

// Null when there is no match, so callers test the result before using it.
GameState* match() {
    return GameState::current();
}

// The text is passed as an argument and not as the format, so percent signs in a script's name are
// printed as they are. Without a framework or log the line is dropped.
void log(const char* format, const char* text) {
    if (Framework::framework && Framework::framework->log)
        Framework::framework->log->append(format, text);
}

// ---- party records ----

// Runs set on the party of parameter 0 when it takes part, else reports
// error 4; then ends as every instant does.
template <class Set> void setOnParty(Action* a, int id, void* params, Set set) {
    // Parameter 0 is used up here for the party, so the setters passed in read their values from
    // parameter 1 on. They run only with a valid party and need no test of their own.
    const Args args(id, params);
    if (Player* p = scriptargs::partyOrError(a, id, args.integer(0)))
        set(*p, args);
    steps::closing(a);
}

void setPartyColor(Action* a, void*, void* params) {
    setOnParty(a, SET_PARTY_COLOR, params, [](Player& p, const Args& args) { p.color = args.integer(1); });
}

// A longer name is cut to what the record holds.
void setPartyName(Action* a, void*, void* params) {
    setOnParty(a, SET_PARTY_NAME, params, [](Player& p, const Args& args) {
        // The precision limits how much of the source is read as well as what is written. A field
        // of 32 bytes, for example, would take 31 characters and the closing zero.
        std::snprintf(p.name, sizeof p.name, "%.*s", int(sizeof p.name) - 1,
                      reinterpret_cast<const char*>(args.at(1)));
    });
}

void setPartyBloodReserves(Action* a, void*, void* params) {
    setOnParty(a, SET_PARTY_BLOOD, params, [](Player& p, const Args& args) {
        // Clamped as an integer and then stored as a float, the type of the record's field.
        p.bloodAmount = float(Player::clampBlood(args.integer(1)));
    });
}

void setMaintenance(Action* a, void*, void* params) {
    setOnParty(a, SET_MAINTENANCE, params, [](Player& p, const Args& args) {
        // This and lockMaintenance write the same limit and differ only in the lock flag, so a
        // SetMaintenance that follows a LockMaintenance also lifts the lock.
        p.startMaintenanceLimit = Player::clampMaintenance(args.integer(1));
        p.isMaintenanceLocked = false;
    });
}

void lockMaintenance(Action* a, void*, void* params) {
    setOnParty(a, LOCK_MAINTENANCE, params, [](Player& p, const Args& args) {
        p.startMaintenanceLimit = Player::clampMaintenance(args.integer(1));
        p.isMaintenanceLocked = true;
    });
}

void changePartyRelations(Action* a, void*, void* params) {
    // Two parties have to be valid here, so setOnParty does not fit. The second one's record is
    // not used, only checked: the changer is given its index. If the first is invalid, the second
    // is not looked at and one error is reported.
    const Args args(CHANGE_RELATIONS, params);
    if (Player* changer = scriptargs::partyOrError(a, CHANGE_RELATIONS, args.integer(0)))
        if (scriptargs::partyOrError(a, CHANGE_RELATIONS, args.integer(1)))
            changer->changeRelationTo(args.integer(1), Player::Attitude(args.integer(2)), false,
                                      Player::CAUSE_SCRIPT);
    steps::closing(a);
}

// An integer reading of a party; 0 with error 4 for an invalid party.
template <class Read> void readParty(Action* a, int id, void* r, void* params, Read read) {
    // The result is written in either case, so a script reads 0 and not an old value after an
    // error.
    Player* p = scriptargs::partyOrError(a, id, Args(id, params).integer(0));
    steps::put<int32_t>(r, p ? read(*p) : 0);
}

void bloodReservesOfParty(Action* a, void* r, void* params) {
    // Blood is held as a float, so it goes through steps::truncate to fit the integer result of
    // readParty.
    readParty(a, BLOOD_OF_PARTY, r, params, [](const Player& p) { return steps::truncate(p.bloodAmount); });
}

void currentMaintenanceOfParty(Action* a, void* r, void* params) {
    readParty(a, MAINTENANCE_OF_PARTY, r, params, [](const Player& p) { return p.maintenance; });
}

void maintenanceLimitOfParty(Action* a, void* r, void* params) {
    // This reads maintenanceLimit, while SetMaintenance and LockMaintenance write
    // startMaintenanceLimit. They are separate fields, so a value just set need not show up here.
    readParty(a, MAINTENANCE_LIMIT, r, params, [](const Player& p) { return p.maintenanceLimit; });
}

void partyName(Action* a, void* r, void* params) {
    Player* p = scriptargs::partyOrError(a, PARTY_NAME, Args(PARTY_NAME, params).integer(0));
    // sizeof does not evaluate its operand, so p may be null in that argument; the name is then
    // empty. The precision keeps the read inside the record's field even if the name fills it
    // without a closing zero.
    std::snprintf(static_cast<char*>(r), TString::VALUE_SIZE, "%.*s", int(sizeof p->name), p ? p->name : "");
}

// The relation of the first party toward the second; -1, with error 4, when
// either does not take part.
int32_t relation(Action* a, int id, void* params) {
    // The second party is validated before it serves as an index into the attitude table. The -1
    // is the mark by which both callers recognise a failure.
    const Args args(id, params);
    Player* from = scriptargs::partyOrError(a, id, args.integer(0));
    if (!from || !scriptargs::partyOrError(a, id, args.integer(1)))
        return -1;
    return from->attitude[args.integer(1)];
}

void partyRelation(Action* a, void* r, void* params) {
    // After an error r is left untouched; the result is written only for a real attitude.
    const int32_t v = relation(a, PARTY_RELATION, params);
    if (v >= 0)
        steps::put<int32_t>(r, v);
}

// The relation has a direction. For parties 1 and 2 it is the entry for 2 in the record of party
// 1; asking with the two swapped reads the other record and may give a different answer.
template <int Id, int Attitude> void partiesAre(Action* a, void* r, void* params) {
    const int32_t v = relation(a, Id, params);
    if (v >= 0)
        scriptargs::putBool(r, v == Attitude);
}

void singlePlayer(Action*, void* r, void*) {
    GameState* s = match();
    steps::put<int32_t>(r, s ? s->firstHumanParty : -1);
}

// One draw among the parties that take part; with none there is nothing to
// draw from: -1 and error 4, and the generator is left alone.
void randomParty(Action* a, void* r, void*) {
    // The parties taking part are packed to the front of an array, so that one draw over count
    // hits a valid one. If parties 1, 4 and 6 take part, the array holds 1, 4, 6, count is 3, and
    // a drawn index of 2 gives party 6. Without a match the loop does not run and count stays 0.
    GameState* s = match();
    int32_t parties[GameState::MAX_PARTIES];
    int32_t count = 0;
    for (int i = 0; s && i < GameState::MAX_PARTIES; ++i)
        if (s->takesPart(i))
            parties[count++] = i;
    Random* random = Framework::framework ? Framework::framework->random : nullptr;
    // A missing generator ends the same way as having no parties, with the same error and -1.
    if (count == 0 || !random) {
        a->reportError(RANDOM_PARTY, Func::NONEXISTANT_PARTY);
        steps::put<int32_t>(r, -1);
        return;
    }
    steps::put<int32_t>(r, parties[random->genLong(count)]);
}

// ---- map locations ----

MapLocation* location(int32_t id) {
    // The id is not an index: findLocationById turns it into a position in mapLocations, and a
    // negative position becomes null.
    GameState* s = match();
    const int at = s ? s->findLocationById(id) : -1;
    return at >= 0 ? s->mapLocations[std::size_t(at)] : nullptr;
}

// An unknown location and a text that setDescription refuses are reported as the same error, under
// the id of the calling function.
void describe(Action* a, int id, MapLocation* l, int32_t text) {
    if (!l || !l->setDescription(text))
        a->reportError(id, Func::BAD_LOCATION_DESCRIPTION);
}

void setMapLocationState(Action* a, void*, void* params) {
    const Args args(SET_LOCATION_STATE, params);
    {
        // The status is written before the description is tried, so a refused text reports an
        // error but leaves the new status in place.
        MapLocation* l = location(args.integer(0));
        if (l)
            l->status = args.integer(1);
        describe(a, SET_LOCATION_STATE, l, args.integer(2));
    }
    steps::closing(a);
}

void setMapLocationStatus(Action* a, void*, void* params) {
    const Args args(SET_LOCATION_STATUS, params);
    // An unknown location is passed over without an error here, whereas the two functions that set
    // a description report it.
    if (MapLocation* l = location(args.integer(0)))
        l->status = args.integer(1);
    steps::closing(a);
}

void setMapLocationDescription(Action* a, void*, void* params) {
    const Args args(SET_LOCATION_DESCRIPTION, params);
    describe(a, SET_LOCATION_DESCRIPTION, location(args.integer(0)), args.integer(1));
    steps::closing(a);
}

void setCurrentMapLocation(Action* a, void*, void* params) {
    const Args args(SET_CURRENT_LOCATION, params);
    if (GameState* s = match(); s) {
        // The old location must be saved before it is overwritten. From 3, setting 5 gives
        // previous 3 and current 5; setting 5 once more makes both 5, and the 3 is lost.
        s->previousLocation = s->currentLocation;
        s->currentLocation = args.integer(0);
    }
    steps::closing(a);
}

void isMapLocationCurrent(Action*, void* r, void* params) {
    GameState* s = match();
    // Without a match the answer is false, whatever id is asked for.
    scriptargs::putBool(r, s && s->currentLocation == Args(IS_LOCATION_CURRENT, params).integer(0));
}

void currentMapLocation(Action*, void* r, void*) {
    GameState* s = match();
    steps::put<int32_t>(r, s ? s->currentLocation : -1);
}

void previousMapLocation(Action*, void* r, void*) {
    GameState* s = match();
    steps::put<int32_t>(r, s ? s->previousLocation : -1);
}

// ---- the match ----

template <int Id, bool GameState::*Flag> void setFlag(Action* a, void*, void* params) {
    // The field is a template argument, so one body serves several flags of the match state.
    // Without a match nothing is set, but the action still closes.
    if (GameState* s = match(); s)
        s->*Flag = Args(Id, params).flag(0);
    steps::closing(a);
}

void setActiveParties(Action* a, void*, void* params) {
    if (GameState* s = match(); s) {
        // The spawn flag cleared below is the one AllowIntialAISpawn writes, so a later call of
        // that function can turn it on again. The order of the two calls in a mission matters.
        s->setActiveParties(Args(SET_ACTIVE_PARTIES, params).list(0));
        // the match state spawns no computer players of its own later
        s->allowInitialAISpawn = false;
    }
    steps::closing(a);
}

void skipping(Action*, void* r, void*) {
    GameState* s = match();
    scriptargs::putBool(r, s && s->skipping);
}

void currentObjective(Action*, void* r, void*) {
    GameState* s = match();
    // The text goes through "%s" and is limited to the size of a script string; without a match it
    // is empty.
    TextCut::format(static_cast<char*>(r), TString::VALUE_SIZE, "%s", s ? s->objectiveText : "");
}

// "auto save game as %": the first call after a saved game was loaded saves
// nothing (the mission asks again for the save it was loaded from). The
// name becomes part of a folder name, so a name that would leave the save
// folder saves nothing.
void autoSaveGame(Action* a, void*, void* params) {
    GameState* s = match();
    GameFlow* flow = Framework::framework ? Framework::framework->gameFlow : nullptr;
    // The flag is used up by the first call, so the next one saves normally.
    if (s && s->loadedFromSave) {
        s->loadedFromSave = false;
    } else if (flow) {
        char name[TString::VALUE_SIZE];
        // The whole fixed-size value is copied and its last byte forced to zero, so the formatting
        // below finds an end even if the value has none.
        std::memcpy(name, Args(AUTO_SAVE_GAME, params).at(0), sizeof name);
        name[sizeof name - 1] = 0;
        // The prefix has 9 characters. The longest name has VALUE_SIZE - 1, which with the closing
        // zero makes VALUE_SIZE + 9, so the 16 extra bytes are enough and the name is not cut.
        char save[sizeof name + 16];
        // The prefixed name is built first, but the check below looks at the bare name. An empty
        // name is refused too, although the prefix alone would make a name.
        std::snprintf(save, sizeof save, "autosave_%s", name);
        // Taken at the end of this tick, and announced once written.
        if (name[0] && GameFlow::isSafeName(name))
            flow->queueSave(save);
        else
            log("autosave refused: the name \"%s\" is no plain save name\n", name);
    }
    steps::closing(a);
}

void unlockWorld(Action* a, void*, void* params) {
    // The handler is also called when the action is stopped; leaving here keeps that call from
    // unlocking the world again.
    if (a->shuttingDown)
        return;
    // The hook is optional. Without one the action still finishes, so the script goes on.
    if (matchHooks().unlockWorld)
        matchHooks().unlockWorld(reinterpret_cast<const char*>(Args(UNLOCK_WORLD, params).at(0)));
    steps::finish(a);
    steps::closing(a);
}

// ---- the diplomatic answer ----

void postLocal(int event, int32_t party, int32_t value) {
    // Without a messenger the event is dropped silently. The party comes first in the data, then
    // the value.
    if (Messenger* m = steps::messenger()) {
        const int32_t data[2] = {party, value};
        m->generateEvent(event, data, false);
    }
}

int32_t firstHuman() {
    GameState* s = match();
    return s ? s->firstHumanParty : -1;
}

// The answer of this tick's first interaction, if it was one.
int32_t pollAnswer() {
    // Only the first interaction of the tick is looked at. A missing messenger, no event, or an
    // interaction that is neither answer all count as still waiting.
    Messenger* m = steps::messenger();
    if (!m || m->pollEvent(PLAYER_INTERACTED) <= 0 || m->getEventCollection().getSize() <= 0)
        return WAITING;
    const int32_t interaction = m->getEventCollection()[0]->parameters[1].getInt();
    if (interaction != ANSWER_YES && interaction != ANSWER_NO)
        return WAITING;
    // The buttons are taken away as soon as an answer is recognised; any other interaction leaves
    // them up.
    postLocal(DEACTIVATE_UI_ELEMENT, firstHuman(), DIPLOMACY_BUTTONS_ELEMENT);
    return interaction == ANSWER_YES ? SAID_YES : SAID_NO;
}

void waitDiplomaticAnswer(Action* a, void*, void* params) {
    Messenger* m = steps::messenger();
    // A stop can come before any answer, so the listener and the buttons are cleaned up here. This
    // stands ahead of the test for locals because the cleanup does not need them.
    if (a->shuttingDown) {
        if (m)
            m->unregisterListener(PLAYER_INTERACTED);
        postLocal(DEACTIVATE_UI_ELEMENT, firstHuman(), DIPLOMACY_BUTTONS_ELEMENT);
        return;
    }
    if (!a->locals)
        return;
    // On the starting call this value is not used: the start writes the state afresh before it
    // returns.
    int32_t state = steps::get<int32_t>(a->locals, 0);
    if (a->starting) {
        postLocal(DIPLOMACY_ANSWER_BUTTONS, firstHuman(), Args(WAIT_DIPLOMATIC_ANSWER, params).integer(0));
        if (GameState* s = match())
            s->skipping = false;
        // The listener is registered before the first poll. An answer found in that poll is only
        // stored; with SAID_YES in the locals, the next call skips polling and goes straight on to
        // the successor.
        if (m)
            m->registerListener(PLAYER_INTERACTED);
        steps::put<int32_t>(a->locals, pollAnswer());
        // the second successor waits for the "no"
        return;
    }
    // An answer stored by an earlier call is kept and not polled for again; only an open question
    // looks at the events of this tick.
    if (state == WAITING) {
        state = pollAnswer();
        steps::put<int32_t>(a->locals, state);
        if (state == WAITING)
            return;
    }
    if (m)
        m->unregisterListener(PLAYER_INTERACTED);
    // The action ends itself here and does not use steps::finish, because the answer decides which
    // successor starts. WAITING has returned above, so whatever is not SAID_YES is a no and takes
    // nextAction; -1 means that branch has no successor.
    a->sequence->deactivateAction(a->id);
    const int32_t successor = state == SAID_YES ? a->thenAction : a->nextAction;
    if (successor != -1)
        a->sequence->startAction(successor);
}

// The strings are the names the handlers are bound under, so AllowIntialAISpawn must keep its
// spelling for scripts that use it. In the template rows, the id must match the flag or attitude
// beside it.
const steps::Binding BINDINGS[] = {
    {"WaitDiplomaticAnswer", waitDiplomaticAnswer},
    {"AutoSaveGame", autoSaveGame},
    {"UnlockWorld", unlockWorld},
    {"SetMapLocationState", setMapLocationState},
    {"SetMapLocationStatus", setMapLocationStatus},
    {"SetMapLocationDescription", setMapLocationDescription},
    {"SetCurrentMapLocation", setCurrentMapLocation},
    {"DefaultVictoryCheck", setFlag<DEFAULT_VICTORY_CHECK, &GameState::defaultVictoryCheck>},
    {"AllowIntialAISpawn", setFlag<ALLOW_AI_SPAWN, &GameState::allowInitialAISpawn>},
    {"SetActiveParties", setActiveParties},
    {"SetPartyColor", setPartyColor},
    {"SetPartyName", setPartyName},
    {"SetPartyBloodReserves", setPartyBloodReserves},
    {"ChangePartyRelations", changePartyRelations},
    {"SetMaintenance", setMaintenance},
    {"LockMaintenance", lockMaintenance},
    {"IsMapLocationCurrent", isMapLocationCurrent},
    {"CurrentMapLocation", currentMapLocation},
    {"PreviousMapLocation", previousMapLocation},
    {"Skipping", skipping},
    {"CurrentObjective", currentObjective},
    {"SinglePlayer", singlePlayer},
    {"RandomParty", randomParty},
    {"BloodReservesOfParty", bloodReservesOfParty},
    {"CurrentMaintenanceOfParty", currentMaintenanceOfParty},
    {"MaintenanceLimitOfParty", maintenanceLimitOfParty},
    {"PartyName", partyName},
    {"PartyRelation", partyRelation},
    {"PartiesHostile", partiesAre<PARTIES_HOSTILE, Player::HOSTILE>},
    {"PartiesNeutral", partiesAre<PARTIES_NEUTRAL, Player::NEUTRAL>},
    {"PartiesFriendly", partiesAre<PARTIES_FRIENDLY, Player::FRIENDLY>},
};

} // namespace

// The handlers and their table are local to this source file, so this function is what makes them
// reachable from outside it.
void registerMatchStateFunctions() {
    for (const steps::Binding& b : BINDINGS)
        bindGameFunction(b.name, b.handler);
}
