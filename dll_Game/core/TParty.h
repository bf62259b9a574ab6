#pragma once

#include "script/Type.h"
#include "script/values/TReference.h"

// Script type Party: a party of the current world. Its elements are the
// ".party" files of the world's "parties" folder, numbered densely by the
// world's "parties" ids so that an element's index is its party number; the
// world definition's party table is loaded beside them.
class TParty : public TReference {
public:
    enum { ID = Type::FIRST_GAME_TYPE + 10 };
    void initEnumeration(const char* text) override;
};
