/*
 * Writes text into fixed fields, cutting what does not fit, ending it with a zero and telling the
 * caller whether anything was lost.
 */
#include "foundation/TextCut.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace TextCut {

bool format(char* out, std::size_t size, const char* pattern, ...) {
    if (!out || size == 0)
        return false;
    va_list args;
    va_start(args, pattern);
    const int n = std::vsnprintf(out, size, pattern, args);
    va_end(args);
    if (n < 0) {
        out[0] = 0;
        return false;
    }
    // The result excludes the ending zero, so a length equal to size already lost one character.
    return std::size_t(n) < size;
}

bool copy(char* out, std::size_t size, const char* text) {
    if (!out || size == 0)
        return false;
    const char* from = text ? text : "";
    // Looks at no more than size characters, so a long source is not scanned to its end.
    const std::size_t n = strnlen(from, size);
    const std::size_t kept = n < size ? n : size - 1;
    std::memmove(out, from, kept);
    out[kept] = 0;
    return n < size;
}

} // namespace TextCut
