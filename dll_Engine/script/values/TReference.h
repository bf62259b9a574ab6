#pragma once

#include "script/values/TWord.h"

// A value naming an element (a file of the world or the data), written as
// the number and a comment with the element's name: "3 //intro".
class TReference : public TWord {
public:
    void saveValue(const void* value, File* file, int indent) override;
    void toString(const void* value, char* text, bool full) override;
};
