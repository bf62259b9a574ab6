#include "foundation/TextCut.h"

#include <cstdarg>
#include <cstdio>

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
    return std::size_t(n) < size;
}

} // namespace TextCut
