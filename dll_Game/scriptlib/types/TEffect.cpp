/*
 * Handles script values that each hold one EffectId in memory passed around as void*. The
 * effects() helpers cast that memory, and loading, saving, text, reset, copy and comparison all go
 * to the record itself. A value must have come from newValue, which constructs the record, before
 * another operation touches it.
 */
#include "scriptlib/types/TEffect.h"

#include <new>

namespace {

EffectId& effects(void* value) {
    return *static_cast<EffectId*>(value);
}

const EffectId& effects(const void* value) {
    return *static_cast<const EffectId*>(value);
}

} // namespace

bool TEffect::loadValue(void* value, File* file) {
    return effects(value).load(file);
}

void TEffect::saveValue(const void* value, File* file, int indent) {
    effects(value).save(file, indent);
}

void TEffect::toString(const void* value, char* text, bool) {
    effects(value).toString(text);
}

void* TEffect::newValue(void* where) {
    void* block = newPlainValue(where);
    // A null block is passed on, so nothing is constructed without memory.
    return block ? new (block) EffectId : nullptr;
}

// A null value skips the destructor but still reaches deletePlainValue.
void TEffect::deleteValue(void* value, bool release) {
    if (value)
        effects(value).~EffectId();
    deletePlainValue(value, release);
}

void TEffect::initValue(void* value) {
    effects(value).clear();
}

void TEffect::assignValue(void* value, const void* source) {
    // every field is a plain word: the copy is the whole value
    effects(value) = effects(source);
}

bool TEffect::valueEqual(const void* a, const void* b) {
    return effects(a) == effects(b);
}
