#pragma once

#include "script/EnumElement.h"

// A table of loaded objects kept index for index beside an enumeration (the
// world's prototypes, the game's weapon, modifier and party tables). It is
// rebuilt whenever the enumerations are; the type does not own it.
class ExternTable {
public:
    virtual ~ExternTable() = default;
    // Drops every entry.
    virtual void clear() = 0;
    // (Re)loads the entry of the element at index from its file in that layer.
    virtual bool load(int index, EnumElement::Layer layer) = 0;
    // Whether the file at path is a valid definition for the table.
    virtual bool check(const char* path, char* message) = 0;
    // Removes the entry of the element with that value.
    virtual void remove(int value) = 0;
};
