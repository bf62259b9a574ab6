#pragma once

#include "script/ExternTable.h"

// The weapon definitions, index for index beside the enumeration "weapons".
class WeaponTable : public ExternTable {
public:
    void clear() override;
    // Refuses (with a message naming the file) a weapon past the capacity.
    bool load(int index, EnumElement::Layer layer) override;
    // Reading a weapon file never fails.
    bool check(const char* path, char* message) override;
    void remove(int value) override;
};
