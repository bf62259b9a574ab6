#pragma once

#include "script/ExternTable.h"

// The modifier definitions, index for index beside the enumeration "modifiers".
class ModifierTable : public ExternTable {
public:
    void clear() override;
    // Refuses (with a message naming the file) a modifier past the capacity.
    bool load(int index, EnumElement::Layer layer) override;
    bool check(const char* path, char* message) override;
    void remove(int value) override;
};
