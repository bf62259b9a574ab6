/*
 * Declares the common base for script values that fit in four bytes. It supplies storage, copying
 * and comparison, so a derived type mostly needs its own text form.
 */
#pragma once

#include "script/Type.h"

// A value of one signed 32-bit word; the base of every word type.
class TWord : public Type {
public:
    // Must agree with the int32_t that the methods read and write.
    TWord() { size = 4; }
    bool loadValue(void* value, File* file) override;
    void saveValue(const void* value, File* file, int indent) override;
    void toString(const void* value, char* text, bool full) override;
    void* newValue(void* where) override;
    void deleteValue(void* value, bool release) override;
    bool destroysNothing() const override { return true; }
    void initValue(void* value) override;
    void assignValue(void* value, const void* source) override;
    bool valueEqual(const void* a, const void* b) override;

protected:
    // Expects a non-null pointer to an aligned 32-bit word.
    static int32_t word(const void* value) { return *static_cast<const int32_t*>(value); }
};
