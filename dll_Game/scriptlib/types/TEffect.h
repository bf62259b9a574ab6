#pragma once

#include "core/EffectId.h"
#include "script/Type.h"

// Script type Effect: the running records of one firing (an EffectId), with
// its text form, reset, plain copy and comparison.
class TEffect : public Type {
public:
    TEffect() { size = int32_t(sizeof(EffectId)); }
    bool loadValue(void* value, File* file) override;
    void saveValue(const void* value, File* file, int indent) override;
    void toString(const void* value, char* text, bool full) override;
    void* newValue(void* where) override;
    void deleteValue(void* value, bool release) override;
    void initValue(void* value) override;
    void assignValue(void* value, const void* source) override;
    bool valueEqual(const void* a, const void* b) override;
};
