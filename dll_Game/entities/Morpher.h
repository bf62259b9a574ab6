#pragma once

#include "core/SpecificKinds.h"
#include "core/EffectBatch.h"
#include "world/SpecificEntity.h"

#include <cstdint>

class File;
class Tag;

// The short-lived entity of a cut-scene morph: it stands where a character
// comes into or leaves the scene and plays the forward effect while the
// character comes in, the backward one while it goes.
class Morpher : public SpecificEntity {
public:
    enum { FORWARD = 0, BACKWARD = 1, NUM_EFFECTS = 2 };

    // The create function registered under "Morpher".
    static void* create(void* specificParams);
    static Morpher* of(Entity* e);
    // The effect definitions of the two effects, shared by every morpher;
    // -1 none.
    static int32_t effects[NUM_EFFECTS];

    explicit Morpher(Entity* owner) : SpecificEntity(owner) { kinds |= SpecificKinds::MORPHER; }
    ~Morpher() override;
    SpecificEntity* clone(Entity* newEntity) override;
    int initInstance(const TextBuffer*) override { return -1; }
    bool saveState(File*) override { return false; }
    void formInstanceParams(TextBuffer*) override {}

    // The count line and the key lines of the prototype's definition; it
    // cannot fail.
    static void loadDefinition(File* file);
    // One batch at a time for both effects together.
    void startEffect(int effect, const Handle* target, int32_t targetTag, const float* point);
    // Stops every record, whatever effect started it.
    void stopEffects();

    EffectBatch batch;
};
