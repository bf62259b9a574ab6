#pragma once

#include "script/ExternTable.h"

class WorldDef;

// The parties of a world, kept beside the script type Party: the engine
// loads the party files its enumeration names, index for index, into the
// world definition's parties, slots and fixed-team counts.
class PartyTable : public ExternTable {
public:
    // Characters a check message may take.
    enum { MESSAGE_SIZE = 256 };

    explicit PartyTable(WorldDef* world) : worldDef(world) {}

    void clear() override;
    bool load(int index, EnumElement::Layer layer) override;
    bool check(const char* path, char* message) override;
    void remove(int index) override;

    // The table the party enumeration fills: the one of a world definition
    // loading its parties, else the match state's.
    static PartyTable* forEnumeration();

private:
    friend class WorldDef;
    WorldDef* worldDef;
    // Set while a world definition rebuilds its enumerations.
    static PartyTable* filling;
};
