/*
 * Makes display text from attribute names and file paths; both functions take null as the empty
 * string.
 */
#include "core/NameText.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace NameText {

std::string beautify(const char* name) {
    std::string out = name ? name : "";
    for (std::size_t i = 0; i < out.size(); ++i) {
        char c = out[i];
        if (c == '_')
            out[i] = ' ';
        else
            out[i] = char(i == 0 ? std::toupper((unsigned char)c) : std::tolower((unsigned char)c));
    }
    return out;
}

std::string baseName(const char* path) {
    std::string name = path ? path : "";
    std::size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos)
        name.erase(0, slash + 1);
    // Searched after the folder is cut, so "a.b/ship" gives "ship", and "ship.old.ord" gives
    // "ship.old".
    std::size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.erase(dot);
    return name;
}

} // namespace NameText
