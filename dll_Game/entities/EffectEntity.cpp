/*
 * Plays one effect definition at an entity, chosen by the number at the start of its instance
 * text. initInstance reads the number and starts a countdown; when update has counted it down, the
 * definition's entries fire once, each into a record of its own through which it can be stopped.
 * The definition is looked up by value in a table at each use, and -1 stands for no effect.
 * Outside edit mode the entity's first graphics object is hidden.
 */
#include "entities/EffectEntity.h"

#include "core/EffectBatch.h"
#include "core/EffectDefinitionTable.h"
#include "core/InstanceLines.h"
#include "framework/Framework.h"
#include "graphics/GraphicsObject.h"
#include "graphics/body/Body.h"
#include "graphics/particles/CarriedParams.h"
#include "script/Type.h"
#include "world/Entity.h"
#include "world/SpecificParams.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

using instancelines::blank;
using instancelines::put;

namespace {

// The element of the effect definitions with that value in its first word;
// null without one.
const EnumElement* elementOf(const char* text, int& value) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    // strtol stops after the number, so "12 //smoke" gives 12. Text without a number is rejected,
    // as is a value that would not fit the cast to int.
    if (end == text || v < INT32_MIN || v > INT32_MAX)
        return nullptr;
    value = int(v);
    Type* defs = Type::getType(EffectEntity::EFFECT_DEFINITION_TYPE);
    if (!defs || defs->elements.findIndex(value, false) < 0)
        return nullptr;
    return defs->elements.findByValue(value);
}

} // namespace

void* EffectEntity::create(void* specificParams) {
    SpecificParams* p = static_cast<SpecificParams*>(specificParams);
    if (!p || !p->entity)
        return nullptr;
    if (!(Framework::framework && Framework::framework->getEditMode()))
        if (Body* body = p->entity->getBody())
            if (GraphicsObject* g = body->getGraphicsObject(0))
                g->setDrawable(false);
    return static_cast<SpecificEntity*>(new EffectEntity(p->entity));
}

EffectEntity* EffectEntity::of(Entity* e) {
    SpecificEntity* s = e ? e->getSpecific() : nullptr;
    return s && (s->kinds & KIND) ? static_cast<EffectEntity*>(s) : nullptr;
}

SpecificEntity* EffectEntity::clone(Entity* newEntity) {
    EffectEntity* copy = new EffectEntity(newEntity);
    for (int i = 0; i < EffectDefinition::MAX_ENTRIES; ++i)
        copy->records[i] = records[i];
    // A running countdown is copied as well, so a copy made before the effect fires will fire on
    // its own.
    copy->fireDelay = fireDelay;
    copy->effectValue = effectValue;
    return copy;
}

EffectDefinition* EffectEntity::definition() const {
    return effectValue == -1 ? nullptr : EffectDefinitionTable::instance()->getDefinitionByValue(effectValue);
}

// The first line's value: -1 with nothing to read (no buffer, or a first line
// without words), 0 for no lines or a value the effect definitions lack
// (then no effect), -1 with the value taken (found set). The list of needed
// resources is emptied once there is a value to read.
int EffectEntity::readEffect(const TextBuffer* in, bool& found, std::vector<void*>* needed) {
    found = false;
    if (!in)
        return -1;
    if (in->getNumLines() == 0)
        return 0;
    const char* first = in->getLine(0);
    if (blank(first))
        return -1;
    if (needed)
        needed->clear();
    int value = -1;
    if (!elementOf(first, value)) {
        // An unknown value also drops the effect set before, while a blank first line leaves it in
        // place.
        effectValue = -1;
        return 0;
    }
    effectValue = value;
    found = true;
    return -1;
}

int EffectEntity::initInstance(const TextBuffer* in) {
    // Done here as well as in create, because clone does not hide the object.
    if (!(Framework::framework && Framework::framework->getEditMode()))
        if (Body* body = entity ? entity->getBody() : nullptr)
            if (GraphicsObject* g = body->getGraphicsObject(0))
                g->setDrawable(false);
    if (!in) {
        effectValue = -1;
        fireDelay = -1;
        return -1;
    }
    bool found = false;
    const int result = readEffect(in, found, nullptr);
    if (!found)
        return result;
    // The mask is written through the table's pointer into the definition itself, not into a copy
    // kept by this entity.
    if (EffectDefinition* d = definition())
        for (WeaponEffectParams& entry : d->inUse())
            entry.eventMask = 1;
    restartEffects();
    return -1;
}

// Checking also stores the value in this entity, since readEffect sets it. The list gets a pair,
// the type and then the value, as integers cast to pointers; they must not be dereferenced.
int EffectEntity::checkInstanceParams(const TextBuffer* in, void* parameterList) {
    auto* list = static_cast<std::vector<void*>*>(parameterList);
    bool found = false;
    const int result = readEffect(in, found, list);
    if (found && list) {
        list->push_back(reinterpret_cast<void*>(intptr_t(EFFECT_DEFINITION_TYPE)));
        list->push_back(reinterpret_cast<void*>(intptr_t(effectValue)));
    }
    return result;
}

void EffectEntity::formInstanceParams(TextBuffer* out) {
    Type* defs = Type::getType(EFFECT_DEFINITION_TYPE);
    const EnumElement* e = defs && effectValue != -1 ? defs->elements.findByValue(effectValue) : nullptr;
    // The number comes first so that readEffect can take the line back in; the name after it is
    // ignored there.
    if (e)
        put(out, "%d //%s", effectValue, e->name);
    else
        put(out, "%s", "");
}

void EffectEntity::stopEffects() {
    if (EffectDefinition* d = definition())
        for (int i = 0; i < d->used(); ++i)
            records[i].stop(1);
}

void EffectEntity::restartEffects() {
    if (effectValue == -1)
        return;
    // Entries still running are stopped before the countdown begins, because the next firing uses
    // the same records.
    stopEffects();
    fireDelay = FIRE_DELAY;
}

void EffectEntity::fire() {
    EffectDefinition* d = definition();
    if (!d)
        return;
    CarriedParams c = EffectBatch::context(entity, nullptr, -1, nullptr);
    // Entry i fires into record i, which is how stopEffects reaches it later.
    for (int i = 0; i < d->used(); ++i)
        d->entries[i].fire(&c, &records[i]);
}

void EffectEntity::update() {
    // A delay of 3 fires on the third update. Afterwards -1 keeps the entity idle until
    // restartEffects sets a new delay.
    if (fireDelay > 0 && --fireDelay == 0) {
        fireDelay = -1;
        fire();
    }
}

void EffectEntity::touchPrototype() {
    if (entity && entity->isPrototype())
        entity->makePrototypePinned();
}
