#pragma once

#include "script/ExternTable.h"

struct EffectDefinition;

// The loaded effect definitions, index for index beside the script
// enumeration "effectdefs" (element names keep their sub-folder, as
// "weapon/laser"). Weapons, shots and modifiers hold an element's value and
// find its index first.
class EffectDefinitionTable : public ExternTable {
public:
    enum { MAX_DEFINITIONS = 300 };

    // The one table, made on first use.
    static EffectDefinitionTable* instance();

    ~EffectDefinitionTable() override;

    void clear() override;
    // Refuses (with a message naming the file) an index past the capacity.
    bool load(int index, EnumElement::Layer layer) override;
    bool check(const char* path, char* message) override;
    void remove(int value) override;

    // Null for an index outside the table.
    EffectDefinition* getDefinition(int index) const;
    // The definition of an enumeration value, or null.
    EffectDefinition* getDefinitionByValue(int value) const;
    int getCount() const { return count; }

    // Reads one file into definition; false only when it cannot be opened.
    static bool load(EffectDefinition& definition, const char* path);

private:
    EffectDefinitionTable() = default;

    int count = 0;
    EffectDefinition* definitions[MAX_DEFINITIONS] = {};
};
