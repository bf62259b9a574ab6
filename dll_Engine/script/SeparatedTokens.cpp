/*
 * Cuts one token per call out of its own copy of the text. The returned pointer leads into one
 * reused string that the next call overwrites, and runs of separators give no empty tokens.
 */
#include "script/SeparatedTokens.h"

#include <cstring>

SeparatedTokens::SeparatedTokens(const char* text, int maxChars) {
    if (text)
        copy.assign(text, strnlen(text, std::size_t(maxChars > 0 ? maxChars : 0)));
}

const char* SeparatedTokens::next(const char* separators) {
    while (pos < copy.size() && std::strchr(separators, copy[pos]))
        ++pos;
    if (pos >= copy.size())
        return nullptr;
    std::size_t end = pos;
    while (end < copy.size() && !std::strchr(separators, copy[end]))
        ++end;
    token.assign(copy, pos, end - pos);
    pos = end < copy.size() ? end + 1 : end;
    return token.c_str();
}
