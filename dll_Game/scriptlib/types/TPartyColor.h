#pragma once

#include "script/values/TResource.h"

// Script type PartyColor: a colour of the match's party palette, element i
// named by the palette's colour i. Filled once: an enumeration that has its
// elements keeps them, and without a palette it stays empty.
class TPartyColor : public TResource {
public:
    void initEnumeration(const char* text) override;
};
