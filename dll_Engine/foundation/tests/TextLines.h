#pragma once

#include "foundation/TextBuffer.h"

#include <string>
#include <vector>

using Lines = std::vector<std::string>;

// The lines of a text buffer, to compare with the expected texts.
inline Lines linesOf(const TextBuffer& b) {
    Lines out;
    for (int i = 0; i < b.getNumLines(); ++i)
        out.push_back(b.getLine(i));
    return out;
}
