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
    if (!a || !b)
        return false;
    for (;; ++a, ++b) {
        unsigned char x = (unsigned char)*a, y = (unsigned char)*b;
        if (x >= 'A' && x <= 'Z')
            x = (unsigned char)(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = (unsigned char)(y - 'A' + 'a');
        if (x != y)
            return false;
        if (!x)
            return true;
    }
}
