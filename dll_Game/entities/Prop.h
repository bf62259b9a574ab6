#pragma once

#include "core/EffectBatch.h"
#include "world/SpecificEntity.h"

#include <cstdint>

class File;
class Random;

// Scenery: its graphics objects play random animations, its "Valve" and
// "AltarSmoke" tags are there for effects to follow, and it fires its effect
// three ticks after it is placed.
class Prop : public SpecificEntity {
public:
    // Kinds of its tags in the entity's tag list.
    enum { ALTAR_SMOKE_TAG = 1, VALVE_TAG = 2 };
    enum { FIRE_DELAY = 3, ANIMATION_CHANCE = 60 };

    // The create function registered under "Prop".
    static void* create(void* specificParams);
    static Prop* of(Entity* e);
    // Its bit among the game's kinds (an effect carrier's is bit 4).
    static const uint32_t KIND = 1u << 5;
    // The animations a prop picks are for the eye only: they come from a
    // generator of their own, since only machines that draw a prop advance
    // its animations.
    static Random& animationRandom();

    explicit Prop(Entity* owner) : SpecificEntity(owner) { kinds |= KIND; }
    ~Prop() override;
    SpecificEntity* clone(Entity* newEntity) override;
    int initInstance(const TextBuffer* instanceParams) override;
    bool saveState(File*) override { return true; }
    void update() override;

    // The optional "effectFile" line; false only when the file cannot be
    // read at all.
    bool loadDefinition(File* file);
    void loadTags();
    void startEffect(const Handle* target, int32_t targetTag, const float* point);
    void stopEffects();

    EffectBatch effect;
    int32_t fireDelay = -1;

private:
    void playRandomAnimations(bool onlyEnded);
};
