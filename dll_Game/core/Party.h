#pragma once

#include "foundation/TextBuffer.h"
#include "core/DNA.h"

#include <cstdint>

class File;

// One possible player of a world, read from its ".party" file: the lobby's
// constraints on it and, for a party without a faction, its starting blood,
// maintenance limit and genes.
class Party {
public:
    enum Type { SHOWN = 0, HIDDEN = 1, UNUSED = 2 };
    enum SlotConstraint { CHANGABLE = 0, OPEN = 1, CLOSED = 2, COMPUTER = 3 };
    enum TeamConstraint { TEAM_SELECTABLE = 0, TEAM_FIXED = 1, TEAM_UNIQUE = 2 };
    enum { NAME_SIZE = 50, IMAGE_SIZE = 16, DESCRIPTION_WIDTH = 25 };
    // What a party file's numbers may be: the tables they index (parties,
    // start positions, factions, the palette) and the starting economy.
    enum {
        MAX_INDEX = 255,
        MAX_FACTION = 29,
        MAX_COLOR = 99,
        MAX_BLOOD = 10000000, // every amount up to it is a float exactly
        MAX_MAINTENANCE = 1000000
    };

    Party();

    // Reads the lines in order; false when a required line is missing, does
    // not read or holds a number outside its range (with show, the wrong
    // name or "<file>(<line>): <name> <value> is outside <low>..<high>").
    bool load(File* file, bool show);
    void save(File* file, bool withComments) const;
    // The values of a cleared party table.
    void setDefault();

    int32_t type;
    bool hasDisplayName;
    char displayName[NAME_SIZE];
    char displayImage[IMAGE_SIZE];
    bool isDiplomat;
    TextBuffer description;
    int32_t slotConstraint;
    bool required;
    int32_t ordinal;
    int32_t aiType;
    int32_t startPosConstraint;
    int32_t startPos;
    int32_t factionConstraint;
    int32_t faction;
    int32_t colorConstraint;
    int32_t color;
    int32_t teamConstraint;
    int32_t team;
    int32_t attitude;
    bool attitudeImprovable;
    bool attitudeDegradable;
    int32_t blood;
    int32_t maintenance;
    DNA genePool;
    DNA blueprints;
};
