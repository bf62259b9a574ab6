#pragma once

#include <string>

// Splits a copy of a text into tokens as the C library's splitter does, but
// without hidden state and with the separators chosen at every call, so a
// reader can change them half-way (the late sub-parameter lists).
class SeparatedTokens {
public:
    // Copies at most maxChars characters of text (null reads as empty).
    SeparatedTokens(const char* text, int maxChars);
    // The next token, or null; the one separator that ended it is consumed.
    const char* next(const char* separators);

private:
    std::string copy;
    std::string token;
    std::size_t pos = 0;
};
