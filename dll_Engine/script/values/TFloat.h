#pragma once

#include "script/values/TWord.h"

// A 32-bit float kept in the word, written with "%f" where that reads back
// to the same bits and with nine significant digits otherwise.
class TFloat : public TWord {
public:
    bool loadValue(void* value, File* file) override;
    void saveValue(const void* value, File* file, int indent) override;
    void toString(const void* value, char* text, bool full) override;
};
