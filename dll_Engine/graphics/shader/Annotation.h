#pragma once

#include "graphics/shader/ShaderCodes.h"

// A named value attached to a parameter, technique, pass or program: a text
// (type PT_STRING) or a flag (PT_BOOL). Plain data, copied bytewise.
class Annotation {
public:
    enum { NAME_SIZE = 32, TEXT_SIZE = 256 };

    Annotation();

    const char* getName() const { return name; }
    int getType() const { return type; }
    float getFloat() const { return floats[0]; }
    void getFloat(float* out, int n) const;
    bool getBool() const { return flag; }
    void setBool(bool b) { flag = b; }
    const char* getString() const { return text; }

    char name[NAME_SIZE];
    int type;
    float floats[4];
    char text[TEXT_SIZE];
    bool flag;
};

static_assert(sizeof(Annotation) == 312, "annotations are copied as 312-byte records");
