/*
 * Fires the entries of one effect definition and owns a heap record for each entry fired. The
 * records live in running, while targets only refers to the same records, so release deletes
 * through running and then empties both lists. A caller builds the carried parameters with
 * context, fires with fire or fireFor, and ends the effects with stop.
 */
#include "core/EffectBatch.h"

#include "core/EffectDefinition.h"
#include "core/EffectDefinitionTable.h"
#include "core/FiredWeaponEffect.h"
#include "graphics/particles/CarriedParams.h"
#include "world/Entity.h"

EffectBatch::EffectBatch(const EffectBatch& other) {
    *this = other;
}

EffectBatch& EffectBatch::operator=(const EffectBatch& other) {
    // Without this check release would empty the source before it is copied.
    if (this == &other)
        return *this;
    release();
    effectIndex = other.effectIndex;
    for (const FiredWeaponEffect* r : other.running)
        running.push_back(new FiredWeaponEffect(*r));
    // the map names the copied records at the same places
    for (const auto& t : other.targets)
        for (std::size_t i = 0; i < other.running.size(); ++i)
            if (other.running[i] == t.second)
                targets.emplace_back(t.first, running[i]);
    return *this;
}

EffectBatch::~EffectBatch() {
    release();
}

// With no entity the position and velocity stay zero, the player is -1 and the handle a default
// one. A dummy target counts as no target.
CarriedParams EffectBatch::context(Entity* e, const Handle* target, int32_t targetTag, const float* point) {
    float position[3] = {0, 0, 0}, velocity[3] = {0, 0, 0};
    Handle self;
    int player = -1;
    if (e) {
        e->getPosition(position, 1);
        e->getVelocity(velocity, 1);
        self = e->getHandle();
        player = e->getPlayer();
    }
    return CarriedParams(1.0f, player, self, position, self, -1, velocity, 0.0f, point ? point : position,
                         target && !target->isDummy() ? *target : self, targetTag, velocity, -1);
}

EffectDefinition* EffectBatch::definition(int index) {
    return index < 0 ? nullptr : EffectDefinitionTable::instance()->getDefinition(index);
}

// Writes into the definition held by the shared table, so the new mask is seen by whoever reads
// those entries later, not by one batch alone.
void EffectBatch::maskEntries(int index, int32_t mask) {
    if (EffectDefinition* d = definition(index))
        for (WeaponEffectParams& entry : d->inUse())
            entry.eventMask = mask;
}

void EffectBatch::fire(CarriedParams& c, int32_t mask) {
    EffectDefinition* d = definition(effectIndex);
    if (!d)
        return;
    for (WeaponEffectParams& entry : d->inUse()) {
        FiredWeaponEffect* r = new FiredWeaponEffect;
        running.push_back(r);
        entry.fire(&c, r);
        // Set after entry.fire, so this mask stands whatever the firing wrote into the record.
        r->eventMask = mask;
    }
}

bool EffectBatch::hasTarget(const Handle& target) const {
    for (const auto& t : targets)
        if (t.first == target)
            return true;
    return false;
}

// Adds one pair per entry, all with the same target: a definition with three entries in use adds
// three records and three pairs.
bool EffectBatch::fireFor(const Handle& target, CarriedParams& c, int32_t mask) {
    if (hasTarget(target))
        return false;
    EffectDefinition* d = definition(effectIndex);
    if (!d)
        return false;
    for (WeaponEffectParams& entry : d->inUse()) {
        FiredWeaponEffect* r = new FiredWeaponEffect;
        running.push_back(r);
        targets.emplace_back(target, r);
        entry.fire(&c, r);
        r->eventMask = mask;
    }
    return true;
}

// Each record is stopped before release deletes it; release alone would leave what they started
// running.
void EffectBatch::stop(int32_t mask) {
    for (FiredWeaponEffect* r : running)
        r->stop(mask);
    release();
}

void EffectBatch::release() {
    for (FiredWeaponEffect* r : running)
        delete r;
    running.clear();
    targets.clear();
}
