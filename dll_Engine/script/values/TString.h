#pragma once

#include "script/Type.h"

// A text of at most 255 characters in a 256-byte value, written between
// double quotes.
class TString : public Type {
public:
    enum { VALUE_SIZE = 256 };
    TString() { size = VALUE_SIZE; }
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
