#pragma once

#include "graphics/shader/ShaderToken.h"

#include <cstddef>
#include <string>

// Cuts preprocessed shader text into tokens. Blanks, comments and characters
// that start no token are skipped; keywords are matched without regard to
// case, and a word that runs on past a keyword is an identifier. The line
// counter starts at 1 and counts every line end read, skipped or not.
class ShaderScanner {
public:
    // A single token may be at most this long; longer input ends the scan
    // with an overflow error instead of eating memory.
    enum { MAX_TOKEN = 1 << 20 };

    explicit ShaderScanner(const std::string& text);

    // The next token; TK_END at the end of the text. After an overflow,
    // failed() is true and every further call answers TK_END.
    ShaderToken next();
    bool failed() const { return overflow; }
    int line() const { return lineNo; }

private:
    void skipBlanksAndComments();
    void count(size_t from, size_t to);

    std::string text;
    size_t pos = 0;
    int lineNo = 1;
    bool overflow = false;
};

// The token kind of a whole word of letters, digits and underscores
// (TK_INDENTIFIER when it is no keyword).
int classifyShaderWord(const std::string& word);
