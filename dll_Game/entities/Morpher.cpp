/*
 * Plays a forward or a backward effect at its entity through one batch. The create function reads
 * the definition into indexes that all morphers share, and a clone takes only a new entity and
 * relies on those same indexes. startEffect picks the index, builds the context from the entity
 * and fires; stopEffects, which the destructor also runs, ends whatever is playing.
 */
#include "entities/Morpher.h"

#include "core/FiredWeaponEffect.h"
#include "foundation/File.h"
#include "foundation/LineTokens.h"
#include "graphics/particles/CarriedParams.h"
#include "script/Type.h"
#include "core/Attribute.h"
#include "world/Entity.h"
#include "world/SpecificParams.h"

#include <cstdio>
#include <cstdlib>

int32_t Morpher::effects[Morpher::NUM_EFFECTS] = {-1, -1};

void* Morpher::create(void* specificParams) {
    SpecificParams* p = static_cast<SpecificParams*>(specificParams);
    // The reset comes before the null checks and the indexes are static, so each call drops what
    // an earlier definition set, even when it returns null.
    effects[FORWARD] = effects[BACKWARD] = -1;
    if (!p || !p->entity)
        return nullptr;
    if (p->definitionFile)
        loadDefinition(p->definitionFile);
    return static_cast<SpecificEntity*>(new Morpher(p->entity));
}

Morpher* Morpher::of(Entity* e) {
    SpecificEntity* s = e ? e->getSpecific() : nullptr;
    return s && (s->kinds & SpecificKinds::MORPHER) ? static_cast<Morpher*>(s) : nullptr;
}

Morpher::~Morpher() {
    stopEffects();
}

SpecificEntity* Morpher::clone(Entity* newEntity) {
    return new Morpher(newEntity);
}

void Morpher::loadDefinition(File* file) {
    const char* first = file ? file->getLine() : nullptr;
    if (!first)
        return;
    char* end = nullptr;
    // The count covers lines, not recognised keys: with a count of 3, an unknown key or a blank
    // line uses up one of the three.
    const long n = std::strtol(first, &end, 10);
    if (end == first || n <= 0)
        return;
    Type* defs = Type::getType(Attribute::EFFECT_DEFINITION_TYPE_ID);
    // A count beyond the lines there are ends with the file.
    for (long i = 0; i < n; ++i) {
        const char* line = file->getLine();
        if (!line)
            break;
        char key[File::LINE_SIZE] = {}, name[File::LINE_SIZE] = {};
        if (std::sscanf(line, "%999s %999s", key, name) < 1)
            continue;
        int which = -1;
        if (LineTokens::sameNoCase(key, "eff_Forward"))
            which = FORWARD;
        else if (LineTokens::sameNoCase(key, "eff_Backward"))
            which = BACKWARD;
        if (which < 0)
            continue;
        effects[which] = defs ? defs->elements.findIndex(name, true) : -1;
    }
}

void Morpher::startEffect(int effect, const Handle* target, int32_t targetTag, const float* point) {
    // A running batch refuses both effects, so a backward start during the forward effect does
    // nothing; the batch must end or be stopped first.
    if (effect < 0 || effect >= NUM_EFFECTS || effects[effect] == -1 || batch.isRunning())
        return;
    if (!EffectBatch::definition(effects[effect]))
        return;
    batch.effectIndex = effects[effect];
    CarriedParams c = EffectBatch::context(entity, target, targetTag, point);
    batch.fire(c, effect);
}

void Morpher::stopEffects() {
    // The forward batch carries the mask 0, which no mask would reach.
    for (FiredWeaponEffect* r : batch.running)
        r->eventMask = -1;
    batch.stop(-1);
}
