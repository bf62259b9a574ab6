#pragma once

#include "foundation/Handle.h"

#include <cstdint>
#include <utility>
#include <vector>

class Entity;
class FiredWeaponEffect;
struct CarriedParams;
struct EffectDefinition;

// How a world entity fires a whole effect definition at itself and stops it
// again: one pooled record per entry fired, kept in the batch until it is
// stopped. Solids, gates, props and morphers keep one batch per effect slot.
class EffectBatch {
public:
    EffectBatch() = default;
    // A copy owns copies of the records (a prototype's lists are empty; an
    // instance never shares records with another).
    EffectBatch(const EffectBatch& other);
    EffectBatch& operator=(const EffectBatch& other);
    // Frees the records without stopping what they started.
    ~EffectBatch();

    // The carried parameters of an entity firing at itself: scale 1.0, its
    // player, owner and parent the entity with its position and velocity;
    // the target the given handle (else the entity), tag and point (else its
    // position).
    static CarriedParams context(Entity* entity, const Handle* target, int32_t targetTag, const float* point);
    // The definition of an index of the effect definitions; null for -1 or
    // a missing one.
    static EffectDefinition* definition(int index);
    // Sets the event mask of every entry of a definition.
    static void maskEntries(int index, int32_t mask);

    bool isRunning() const { return !running.empty(); }
    // Fires every entry of the definition into a new record, each then
    // given the mask; nothing when the index has no definition.
    void fire(CarriedParams& context, int32_t mask);
    // The gate's form: at most one batch a target; false when the target
    // already has one.
    bool fireFor(const Handle& target, CarriedParams& context, int32_t mask);
    bool hasTarget(const Handle& target) const;
    // Stops every record with the mask, frees them and empties the batch.
    void stop(int32_t mask);
    // Frees the records without stopping them.
    void release();

    int32_t effectIndex = -1;
    std::vector<FiredWeaponEffect*> running;
    // The gate's map from target to record, in firing order.
    std::vector<std::pair<Handle, FiredWeaponEffect*>> targets;
};
