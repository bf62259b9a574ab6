#pragma once

#include "script/values/TWord.h"

#include <string>

// A value of the type's enumeration, written and read by its symbol. Its
// elements come from an inline text: "{ NAME _ NAME = 4 _ NAME = 0x10 }".
class TEnum : public TWord {
public:
    bool loadValue(void* value, File* file) override;
    void saveValue(const void* value, File* file, int indent) override;
    void toString(const void* value, char* text, bool full) override;
    // Appends the elements of an inline text (null: none).
    void initEnumeration(const char* text) override;

protected:
    // The element's name, or the number for a value without element.
    std::string symbolOf(int value) const;
};
