#pragma once

#include "core/EffectDefinition.h"
#include "core/FiredWeaponEffect.h"
#include "world/SpecificEntity.h"

#include <cstdint>
#include <vector>

class File;

// An invisible carrier of a world's set file: it fires one effect definition
// three ticks after it is placed and keeps what the entries started, so that
// the interface can stop and restart them.
class EffectEntity : public SpecificEntity {
public:
    enum { FIRE_DELAY = 3, EFFECT_DEFINITION_TYPE = 44 };

    // The create function registered under "EffectEntity".
    static void* create(void* specificParams);
    static EffectEntity* of(Entity* e);
    // Its bit among the game's kinds (a character's is bit 3).
    static const uint32_t KIND = 1u << 4;

    explicit EffectEntity(Entity* owner) : SpecificEntity(owner) { kinds |= KIND; }
    SpecificEntity* clone(Entity* newEntity) override;
    int initInstance(const TextBuffer* instanceParams) override;
    int checkInstanceParams(const TextBuffer* instanceParams, void* parameterList) override;
    bool saveState(File*) override { return true; }
    void formInstanceParams(TextBuffer* out) override;
    void update() override;
    void touchPrototype() override;

    void stopEffects();
    void restartEffects();
    void fire();

    // One record for each entry a definition may have.
    FiredWeaponEffect records[EffectDefinition::MAX_ENTRIES];
    int32_t fireDelay = -1;
    // The value (not the index) of its effect definition; -1 none.
    int32_t effectValue = -1;

private:
    EffectDefinition* definition() const;
    int readEffect(const TextBuffer* in, bool& found, std::vector<void*>* needed);
};
