#pragma once

#include "script/values/TWord.h"

// 1 (true) or 0 (false) in the word's low byte; written "true" or "false".
class TBool : public TWord {
public:
    bool loadValue(void* value, File* file) override;
    void saveValue(const void* value, File* file, int indent) override;
    void toString(const void* value, char* text, bool full) override;
};
