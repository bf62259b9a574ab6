#include "script/values/TFloat.h"

#include "script/values/ValueLines.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

float asFloat(const void* value) {
    float f;
    std::memcpy(&f, value, sizeof f);
    return f;
}

} // namespace

bool TFloat::loadValue(void* value, File* file) {
    std::string token;
    if (!valuelines::firstToken(file, token))
        return false;
    float f = std::strtof(token.c_str(), nullptr);
    std::memcpy(value, &f, sizeof f);
    return true;
}

void TFloat::saveValue(const void* value, File* file, int indent) {
    // "%f" drops the digits of small and odd values; a save must give the
    // script the same float back, so those are written with the nine
    // significant digits that always read back to the same bits.
    char text[TEXT_SIZE];
    toString(value, text, true);
    float f = asFloat(value);
    float back = std::strtof(text, nullptr);
    if (std::memcmp(&back, &f, sizeof f) != 0)
        std::snprintf(text, sizeof text, "%.9g", double(f));
    valuelines::putIndented(file, indent, text);
}

void TFloat::toString(const void* value, char* text, bool) {
    std::snprintf(text, TEXT_SIZE, "%f", double(asFloat(value)));
}
