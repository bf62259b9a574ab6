// What mission scripts do to ships and entities: hand them to a party, kill,
// explode and damage them, switch their flags, add and remove effects, and
// make sentinels. Deaths, damage and immunity go to the ship's behaviour as
// local messages for the next tick, as every rule of the match does.
#include "scriptlib/GameClasses.h"
#include "scriptlib/ScriptArgs.h"

#include "core/EffectDefinition.h"
#include "core/EffectDefinitionTable.h"
#include "core/EffectId.h"
#include "graphics/particles/CarriedParams.h"
#include "script/Action.h"
#include "script/Func.h"
#include "script/Sequence.h"
#include "script/VCollection.h"
#include "script/builtins/BuiltinSteps.h"
#include "script/builtins/GroupConversion.h"
#include "core/Attribute.h"
#include "core/DNA.h"
#include "core/Gene.h"
#include "core/OrderValue.h"
#include "core/Ship.h"
#include "world/Entity.h"
#include "world/EntityParams.h"
#include "world/EntityType.h"
#include "world/Group.h"
#include "world/Message.h"
#include "world/Messenger.h"
#include "world/SpecificParams.h"
#include "world/World.h"

#include <cstdint>
#include <cstring>

using scriptargs::Args;

namespace {

// Carries out the script calls that change ships and entities. Each handler wraps the call's block
// in an Args built with its engine id; that id locates the parameters and labels reported errors,
// so a handler must use its own. Ownership, flags and effects are changed directly on the entity
// or ship, while deaths, damage and immunity are packed into message words and passed to the
// Messenger. Handlers without a result end in steps::closing, even after an error; the two that
// return something write it through r instead. The table at the end ties script names to handlers.
enum {
    MARK_AS_DIPLOMAT = 143,
    SET_OWNER_OF_ENTITY = 144,
    SET_OWNER_OF_GROUP = 145,
    KILL_SHIP = 146,
    KILL_SHIPS = 147,
    EXPLODE_SHIP = 148,
    EXPLODE_SHIPS = 149,
    DEAL_DAMAGE = 151,
    REMOVE_EFFECT = 160,
    REMOVE_EFFECTS_FROM_ENTITY = 161,
    SHUT_DOWN_EFFECTS = 162,
    AVOIDANCE = 166,
    INVULNERABILITY = 167,
    INVADABILITY = 168,
    HARVEST_IN_CYCLES = 169,
    PRESERVE_WRECKAGE = 170,
    SAFETY = 171,
    ADD_EFFECT = 179,
    CREATE_SENTINEL = 240,
    IGNORE_DAMAGE = 242,
    STOP_ALL_IGNORE_DAMAGE = 244
};

// Each message type goes with one layout of the words: dieWords fills MSG_DIE, dealDamage
// MSG_TAKE_DAMAGE and invulnerability MSG_ORDER.
enum { MSG_DIE = 1, MSG_ORDER = 3, MSG_TAKE_DAMAGE = 6 };
enum { GRANT_IMMUNITY = 48, REVOKE_IMMUNITY = 49 };
enum { SHIP_TYPE = 1, SENTINEL_CATEGORY = 64 };

using Words = Message::Parameter[Message::NUM_PARAMETERS];

// Takes up two words, index first and id second, so the caller needs both free: a call with &w[3]
// fills words 3 and 4.
void putHandleWords(Message::Parameter* w, const Handle& h) {
    w[0].setInt(h.getIndex());
    w[1].setInt(h.getId());
}

// Falls back to an empty handle when the action has no sequence or the sequence no entity, so
// callers can pass the result on unchecked.
Handle sequenceHandle(const Action* a) {
    Entity* e = a->sequence ? a->sequence->getEntity() : nullptr;
    return e ? e->getHandle() : Handle();
}

// ---- ownership ----

void setOwnerOfEntity(Action* a, void*, void* params) {
    const Args args(SET_OWNER_OF_ENTITY, params);
    // The party is checked before the entity, so when both are bad only the party error is
    // reported. A party that exists in the table but does not take part is refused too.
    if (scriptargs::partyOrError(a, SET_OWNER_OF_ENTITY, args.integer(1))) {
        if (Entity* e = args.entity(0))
            e->setPlayer(args.integer(1));
        else
            a->reportError(SET_OWNER_OF_ENTITY, Func::NONEXISTANT_ENTITY);
    }
    // Stands outside the checks so that the call is closed after an error as well.
    steps::closing(a);
}

void setOwnerOfGroup(Action* a, void*, void* params) {
    const Args args(SET_OWNER_OF_GROUP, params);
    if (scriptargs::partyOrError(a, SET_OWNER_OF_GROUP, args.integer(1))) {
        const VCollection* c = args.list(0);
        // Elements whose entity no longer exists are passed over without an error; an empty
        // collection changes nothing.
        for (int i = 0; i < c->getSize(); ++i)
            if (Entity* e = steps::entityAt(c->element(i)))
                e->setPlayer(args.integer(1));
    }
    steps::closing(a);
}

// ---- deaths and damage ----

void dieWords(Words& w, bool wreck, float damage, float radius) {
    // Word 0 is the wreck flag, 1 the damage, 2 the radius, 3 and 4 an empty handle. KillShip
    // gives 1, 0.0, 0.0; ExplodeShip with 50 and 200 gives 0, 50.0, 200.0.
    w[0].setInt(wreck ? 1 : 0);
    w[1].setFloat(damage);
    w[2].setFloat(radius);
    putHandleWords(&w[3], Handle());
}

// Sends with an empty sender handle. With no messenger the message is dropped silently.
void sendTo(const Handle& to, int type, const Words& w) {
    if (Messenger* m = steps::messenger())
        m->send(Handle(), to, type, 1, w, -1);
}

// One message to the whole group; the messenger hands it to every member.
void sendToGroup(const VCollection* c, int type, const Words& w) {
    // The script collection has to become a Group first, as that is what this form of send takes.
    // All members then get the same words.
    Group group;
    convertEntityCollectionToGroup(&group, c);
    if (Messenger* m = steps::messenger())
        m->send(Handle(), &group, type, 1, w, -1);
}

// Shared by KillShip and ExplodeShip, with wreck telling them apart. Parameters 1 and 2 are read
// only when wreck is false, because the conditional evaluates just the chosen side; KillShip's
// layout is never asked for them.
void die(Action* a, int id, void* params, bool wreck) {
    const Args args(id, params);
    {
        if (Entity* e = args.entity(0)) {
            Words w = {};
            dieWords(w, wreck, wreck ? 0.0f : args.real(1), wreck ? 0.0f : args.real(2));
            sendTo(e->getHandle(), MSG_DIE, w);
        } else {
            // Reported under the id handed in, so the error names the script function that was
            // really called.
            a->reportError(id, Func::NONEXISTANT_ENTITY);
        }
    }
    steps::closing(a);
}

void killShip(Action* a, void*, void* params) {
    die(a, KILL_SHIP, params, true);
}

void explodeShip(Action* a, void*, void* params) {
    die(a, EXPLODE_SHIP, params, false);
}

// The collection form of die. Damage and radius are read once and shared by the whole group, and
// no error is reported for members that are gone.
void dieAll(Action* a, int id, void* params, bool wreck) {
    const Args args(id, params);
    {
        Words w = {};
        dieWords(w, wreck, wreck ? 0.0f : args.real(1), wreck ? 0.0f : args.real(2));
        sendToGroup(args.list(0), MSG_DIE, w);
    }
    steps::closing(a);
}

void killShips(Action* a, void*, void* params) {
    dieAll(a, KILL_SHIPS, params, true);
}

void explodeShips(Action* a, void*, void* params) {
    dieAll(a, EXPLODE_SHIPS, params, false);
}

void dealDamage(Action* a, void*, void* params) {
    const Args args(DEAL_DAMAGE, params);
    {
        Words w = {};
        // The amount is parameter 0 and the collection parameter 1, the reverse of the other
        // collection functions here.
        w[0].setFloat(args.real(0));
        w[1].setInt(1);
        w[2].setInt(1);
        putHandleWords(&w[3], Handle());
        sendToGroup(args.list(1), MSG_TAKE_DAMAGE, w);
    }
    steps::closing(a);
}

// ---- ship flags ----

// Runs set on the ship of every existing entity of type 1 in the collection
// of parameter 0; other entities are left alone.
template <class Set> void onShips(Action* a, int id, void* params, Set set) {
    // One Args serves the whole loop, so each ship gets the same setting. Parameter 0 is taken by
    // the collection, which is why the setters read from parameter 1 on.
    const Args args(id, params);
    {
        const VCollection* c = args.list(0);
        for (int i = 0; i < c->getSize(); ++i) {
            Entity* e = steps::entityAt(c->element(i));
            // The type must equal SHIP_TYPE exactly, and Ship::of may still give null, hence the
            // separate test before set runs.
            Ship* s = e && e->getType() == SHIP_TYPE ? Ship::of(e) : nullptr;
            if (s)
                set(*e, *s, args);
        }
    }
    steps::closing(a);
}

// The flag is written straight into the ship, so it holds from this call on without waiting for a
// message.
void avoidance(Action* a, void*, void* params) {
    onShips(a, AVOIDANCE, params,
            [](Entity&, Ship& s, const Args& args) { s.steering.obstacleAvoidance = args.flag(1); });
}

void invadability(Action* a, void*, void* params) {
    onShips(a, INVADABILITY, params,
            [](Entity&, Ship& s, const Args& args) { s.invasion.invadable = args.flag(1); });
}

void harvestInCycles(Action* a, void*, void* params) {
    onShips(a, HARVEST_IN_CYCLES, params,
            [](Entity&, Ship& s, const Args& args) { s.mission.harvestInCycles = args.flag(1); });
}

void preserveWreckage(Action* a, void*, void* params) {
    onShips(a, PRESERVE_WRECKAGE, params,
            [](Entity&, Ship& s, const Args& args) { s.wreckageStays = args.flag(1); });
}

// Only ships are diplomats: any other entity is skipped as the other flags
// skip it.
void markAsDiplomat(Action* a, void*, void* params) {
    onShips(a, MARK_AS_DIPLOMAT, params,
            [](Entity&, Ship& s, const Args& args) { s.mission.diplomat = args.flag(1); });
}

void safety(Action* a, void*, void* params) {
    onShips(a, SAFETY, params, [](Entity&, Ship& s, const Args& args) {
        // Parameter 2 picks the first argument, 0.0 when true and -1.0 when false; parameter 1 is
        // passed along in both cases.
        s.setSafety(args.flag(2) ? 0.0f : -1.0f, false, args.integer(1), false);
    });
}

// The ship's behaviour grants or revokes the immunity: an order nobody waits
// for, from the script's own entity.
void invulnerability(Action* a, void*, void* params) {
    // Worked out once, before the loop. The lambda may hold it by reference because onShips runs
    // it before returning.
    const Handle sender = sequenceHandle(a);
    onShips(a, INVULNERABILITY, params, [&sender](Entity& e, Ship&, const Args& args) {
        Words w = {};
        w[0].setInt(-1);
        OrderValue order;
        order.templateOrder = args.flag(1) ? GRANT_IMMUNITY : REVOKE_IMMUNITY;
        // The order is copied byte for byte from word 1 on, leaving the -1 in word 0 intact.
        // OrderValue must therefore stay trivially copyable and fit in the words after the first.
        std::memcpy(&w[1], &order, sizeof order);
        if (Messenger* m = steps::messenger())
            m->send(sender, e.getHandle(), MSG_ORDER, 1, w, -1);
    });
}

// Accepts a null entity, so callers can pass a looked-up parameter directly and test one pointer.
Ship* shipOfType1(Entity* e) {
    return e && e->getType() == SHIP_TYPE ? Ship::of(e) : nullptr;
}

void ignoreDamageFromParty(Action* a, void*, void* params) {
    const Args args(IGNORE_DAMAGE, params);
    // A missing entity or one that is no ship is passed over without an error. Parameter 1 is the
    // party, and parameter 2 chooses between starting and stopping.
    if (Ship* s = shipOfType1(args.entity(0)); s) {
        if (args.flag(2))
            s->ignoreDamageFromParty(args.integer(1));
        else
            s->stopIgnoreDamageFromParty(args.integer(1));
    }
    steps::closing(a);
}

void stopAllIgnoreDamage(Action* a, void*, void* params) {
    // Needs no party: it ends in one call what IgnoreDamageFromParty set up party by party.
    if (Ship* s = shipOfType1(Args(STOP_ALL_IGNORE_DAMAGE, params).entity(0)); s)
        s->stopAllIgnoreDamage();
    steps::closing(a);
}

// ---- effects ----

void addEffect(Action* a, void* r, void* params) {
    const Args args(ADD_EFFECT, params);
    Entity* target = args.entity(0);
    if (!target) {
        a->reportError(ADD_EFFECT, Func::NONEXISTANT_ENTITY);
        return;
    }
    EffectId* fired = static_cast<EffectId*>(r);
    // Cleared before the definition is looked up, so an unknown effect value returns an empty
    // record set to the script.
    fired->clear();
    EffectDefinitionTable* table = EffectDefinitionTable::instance();
    EffectDefinition* d = table ? table->getDefinitionByValue(args.integer(1)) : nullptr;
    if (!d)
        return;
    float position[3] = {0, 0, 0}, velocity[3] = {0, 0, 0};
    target->getPosition(position, 1);
    target->getVelocity(velocity, 1);
    const Handle source = sequenceHandle(a);
    // The effect counts as the target's party's and sits at the target's position and velocity,
    // but its source is the script's own entity, or an empty handle if there is none.
    CarriedParams context(1.0f, target->getPlayer(), source, position, source, -1, velocity, 0.0f, position,
                          target->getHandle(), -1, velocity, -1);
    // No event ever ends a script's effect, so its records answer every
    // mask: RemoveEffect's stop with any mask ends them.
    for (int i = 0; i < d->used(); ++i) {
        // Entry i of the definition fills record i of the result, so the result must have room for
        // used() records.
        d->entries[i].fire(&context, &fired->entries[i]);
        // Set after fire, which is handed the same record and could otherwise overwrite these two
        // fields.
        fired->entries[i].active = true;
        fired->entries[i].eventMask = -1;
    }
}

void removeEffect(Action* a, void*, void* params) {
    {
        // Parameter 0 is the whole set of records that AddEffect returned, lying in the block
        // itself, not a handle to look up. The loop visits unused records too, since the
        // definition's count is not at hand.
        EffectId* fired = reinterpret_cast<EffectId*>(Args(REMOVE_EFFECT, params).at(0));
        for (FiredWeaponEffect& e : fired->entries)
            e.stop(-1);
    }
    steps::closing(a);
}

// The id and the Entity method are template arguments so that each instance keeps the plain
// handler signature the binding table needs.
template <int Id, void (Entity::*Op)()> void onEffects(Action* a, void*, void* params) {
    {
        if (Entity* e = Args(Id, params).entity(0))
            (e->*Op)();
        else
            a->reportError(Id, Func::NONEXISTANT_ENTITY);
    }
    steps::closing(a);
}

// ---- sentinels ----

// An owner outside the parties' table (or -1 for none) makes no sentinel.
void createSentinel(Action* a, void* r, void* params) {
    const Args args(CREATE_SENTINEL, params);
    const int32_t owner = args.integer(0);
    World* world = steps::world();
    // Written before the checks, so that each early return leaves the script an empty handle.
    scriptargs::putHandle(r, Handle());
    // The accepted range is -1 to MAX_PARTIES - 1: -1 passes as an owner, while -2 and MAX_PARTIES
    // are refused.
    if (owner < -1 || owner >= GameState::MAX_PARTIES) {
        a->reportError(CREATE_SENTINEL, Func::NONEXISTANT_PARTY);
        return;
    }
    if (!world)
        return;
    SentinelParams sentinel;
    // Owned by this function until the delete below, so no return may come between the two.
    sentinel.dna = new DNA(-1);
    sentinel.dna->addGene(new Gene(ATTRIBUTE_ABILITY, Attribute::PERCEPTION, args.integer(1)));
    sentinel.lifetime = args.real(2);
    SpecificParams kind;
    // The world receives pointers to locals: kind points to sentinel, and p to position and still.
    // They must all outlive the createEntity call.
    kind.extra = &sentinel;
    float position[3];
    std::memcpy(position, args.at(3), sizeof position);
    const float still[3] = {0.0f, 0.0f, 0.0f};
    EntityParams p;
    p.type = EntityType::GHOST;
    p.collisionType = 0;
    p.acceptsMessages = true;
    p.aiScriptClass = "GhostScript";
    p.bodyPath = "../data/resources/bodies/default/default";
    p.realm = 0;
    p.player = owner;
    p.position = position;
    p.velocity = still;
    p.rotation = still;
    Entity* made = world->createEntity(&p, &kind);
    // the sentinel's ship took its own copy of the genes
    delete sentinel.dna;
    if (!made)
        return;
    // The category can be set only now, as the ship comes into being with the entity.
    if (Ship* s = Ship::of(made))
        s->category = SENTINEL_CATEGORY;
    scriptargs::putHandle(r, made->getHandle());
}

// A new function needs an id in the enum, a handler that uses it and a row here; the ids
// themselves do not appear in the table.
const steps::Binding BINDINGS[] = {
    {"MarkAsDiplomat", markAsDiplomat},
    {"SetOwnerOfEntity", setOwnerOfEntity},
    {"SetOwnerOfGroup", setOwnerOfGroup},
    {"KillShip", killShip},
    {"KillShips", killShips},
    {"ExplodeShip", explodeShip},
    {"ExplodeShips", explodeShips},
    {"DealDamage", dealDamage},
    {"RemoveEffect", removeEffect},
    {"RemoveEffectsFromEntity", onEffects<REMOVE_EFFECTS_FROM_ENTITY, &Entity::removeAllEffects>},
    {"ShutDownEffectsOfEntity", onEffects<SHUT_DOWN_EFFECTS, &Entity::shutDownAllEffects>},
    {"Avoidance", avoidance},
    {"Invulnerability", invulnerability},
    {"Invadability", invadability},
    {"HarvestInCycles", harvestInCycles},
    {"PreserveWreckage", preserveWreckage},
    {"Safety", safety},
    {"AddEffect", addEffect},
    {"CreateSentinel", createSentinel},
    {"IgnoreDamageFromParty", ignoreDamageFromParty},
    {"StopAllIgnoreDamage", stopAllIgnoreDamage},
};

} // namespace

// The sole way to the handlers from outside, since they sit in an unnamed namespace.
void registerShipActionFunctions() {
    for (const steps::Binding& b : BINDINGS)
        bindGameFunction(b.name, b.handler);
}
