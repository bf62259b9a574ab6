#pragma once

#include <map>
#include <string>

// The preprocessor's defined symbols, by name (case-sensitive), each with a
// value text.
class PreprocSymbols {
public:
    // Takes a "#define" line or a bare name: one word defines it with "0"
    // ("#define" alone defines nothing), two words define the second with
    // "0", three define the second with the third as value; more words are
    // ignored. Words longer than 255 characters are cut.
    void add(const char* text);
    bool isDefined(const std::string& name) const { return symbols.count(name) != 0; }
    // Empty when not defined.
    std::string value(const std::string& name) const;
    void clear() { symbols.clear(); }

    std::map<std::string, std::string> symbols;
};
