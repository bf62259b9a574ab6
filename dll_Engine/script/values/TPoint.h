#pragma once

#include "script/Type.h"

// Three floats, written as the decimal bit patterns of x, y and z so that
// every point reads back bit for bit.
class TPoint : public Type {
public:
    TPoint() { size = 12; }
    bool loadValue(void* value, File* file) override;
    void saveValue(const void* value, File* file, int indent) override;
    void toString(const void* value, char* text, bool full) override;
    void* newValue(void* where) override;
    void deleteValue(void* value, bool release) override;
    bool destroysNothing() const override { return true; }
    void initValue(void* value) override;
    void assignValue(void* value, const void* source) override;
    bool valueEqual(const void* a, const void* b) override;
};
