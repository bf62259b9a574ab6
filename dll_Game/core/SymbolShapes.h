#pragma once

#include <cstdint>

// The vector symbols of "../data/symbols": three sets ("special", "ship",
// "team") of line drawings, loaded at start-up.
struct SymbolShape {
    enum { NAME_SIZE = 20, MAX_SEGMENTS = 25, MAX_POINTS = 2 * MAX_SEGMENTS };

    char name[NAME_SIZE] = {};
    // Twice the number of segments.
    int32_t pointCount = 0;
    // Consecutive pairs form the segments.
    float points[MAX_POINTS][2] = {};
};

struct SymbolSet {
    const char* name;
    SymbolShape* shapes;
    int capacity;
    int count;
};

enum { SPECIAL_SYMBOLS = 10, SHIP_SYMBOLS = 50, TEAM_SYMBOLS = 8 };

extern SymbolShape specialSymbols[SPECIAL_SYMBOLS];
extern SymbolShape shipSymbols[SHIP_SYMBOLS];
extern SymbolShape teamSymbols[TEAM_SYMBOLS];
// "special", "ship" and "team", in this order.
extern SymbolSet symbolSets[3];

// Loads the three sets; entries past a set's room and segments past 25 are
// refused with a message naming the file.
void loadSymbolShapes();
// One set: its count is the number of listed entries (a folder takes a slot
// and leaves it empty).
void loadSymbolSet(SymbolSet& set);
