#pragma once

#include <cstddef>

#include <string>

// Splits a copy of one line into tokens separated by blanks, tabs and line
// feeds. Unlike the C library's splitter it keeps no state between lines.
class LineTokens {
public:
    // Copies at most maxChars characters of line (null reads as empty).
    LineTokens(const char* line, int maxChars);

    // The next token, or null when there is none.
    const char* next();
    // Where the next token search starts, as an offset into the copy.
    int offset() const { return pos; }
    const std::string& text() const { return copy; }

    static bool isSeparator(char c) { return c == ' ' || c == '\t' || c == '\n'; }
    // Equal without regard to (ASCII) case; null equals nothing.
    static bool sameNoCase(const char* a, const char* b);
    // Orders without regard to (ASCII) case: below, at or above 0 as a sorts
    // before, with or after b. Neither may be null.
    static int compareNoCase(const char* a, const char* b);
    // The first n characters equal without regard to (ASCII) case, as far as
    // both reach; null equals nothing.
    static bool samePrefixNoCase(const char* a, const char* b, size_t n);

private:
    std::string copy;
    std::string token;
    int pos;
};
