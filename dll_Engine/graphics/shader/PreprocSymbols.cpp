/*
 * Cuts a line into words at blanks and, by the number of words, records a symbol name with its
 * value text in one map, which later lookups read.
 */
#include "graphics/shader/PreprocSymbols.h"

#include <vector>

void PreprocSymbols::add(const char* text) {
    enum { MAX_WORDS = 16, MAX_WORD = 255 };
    std::vector<std::string> words;
    std::string word;
    bool tooMany = false;
    // The loop has no end condition of its own: the closing zero counts as a blank, so the last
    // word is stored before the break. A null text is read as an empty one.
    for (const char* c = text ? text : "";; ++c) {
        bool blank = *c == 0 || *c == ' ' || *c == '\t' || *c == '\n' || *c == '\r';
        if (!blank) {
            if (word.size() < MAX_WORD)
                word += *c;
        } else if (!word.empty()) {
            if (words.size() < MAX_WORDS)
                words.push_back(word);
            else
                tooMany = true;
            word.clear();
        }
        if (!*c)
            break;
    }
    if (tooMany)
        return;
    switch (words.size()) {
    case 1:
        if (words[0] != "#define")
            symbols[words[0]] = "0";
        break;
    case 2:
        symbols[words[1]] = "0";
        break;
    case 3:
        symbols[words[1]] = words[2];
        break;
    default:
        break;
    }
}

std::string PreprocSymbols::value(const std::string& name) const {
    auto it = symbols.find(name);
    return it == symbols.end() ? std::string() : it->second;
}
