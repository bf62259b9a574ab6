/*
 * Takes a ship away from its party for a while and then gives it back. apply notes the ship's
 * party in work2, activate stops the ship and orders it to obey the caster's party, and update
 * holds it disabled until the lifetime is over. The way back is another stop and an obey order
 * naming the party in work2.
 */
#include "entities/modifiers/Obey.h"

#include "core/ModifierState.h"
#include "core/Ship.h"
#include "world/Entity.h"
#include "world/World.h"

void* Obey::create(void*) {
    return static_cast<Modifier*>(new Obey);
}

Obey::Obey() : FieldedModifier({}) {}

const char* const* Obey::getFieldNames() {
    static const char* const names[] = {"RUN_TIME_FIELDS", "NUM_FIELDS"};
    return names;
}

void Obey::apply(SpecificEntity* target, Handle caster, int casterParty, int modifier, float level,
                 int origin) {
    Ship* ship = applicable(target);
    ModifierState* s = stateOf(ship, modifier);
    if (!s)
        return;
    // work2 is left alone here. If a ship of party 2 already serves party 5, a renewed cast must
    // still return it to 2, not to 5.
    if (s->active) {
        // activated again: the ship gets its orders once more
        s->elapsedTime = 0.0f;
        s->applicationTick = now();
        s->runState = ModifierState::TO_ACTIVATE;
    } else {
        start(*s, caster, casterParty, level, origin);
        // the party to give the ship back to
        s->work2 = ship->getEntity()->getPlayer();
    }
    s->caster = caster;
    s->casterParty = casterParty;
}

void Obey::adapt(ModifierState* states, int modifier, int entityType) {
    keepFor(states, modifier, entityType, 1);
}

int Obey::canApply(Handle target, int modifier, Handle, char* reason) {
    int refusal = basicRefusal(target, modifier, reason, true, true);
    return refusal ? refusal : 1;
}

void Obey::activate(Ship* ship, int modifier) {
    if (!activateSteps(ship, modifier, false))
        return;
    ModifierState* s = stateOf(ship, modifier);
    sendOrder(ship, ORDER_STOP);
    s->elapsedTime = 0.0f;
    // A caster that is gone leaves no party to serve: the ship is stopped
    // and held, but not handed over.
    World* world = World::current();
    // The caster is looked up by handle at this moment, since it may have vanished between apply
    // and activation.
    Entity* caster = world && !s->caster.isDummy() ? world->getEntity(s->caster) : nullptr;
    if (caster)
        sendOrder(ship, ORDER_OBEY, {caster->getPlayer(), 1});
    fireEffects(BIRTH, ship->getEntity()->getHandle(), s, "none", nullptr);
    update(ship, modifier);
}

void Obey::update(Ship* ship, int modifier) {
    ModifierState* s = stateOf(ship, modifier);
    if (!s)
        return;
    levelAndModify(s->level);
    ship->disabled = true;
    addBalance(ship, -weightFactor.real.value * s->level);
    s->elapsedTime += tick();
    // Only a state of origin FROM_EFFECT runs out; with another origin the ship stays held for as
    // long as the state is there.
    if (s->origin != ModifierState::FROM_EFFECT || !(s->elapsedTime > lifetime.real.value))
        return;
    end(ship, *s);
    sendOrder(ship, ORDER_STOP);
    // work2 is read after end, so end has to leave that word as it is.
    sendOrder(ship, ORDER_OBEY, {s->work2, 0});
}
