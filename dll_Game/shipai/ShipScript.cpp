/*
 * Builds a ship's behaviour and switches its actions on and off. A constant table ties each action
 * id to its categories and handler, and a per-ship array under the same ids holds the run state.
 * Switching on only sets flags, while stopping calls the handler at once so that it can clean up.
 * Construction sets defaults first, then reads a saved block over them; the ship, its docking tags
 * and the flight model are attached only afterwards, in create. Sound prototypes are shared by all
 * ships.
 */
#include "shipai/ShipScript.h"

#include "framework/Framework.h"
#include "sound/SoundManager.h"
#include "graphics/physics/SimClock.h"
#include "core/Ship.h"
#include "world/Entity.h"
#include "world/Messenger.h"
#include "world/SpecificParams.h"

#include <cstring>

namespace {

Messenger* messenger() {
    return Framework::framework ? Framework::framework->messenger : nullptr;
}

// The sound prototypes every ship uses, looked up once for the module.
enum { NUM_SOUNDS = 11 };
const char* const SOUND_NAMES[NUM_SOUNDS] = {
    "ship/harvest",        "ship/mothership_open",   "ship/consume",         "ship/death",
    "ship/birth",          "interface/invalid",      "ship/ship_moving",     "ship/ship_still",
    "ship/blood_transfer", "ship/mothership_moving", "ship/mothership_still"};
// An entry of -1 means not looked up yet, the same answer soundPrototype gives for an index out of
// range.
int soundPrototypes[NUM_SOUNDS] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
bool soundsFetched = false;

void fetchSounds() {
    SoundManager* sounds = Framework::framework ? Framework::framework->soundManager : nullptr;
    if (soundsFetched || !sounds)
        return;
    // Set only once a sound manager exists, so a ship built earlier leaves the lookup to a later
    // one.
    soundsFetched = true;
    for (int i = 0; i < NUM_SOUNDS; ++i)
        soundPrototypes[i] = sounds->getPrototype(SOUND_NAMES[i], i == 5 ? 32 : 16);
}

} // namespace

int ShipScript::soundPrototype(int which) {
    return which >= 0 && which < NUM_SOUNDS ? soundPrototypes[which] : -1;
}

// The adjacent literals join, so "docking" is stored as "docking " and a comparison by name has to
// include the blank.
#define ACTION(name, cats, handler)                                                                          \
    { name " ", cats, &ShipScript::handler }
// The action id is the index, so the rows must keep the order of ActionId: row 21 is guardPoint,
// the number GUARD_POINT stands for. A row put in the wrong place would run another action's
// handler.
const ShipScript::ActionInfo ShipScript::actionTable[NUM_ACTIONS] = {
    ACTION("maintenance", CAT_LIFE, maintenance),
    ACTION("lifeSupport", CAT_LIFE, lifeSupport),
    ACTION("docking", CAT_MOVEMENT, docking),
    ACTION("launching", CAT_MOVEMENT, launching),
    ACTION("following", CAT_MOVEMENT, following),
    ACTION("halting", CAT_HALTING, halting),
    ACTION("moving", CAT_MOVEMENT, moving),
    ACTION("moveTo", CAT_MOVEMENT, moveTo),
    ACTION("moveToEntity", CAT_MOVEMENT, moveToEntity),
    ACTION("chase", CAT_MOVEMENT, chase),
    ACTION("berserk", CAT_BERSERK, berserk),
    ACTION("fireAtWill", CAT_COMBAT, fireAtWill),
    ACTION("explicitAttack", CAT_COMBAT, explicitAttack),
    ACTION("attack", CAT_COMBAT, attack),
    ACTION("attackMove", CAT_COMBAT, attackMove),
    ACTION("fireSpecialNow", CAT_COMBAT, fireSpecialNow),
    ACTION("fireSpecialEntity", CAT_COMBAT, fireSpecialEntity),
    ACTION("fireSpecialPoint", CAT_COMBAT, fireSpecialPoint),
    ACTION("holdPosition", CAT_COMBAT, holdPosition),
    ACTION("fireSecondary", CAT_COMBAT, fireSecondary),
    ACTION("guardEntity", CAT_COMBAT, guardEntity),
    ACTION("guardPoint", CAT_COMBAT, guardPointAction),
    ACTION("guardAttack", CAT_COMBAT, guardAttack),
    ACTION("harvest", CAT_RESOURCES, harvest),
    ACTION("consume", CAT_RESOURCES, consume),
    ACTION("invade", CAT_INVASION, invade),
    ACTION("dead", CAT_LIFE, dead),
    ACTION("embryo", CAT_LIFE, embryo),
    ACTION("creating", CAT_LIFE, creating),
    ACTION("turningOnly", CAT_MOVEMENT, turningOnly),
    ACTION("stop", CAT_MOVEMENT, stop),
    ACTION("preparingBloodTransfer", CAT_RESOURCES, preparingBloodTransfer),
    ACTION("receivingBlood", CAT_RESOURCES, receivingBlood),
    ACTION("givingBlood", CAT_RESOURCES, givingBlood),
    ACTION("launch", CAT_MOVEMENT, launch),
    ACTION("store", CAT_RESOURCES, store),
    ACTION("heal", CAT_HEALING, heal),
    ACTION("technoHeal", CAT_HEALING, technoHeal),
    ACTION("iceHeal", CAT_HEALING, iceHeal),
    ACTION("zombi", CAT_LIFE, zombi),
    ACTION("decomposing", CAT_LIFE, decomposing),
    ACTION("flightControl", CAT_FLIGHT, flightControl),
    ACTION("upgrading", CAT_FLIGHT, upgrading),
    ACTION("collectEnergy", CAT_RESOURCES, collectEnergy),
    ACTION("produceShipFromTarget", CAT_PRODUCTION, produceShipFromTarget),
    ACTION("playDead", CAT_INVASION, playDeadAction),
    ACTION("growLab", CAT_INVASION, growLab),
    ACTION("jumpToGate", CAT_MOVEMENT, jumpToGate),
    ACTION("jumpFromGate", CAT_MOVEMENT, jumpFromGate),
    ACTION("movingExclusive", CAT_MOVEMENT, movingExclusive),
    ACTION("stopExclusive", CAT_MOVEMENT, stopExclusive),
    ACTION("dockedInsideJumpGate", CAT_MOVEMENT, dockedInsideJumpGate),
    ACTION("formationMoving", CAT_MOVEMENT, formationMoving),
};
#undef ACTION

const char* ShipScript::defaultStanceName = "guardLocation";

ShipScript::OrderEntry::OrderEntry() : issuer(Handle::dummy()), tick(SimClock::tickCount()) {}

// Words 0 to 74 fit the 300 bytes; word 75 would end at 304, so it reads as 0, as does a negative
// one.
int32_t ShipScript::OrderEntry::intArg(int word) const {
    int32_t v = 0;
    if (word >= 0 && (word + 1) * 4 <= ARGUMENT_BYTES)
        std::memcpy(&v, args + word * 4, 4);
    return v;
}

float ShipScript::OrderEntry::floatArg(int word) const {
    float v = 0.0f;
    if (word >= 0 && (word + 1) * 4 <= ARGUMENT_BYTES)
        std::memcpy(&v, args + word * 4, 4);
    return v;
}

// Takes two words, index then id, so word 73 is the last that yields a whole handle.
Handle ShipScript::OrderEntry::handleArg(int word) const {
    return Handle(intArg(word), intArg(word + 1));
}

void* ShipScript::create(void* aiScriptParams) {
    AIScriptParams* p = static_cast<AIScriptParams*>(aiScriptParams);
    if (!p || !p->entity)
        return nullptr;
    ShipScript* script = new ShipScript(p->entity, p->stateFile);
    // A ship made fresh gets its kind here; a loaded one reads it after.
    if (!p->stateFile && !p->entity->getSpecific() && p->params)
        p->entity->setSpecific("Ship", p->params);
    script->ship = Ship::of(p->entity);
    // Needs the ship set just before, since the search walks the ship's own table and finds
    // nothing without it.
    script->findDockTags();
    script->flightModel = p->entity->getPhysicsScript();
    // Cast to the base before it becomes void*, because the pointer may only be cast back to the
    // type it left as; clone relies on this.
    return static_cast<AIScript*>(script);
}

// The kinds bit, set in the constructor, stands in for a runtime type check before the downcast.
// No entity, no script or a script of another kind gives null.
ShipScript* ShipScript::of(Entity* e) {
    AIScript* s = e ? e->getAIScript() : nullptr;
    return s && (s->kinds & KIND) ? static_cast<ShipScript*>(s) : nullptr;
}

Group& ShipScript::globalGroup() {
    static Group group;
    return group;
}

// The result doubles as the action id that resumeStance switches on, with -1 for none. Names match
// by exact case.
int ShipScript::stanceOfName(const char* name) {
    if (!name)
        return HOLD_POSITION;
    if (std::strcmp(name, "guardLocation") == 0)
        return GUARD_POINT;
    if (std::strcmp(name, "fireAtWill") == 0)
        return FIRE_AT_WILL;
    if (std::strcmp(name, "holdFire") == 0)
        return -1;
    return HOLD_POSITION;
}

ShipScript::ShipScript(Entity* owner, File* state) : TRecycled(owner) {
    kinds |= KIND;
    initActions();
    // Must follow initActions, which resets every action to its defaults and would make these two
    // suspendable again.
    actions[FLIGHT_CONTROL].suspendable = false;
    actions[PLAY_DEAD].suspendable = false;
    orders.stance = stanceOfName(defaultStanceName);
    if (state)
        readState(state);
    // Keeps the queue from being empty, with or without a saved block, because front()
    // dereferences its first entry unchecked.
    if (orders.queue.empty())
        orders.queue.push_back(new OrderEntry());
    if (!orders.current)
        orders.current = orders.queue.front();
    fetchSounds();
    if (Messenger* m = messenger())
        m->registerListener(EVENT_UNIT_ACTIVITY);
}

ShipScript::~ShipScript() {
    // The queue owns its entries; current is only a pointer and is not deleted.
    for (OrderEntry* e : orders.queue)
        delete e;
    orders.queue.clear();
    if (Messenger* m = messenger())
        m->unregisterListener(EVENT_UNIT_ACTIVITY);
}

void ShipScript::initActions() {
    for (int i = 0; i < NUM_ACTIONS; ++i) {
        actions[i] = Action();
        actions[i].categories = actionTable[i].categories;
    }
}

void ShipScript::findDockTags() {
    // a loaded ship gets its kind after its behaviour: start looks again
    dock.tagA = dock.tagB = nullptr;
    // The first tag of each kind wins. The results point into the ship's table, so they hold only
    // as long as that table stays in place.
    for (int i = 0; ship && i < ship->numDockingTags; ++i) {
        const int kind = ship->dockingTags[i].kind;
        if (kind == DockingTag::PIPAK_START && !dock.tagA)
            dock.tagA = &ship->dockingTags[i];
        if (kind == DockingTag::PIPAK_END && !dock.tagB)
            dock.tagB = &ship->dockingTags[i];
    }
}

// Goes through create with the new entity alone; this ship's orders and action states are not
// handed over.
AIScript* ShipScript::clone(Entity* newEntity) {
    AIScriptParams p;
    p.entity = newEntity;
    return static_cast<AIScript*>(create(&p));
}

// ---- switching ----

void ShipScript::callHandler(int id) {
    (this->*actionTable[id].handler)(id);
}

// Runs the handler once, immediately, with stopping raised as its signal to clean up. Clearing
// active is left to the caller.
void ShipScript::stopAction(int id) {
    Action& a = actions[id];
    a.stopping = true;
    callHandler(id);
    a.stopping = false;
}

void ShipScript::switchOn(int id, bool sticky) {
    if (id < 0 || id >= NUM_ACTIONS)
        return;
    Action& a = actions[id];
    if (!a.enabled || a.suspendCount > 0)
        return;
    // Switching on a running action restarts it: it cleans up, then starts anew. A sticky one
    // skips the cleanup, and in both cases the sticky argument is ignored.
    if (a.active) {
        if (!a.sticky)
            stopAction(id);
    } else {
        a.sticky = sticky;
        a.active = true;
    }
    // A stop of every action leaves it stopping until it is switched on.
    a.stopping = false;
    a.starting = true;
}

// True means the action is now off, even if it was not running; false means it is disabled, or
// sticky without force.
bool ShipScript::switchOff(int id, bool force) {
    if (id < 0 || id >= NUM_ACTIONS)
        return false;
    Action& a = actions[id];
    if (!a.enabled || (a.sticky && !force))
        return false;
    // Cleared before the cleanup call, so the handler does not see a pending start while it is
    // stopping.
    a.starting = false;
    a.sticky = false;
    if (a.active)
        stopAction(id);
    // An inactive action can still carry this flag from a full stop, so it is cleared here too.
    a.stopping = false;
    a.active = false;
    return true;
}

// Mode 0 stops the running actions but spares sticky ones; any other mode stops those as well.
void ShipScript::stopActions(int mode) {
    flight.avoidTurn = 0;
    if (mode == 0) {
        for (int id = 0; id < NUM_ACTIONS; ++id) {
            Action& a = actions[id];
            if (a.active && !a.sticky) {
                stopAction(id);
                a.active = false;
            }
        }
        return;
    }
    // Every action stays stopping until it is next switched on.
    for (Action& a : actions)
        a.stopping = true;
    // All flags are already up, so a handler that looks at another action finds it stopping too,
    // and active is cleared only after the last handler has run.
    for (int id = 0; id < NUM_ACTIONS; ++id)
        if (actions[id].active)
            callHandler(id);
    for (Action& a : actions)
        a.active = false;
}

// If the old action is disabled or sticky, the new one is not started either. An old action that
// is merely inactive does not prevent the change.
void ShipScript::switchOver(int id, int newId) {
    if (id < 0 || id >= NUM_ACTIONS)
        return;
    if (!actions[id].enabled || actions[id].sticky)
        return;
    switchOff(id, false);
    switchOn(newId, false);
}

// An action can be active yet not running, while it is suspended or blocked.
bool ShipScript::isActionRunning(int id) const {
    if (id < 0 || id >= NUM_ACTIONS)
        return false;
    const Action& a = actions[id];
    return a.active && a.enabled && a.suspendCount == 0 && !a.blocked;
}

// A stance that is already active is restarted by this, through switchOn.
void ShipScript::resumeStance() {
    if (orders.stance != -1)
        switchOn(orders.stance, false);
}

// ---- the rest of the ship's life ----

float ShipScript::deathThreshold(const Ship& ship) {
    // With 200 base hit points the threshold is 100.
    return 0.5f * ship.baseHitPoints;
}
