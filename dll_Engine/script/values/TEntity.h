#pragma once

#include "script/Type.h"

// An entity named by its Handle; written as the handle's id alone (the index
// is found again when the handle is first resolved).
class TEntity : public Type {
public:
    TEntity() { size = 8; }
    bool loadValue(void* value, File* file) override;
    void saveValue(const void* value, File* file, int indent) override;
    void toString(const void* value, char* text, bool full) override;
    void* newValue(void* where) override;
    void deleteValue(void* value, bool release) override;
    void initValue(void* value) override;
    void assignValue(void* value, const void* source) override;
    bool valueEqual(const void* a, const void* b) override;
    bool heldInItsBytes() const override { return true; }
};
