/*
 * Creates a copy of a ship that loses hit points over time. The same modifier sits on both ships
 * in turn, and the state's origin tells them apart: with FROM_EFFECT, activate() builds the image
 * and finishes, while with another origin it treats the ship as an image and starts the drain in
 * update(). Taking the modifier off an image sets its hit points to zero.
 */
#include "entities/modifiers/MirrorImage.h"

#include "graphics/Bounds.h"
#include "core/Attribute.h"
#include "core/DNA.h"
#include "core/ModifierState.h"
#include "core/Ship.h"
#include "world/Entity.h"
#include "world/World.h"

void* MirrorImage::create(void*) {
    return static_cast<Modifier*>(new MirrorImage);
}

MirrorImage::MirrorImage() : FieldedModifier({Field::FLOAT}) {}

const char* const* MirrorImage::getFieldNames() {
    static const char* const names[] = {"drainRate", "RUN_TIME_FIELDS", "NUM_FIELDS"};
    return names;
}

void MirrorImage::apply(SpecificEntity* target, Handle caster, int casterParty, int modifier, float level,
                        int origin) {
    raiseOrStart(stateOf(applicable(target), modifier), caster, casterParty, level, origin);
}

void MirrorImage::adapt(ModifierState* states, int modifier, int entityType) {
    keepFor(states, modifier, entityType, 1);
}

namespace {

// An image carries the modifier with an origin other than 1.
bool isImage(Ship* ship, int modifier) {
    const ModifierState* s =
        ship && ship->modifierStates && modifier >= 0 && modifier < Attribute::MAX_MODIFIERS
            ? &ship->modifierStates[modifier]
            : nullptr;
    // A null ship, missing states or an index out of range yield false, so a caster without a ship
    // isn't taken for an image.
    return s && s->active && s->origin != ModifierState::FROM_EFFECT;
}

} // namespace

int MirrorImage::canApply(Handle target, int modifier, Handle caster, char* reason) {
    if (int refusal = ownedRefusal(target, caster, modifier, reason, true, true))
        return refusal;
    Ship* ship = shipOf(target);
    if (isImage(shipOf(caster), modifier))
        return refuse(reason, "TXT_GAME_IMAGE_CANNOT_CREATE_ANOTHOR");
    if (isImage(ship, modifier))
        return refuse(reason, "TXT_GAME_TARGET_IS_IMAGE");
    if (ship->category == Ship::MOTHERSHIP)
        return refuse(reason, "TXT_GAME_CANNOT_MIRROR_MOTHERSHIP");
    if (ship->category == Ship::STATION)
        return refuse(reason, "TXT_GAME_CANNOT_MIRROR_STATION");
    return stateOf(ship, modifier)->active ? 1 : 5;
}

void MirrorImage::activate(Ship* ship, int modifier) {
    Entity* e = ship->getEntity();
    if (!e || !activateSteps(ship, modifier, false))
        return;
    ModifierState* s = stateOf(ship, modifier);
    // This branch keeps an image from making a further image when its own copy of the modifier is
    // activated.
    if (s->origin != ModifierState::FROM_EFFECT) {
        update(ship, modifier);
        return;
    }
    World* world = World::current();
    float at[3] = {}, velocity[3] = {};
    e->getPosition(at, 1);
    e->getVelocity(velocity, 1);
    const Bounds* bounds = e->getBounds();
    const float radius = bounds ? bounds->radius : 0.0f;
    // Shifts the image by one radius on two axes so it doesn't start inside the original: radius
    // 10 turns (100, 0, 50) into (110, 0, 60), about 14 away.
    at[0] += radius;
    at[2] += radius;
    const float still[3] = {};
    Entity* image = world
                        ? world->createEntity(e->getProtoName(), -1, e->getPlayer(), at, e->getOrientation(1),
                                              velocity, still, 1.0f, "", nullptr, nullptr)
                        : nullptr;
    if (Ship* copy = Ship::of(image)) {
        // The copy costs its player no maintenance.
        copy->maintenance = 0;
        if (copy->genes && ship->genes)
            copy->genes->set(ship->genes);
        copy->hitPoints = ship->hitPoints;
        // The FROM_CREATOR origin is what marks the copy as an image for activate(), isImage() and
        // remove(); the original is passed as its caster.
        Attribute::addModifier(copy, e->getHandle(), e->getPlayer(), modifier, s->level,
                               ModifierState::FROM_CREATOR);
    }
    // Done either way: a mirror that made no image would otherwise drain
    // the mirrored ship itself without end.
    s->finish();
}

void MirrorImage::update(Ship* ship, int modifier) {
    ModifierState* s = stateOf(ship, modifier);
    if (!s)
        return;
    levelAndModify(s->level);
    // The rate is a percentage of the maximum, not of what is left, so the loss is steady: rate 5
    // on 200 hit points takes 10 per unit of time, or 2.5 for a tick of 0.25.
    ship->hitPoints -= real(F_DRAINRATE) / 100.0f * ship->maxHitPoints * tick();
}

void MirrorImage::remove(Ship* ship, int modifier) {
    ModifierState* s = stateOf(ship, modifier);
    // an image taken off is gone
    if (s && s->active && s->origin != ModifierState::FROM_EFFECT)
        ship->hitPoints = 0.0f;
    Modifier::remove(ship, modifier);
}
