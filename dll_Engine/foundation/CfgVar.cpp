/*
 * Builds and rewrites the fixed-size records that hold one setting each. The constructors go
 * through init, which clears the record before the typed value is stored; the setters clear the
 * value and switch the type. Texts pass through copyText on both routes.
 */
#include "foundation/CfgVar.h"

#include <cstring>

namespace {

// Copies text into a field of size bytes, cut and zero-terminated, leaving
// out line breaks and double quotes.
void copyText(char* out, int size, const char* text) {
    int n = 0;
    if (text) {
        // The limit counts characters kept, not characters read, so dropped ones take no room.
        for (const char* p = text; *p && n < size - 1; ++p) {
            if (*p == '\n' || *p == '\r' || *p == '"')
                continue;
            out[n++] = *p;
        }
    }
    out[n] = 0;
}

} // namespace

bool CfgVar::isStorableName(const char* n) {
    if (!n || !*n || *n == ';')
        return false;
    size_t length = std::strlen(n);
    return length < NAME_SIZE && std::strcspn(n, " \t=\n\r\"") == length;
}

void CfgVar::init(const char* n, Type t) {
    std::memset(name, 0, sizeof(name));
    // getBool and getInt read a bool through value.i, so the bytes beside value.b must be zero.
    std::memset(&value, 0, sizeof(value));
    if (isStorableName(n))
        std::memcpy(name, n, std::strlen(n));
    type = t;
    flag = 1;
}

CfgVar::CfgVar(const char* n, bool v) {
    init(n, BOOL);
    value.b = v;
}

CfgVar::CfgVar(const char* n, int v) {
    init(n, INT);
    value.i = v;
}

CfgVar::CfgVar(const char* n, float v) {
    init(n, FLOAT);
    value.f = v;
}

CfgVar::CfgVar(const char* n, const char* v) {
    init(n, STRING);
    copyText(value.s, VALUE_SIZE, v);
}

void CfgVar::setBool(bool v) {
    std::memset(&value, 0, sizeof(value));
    type = BOOL;
    value.b = v;
}

void CfgVar::setInt(int v) {
    std::memset(&value, 0, sizeof(value));
    type = INT;
    value.i = v;
}

void CfgVar::setFloat(float v) {
    std::memset(&value, 0, sizeof(value));
    type = FLOAT;
    value.f = v;
}

void CfgVar::setString(const char* v) {
    char clean[VALUE_SIZE];
    // Cleaned into a local copy first, since v may point into this record's own value, which the
    // next line clears.
    copyText(clean, VALUE_SIZE, v);
    std::memset(&value, 0, sizeof(value));
    type = STRING;
    std::memcpy(value.s, clean, sizeof(clean));
}
