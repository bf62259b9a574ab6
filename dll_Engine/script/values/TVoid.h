#pragma once

#include "script/values/TWord.h"

// No value: nothing is written or shown, and a read always fails.
class TVoid : public TWord {
public:
    bool loadValue(void*, File*) override { return false; }
    void saveValue(const void*, File*, int) override {}
    void toString(const void*, char*, bool) override {}
};
