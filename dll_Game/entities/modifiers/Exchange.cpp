/*
 * Swaps the places of a ship and the caster once a delay has run out. apply() starts the modifier
 * state, activate() finishes it at once if the caster can't be found, and update() advances the
 * clock until activationTime has passed. Then update() exchanges poses and attached shots, asks
 * both ships to relocate, fires the BIRTH effects and finishes the state, so one activation gives
 * at most one swap. The caster is kept as a handle and looked up again on every update, because it
 * may be gone before the delay ends.
 */
#include "entities/modifiers/Exchange.h"

#include "entities/WeaponEntity.h"
#include "graphics/body/Body.h"
#include "graphics/physics/TickPhysicsObject.h"
#include "core/AIReply.h"
#include "core/AIRequest.h"
#include "core/ModifierState.h"
#include "core/Ship.h"
#include "world/AIScript.h"
#include "world/Entity.h"
#include "world/Messenger.h"
#include "world/World.h"
#include "framework/Framework.h"

namespace {

enum { EVENT_DEFOCUS_CAMERA_FROM = 37 };

// Gives null when there is no current world or the handle is a dummy, so callers must test the
// result before using it.
Entity* entityOf(const Handle& h) {
    World* world = World::current();
    Handle copy = h;
    return world && !copy.isDummy() ? world->getEntity(copy) : nullptr;
}

struct Pose {
    float position[3] = {};
    float velocity[3] = {};
    Quaternion orientation;
};

// An entity that reports no orientation leaves the Quaternion as its default constructor made it.
Pose poseOf(Entity* e) {
    Pose p;
    e->getPosition(p.position, 1);
    e->getVelocity(p.velocity, 1);
    if (const Quaternion* q = e->getOrientation(1))
        p.orientation = *q;
    return p;
}

// Works through the body's first physics object; an entity without a body or without that object
// stays where it is.
void place(Entity* e, const float* position, const float* velocity, const Quaternion& orientation) {
    TickPhysicsObject* body = e->getBody() ? e->getBody()->getPhysicsObject(0) : nullptr;
    const float still[3] = {};
    if (body)
        body->set(position, velocity, &orientation, still, 1.0f);
}

void defocus(Messenger* messenger, Entity* e) {
    const Handle h = e->getHandle();
    const int32_t record[3] = {e->getPlayer(), h.getIndex(), h.getId()};
    messenger->generateEvent(EVENT_DEFOCUS_CAMERA_FROM, record, false);
}

// The shots that now sit on bearer and followed the other ship go on
// following bearer, fired by other; bearer's behaviour names the tag.
void follow(Group& shots, Entity* bearer, Entity* other) {
    for (int i = 0; i < shots.getSize(); ++i) {
        Entity* e = shots.getEntity(i);
        WeaponEntity* shot = e ? WeaponEntity::of(e->getSpecific()) : nullptr;
        if (shot)
            shot->moveTo(bearer->getHandle());
        // Every shot found has been moved to the bearer by now, but only homing ones need a new
        // target, owner and tag.
        if (!shot || shot->particle.translationMethod != Particle::HOMING)
            continue;
        // Target, owner and tags are held twice, in the particle's params and in the shot's
        // context, and both copies are written together so that they agree.
        shot->particle.params.target = shot->context.target = bearer->getHandle();
        shot->particle.params.owner = shot->context.owner = other->getHandle();
        AIRequest request(bearer->getHandle(), Modifier::MSG_GIVE_ME_TAG);
        AIReply reply{Handle()};
        reply.status = 14;
        AIScript* script = bearer->getAIScript();
        const bool answered = script && script->handleRequest(&request, &reply);
        // With no script, or a script that doesn't handle the request, the shot follows the bearer
        // with tag -1.
        const int32_t tag = answered ? reply.result1 : -1;
        shot->particle.params.targetTag = shot->context.targetTag = tag;
        shot->particle.params.parentTag = shot->context.parentTag = -1;
    }
}

} // namespace

void* Exchange::create(void*) {
    return static_cast<Modifier*>(new Exchange);
}

Exchange::Exchange() : FieldedModifier({Field::FLOAT}) {}

const char* const* Exchange::getFieldNames() {
    static const char* const names[] = {"activationTime", "RUN_TIME_FIELDS", "NUM_FIELDS"};
    return names;
}

void Exchange::apply(SpecificEntity* target, Handle caster, int casterParty, int modifier, float level,
                     int origin) {
    Ship* ship = applicable(target, false);
    if (!ship || ship->category == Ship::STATION || ship->lifeState != Ship::COMPLETE)
        return;
    ModifierState* s = stateOf(ship, modifier);
    // A second application during the delay is ignored, so it can neither restart the clock nor
    // replace the caster.
    if (!s->active)
        start(*s, caster, casterParty, level, origin);
}

void Exchange::adapt(ModifierState* states, int modifier, int entityType) {
    keepFor(states, modifier, entityType, 1);
}

int Exchange::canApply(Handle target, int modifier, Handle caster, char* reason) {
    if (int refusal = ownedRefusal(target, caster, modifier, reason, true, false))
        return refusal;
    Ship* ship = shipOf(target);
    if (ship->category == Ship::STATION)
        return refuse(reason, "TXT_GAME_TARGET_IS_STATION");
    Ship* by = shipOf(caster);
    // A caster that has no ship passes this test; the station rule applies just to casters that
    // have one.
    if (by && by->category == Ship::STATION)
        return refuse(reason, "TXT_GAME_OWNER_IS_STATION");
    if (ship->lifeState != Ship::COMPLETE)
        return refuse(reason, "TXT_GAME_TARGET_IS_NOT_GROWNUP");
    return stateOf(ship, modifier)->active ? REFUSED : 1;
}

void Exchange::activate(Ship* ship, int modifier) {
    if (!activateSteps(ship, modifier, false))
        return;
    ModifierState* s = stateOf(ship, modifier);
    Entity* caster = entityOf(s->caster);
    if (caster && caster->getSpecific())
        update(ship, modifier);
    else
        s->finish();
}

void Exchange::update(Ship* ship, int modifier) {
    ModifierState* s = stateOf(ship, modifier);
    Entity* e = ship->getEntity();
    if (!s || !e)
        return;
    levelAndModify(s->level);
    Entity* caster = entityOf(s->caster);
    Ship* casterShip = caster ? Ship::ofPart(caster->getSpecific()) : nullptr;
    s->elapsedTime += tick();
    const float at = real(F_ACTIVATIONTIME);
    Messenger* messenger = Framework::framework ? Framework::framework->messenger : nullptr;
    // Holds for the last tick at or before activationTime. Counting from 0 with a delay of 1 and a
    // tick of 0.25, it is true at 1.0, and the swap follows at 1.25.
    if (caster && messenger && at - tick() < s->elapsedTime && s->elapsedTime <= at) {
        defocus(messenger, e);
        defocus(messenger, caster);
    }
    if (!(s->elapsedTime > at))
        return;
    if (casterShip) {
        // Both poses are read before either entity moves, since each place() call needs the
        // other's old position.
        const Pose mine = poseOf(e), theirs = poseOf(caster);
        if (ship->isDead) {
            // the wreck takes the caster's place at rest
            const float still[3] = {};
            place(e, theirs.position, still, mine.orientation);
            place(caster, mine.position, theirs.velocity, theirs.orientation);
        } else {
            place(e, theirs.position, theirs.velocity, theirs.orientation);
            place(caster, mine.position, mine.velocity, mine.orientation);
        }
        request(ship, s->caster, MSG_RELOCATE);
        request(casterShip, s->caster, MSG_RELOCATE);
        Group shots = ship->attachedShots;
        ship->attachedShots = casterShip->attachedShots;
        casterShip->attachedShots = shots;
        // The lists have already been exchanged here, so each call passes the new bearer first and
        // the ship the shots used to follow second.
        follow(casterShip->attachedShots, caster, e);
        follow(ship->attachedShots, e, caster);
        Handle other = s->caster;
        fireEffects(BIRTH, e->getHandle(), s, nullptr, &other);
    }
    // Also reached when the caster's ship is gone: the delay then ends without a swap.
    s->finish();
}
