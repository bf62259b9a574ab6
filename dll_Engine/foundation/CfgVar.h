#pragma once

#include "foundation/IntConvert.h"

#include <cstdint>

// One setting of the configuration: a name and a typed value in a fixed
// record. Callers read the value by the type they expect (a bool or an int
// also reads as the int 0 or 1) and may write a new one through it.
struct CfgVar {
    enum Type : int32_t { BOOL = 0, INT = 1, FLOAT = 2, STRING = 3 };
    enum { NAME_SIZE = 32, VALUE_SIZE = 128 };

    char name[NAME_SIZE];
    int32_t type;
    union Value {
        bool b;
        int32_t i;
        float f;
        char s[VALUE_SIZE];
    } value;
    // 1 when the variable is created; set by Config::add.
    uint8_t flag;

    // Each clears the whole value to zero bytes, sets the flag and stores the
    // name and the value (a text cut to 127). A name that would not read back
    // from the file as itself is refused: the record gets an empty name,
    // which the configuration does not take.
    CfgVar(const char* name, bool v);
    CfgVar(const char* name, int v);
    CfgVar(const char* name, float v);
    CfgVar(const char* name, const char* v);

    bool getBool() const {
        return type == STRING ? value.s[0] != 0 : type == FLOAT ? value.f != 0.0f : value.i != 0;
    }
    int getInt() const { return type == FLOAT ? IntConvert::toInt(value.f) : type == STRING ? 0 : value.i; }
    float getFloat() const { return type == FLOAT ? value.f : type == STRING ? 0.0f : float(value.i); }
    // The text of a string variable, "" for the other types.
    const char* getString() const { return type == STRING ? value.s : ""; }

    // Setting at run time keeps the type's form: a text loses its line breaks
    // and double quotes, so that writing the file back adds no line and the
    // value reads back as written.
    void setBool(bool v);
    void setInt(int v);
    void setFloat(float v);
    void setString(const char* v);

    // Whether a name is written and read back unchanged: 1 to 31 characters,
    // no blank, tab, '=', line break or double quote, not starting with ';'.
    static bool isStorableName(const char* name);

private:
    void init(const char* name, Type t);
};
