#pragma once

#include <cstdint>
#include <string>

// Numbers read from saves, worlds, sets, parties, screens and peers: every
// read names the range its use allows, and a value outside it (or one that
// does not fit the type, or a float that is not finite) is refused rather
// than wrapped, cut or converted with undefined behaviour.
namespace CheckedNumber {

// The decimal integer at the text's start (blanks before it skipped, what
// follows it ignored); false when there is none or it lies outside low..high.
bool parseInt(const char* text, int64_t low, int64_t high, int64_t& out);
template <class T> bool parseInt(const char* text, int64_t low, int64_t high, T& out) {
    int64_t v = 0;
    if (!parseInt(text, low, high, v))
        return false;
    out = static_cast<T>(v);
    return true;
}

// A finite decimal number at the text's start inside low..high.
bool parseFloat(const char* text, double low, double high, double& out);

// A float is finite and inside low..high: only then may it become an integer.
inline bool inRange(double x, double low, double high) {
    return x >= low && x <= high; // false for NaN
}

// The refusal: "<file>(<line>): <name> <value> is outside <low>..<high>".
std::string outside(const char* file, int line, const char* name, const char* value, int64_t low,
                    int64_t high);
std::string outside(const char* file, int line, const char* name, const char* value, double low, double high);

} // namespace CheckedNumber
