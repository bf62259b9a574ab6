/*
 * Turns text into range-checked numbers and words the message for a value that is refused. Both
 * parsers write out only on success, so a caller's earlier value or default survives a refusal.
 */
#include "foundation/CheckedNumber.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace CheckedNumber {

namespace {
const char* skipBlanks(const char* p) {
    while (*p == ' ' || *p == '\t')
        ++p;
    return p;
}

// At most this much of a value is quoted in a refusal.
const int QUOTED = 40;
} // namespace

bool parseInt(const char* text, int64_t low, int64_t high, int64_t& out) {
    if (!text)
        return false;
    const char* p = skipBlanks(text);
    // Checking for a digit here stops strtoll from skipping further white space, such as a line
    // break, and finding a number after it.
    const char* digits = *p == '-' || *p == '+' ? p + 1 : p;
    if (*digits < '0' || *digits > '9')
        return false;
    // strtoll reports overflow only through errno and never resets it, so an old ERANGE would
    // refuse a good number. With 0..255, "12abc" gives 12 and "300" is refused.
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(p, &end, 10);
    if (errno == ERANGE || end == p || v < low || v > high)
        return false;
    out = v;
    return true;
}

bool parseFloat(const char* text, double low, double high, double& out) {
    if (!text)
        return false;
    const char* p = skipBlanks(text);
    char* end = nullptr;
    const double v = std::strtod(p, &end);
    // strtod also accepts "inf" and "nan" and overflows to infinity; isfinite turns these away
    // whatever the range.
    if (end == p || !std::isfinite(v) || !inRange(v, low, high))
        return false;
    out = v;
    return true;
}

std::string outside(const char* file, int line, const char* name, const char* value, int64_t low,
                    int64_t high) {
    char text[600];
    // The precisions cap each text, so the whole message fits the buffer.
    std::snprintf(text, sizeof text, "%.300s(%d): %.60s %.*s is outside %lld..%lld", file ? file : "", line,
                  name ? name : "", QUOTED, value ? value : "", (long long)low, (long long)high);
    return text;
}

std::string outside(const char* file, int line, const char* name, const char* value, double low,
                    double high) {
    char text[600];
    std::snprintf(text, sizeof text, "%.300s(%d): %.60s %.*s is outside %g..%g", file ? file : "", line,
                  name ? name : "", QUOTED, value ? value : "", low, high);
    return text;
}

} // namespace CheckedNumber
