/*
 * Cuts a private copy of a line into tokens and compares texts without regard to ASCII case. next
 * skips separators, then takes characters up to the following one, and leaves pos there for the
 * next call. The token lives in one member, so a returned pointer lasts until next is called
 * again.
 */
#include "foundation/LineTokens.h"

#include <cstring>

LineTokens::LineTokens(const char* line, int maxChars) : pos(0) {
    if (line)
        copy.assign(line, strnlen(line, maxChars > 0 ? maxChars : 0));
}

const char* LineTokens::next() {
    int n = (int)copy.size();
    while (pos < n && isSeparator(copy[pos]))
        ++pos;
    if (pos >= n)
        return nullptr;
    int start = pos;
    while (pos < n && !isSeparator(copy[pos]))
        ++pos;
    token.assign(copy, start, pos - start);
    return token.c_str();
}

bool LineTokens::sameNoCase(const char* a, const char* b) {
    return a && b && compareNoCase(a, b) == 0;
}

bool LineTokens::samePrefixNoCase(const char* a, const char* b, size_t n) {
    if (!a || !b)
        return false;
    for (size_t i = 0; i < n; ++i) {
        int x = (unsigned char)a[i], y = (unsigned char)b[i];
        if (x >= 'A' && x <= 'Z')
            x += 'a' - 'A';
        if (y >= 'A' && y <= 'Z')
            y += 'a' - 'A';
        if (x != y)
            return false;
        // x equals y here, so both texts ended together; going on would read past their ends.
        if (!x)
            return true;
    }
    return true;
}

int LineTokens::compareNoCase(const char* a, const char* b) {
    for (;; ++a, ++b) {
        int x = (unsigned char)*a, y = (unsigned char)*b;
        if (x >= 'A' && x <= 'Z')
            x += 'a' - 'A';
        if (y >= 'A' && y <= 'Z')
            y += 'a' - 'A';
        if (x != y || !x)
            return x - y;
    }
}
