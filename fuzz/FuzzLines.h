#pragma once

// Input text cut into the lines of a text buffer, as instance lines and
// blocks of lines arrive: at most 200 lines, split at line feeds.
#include "foundation/TextBuffer.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace fuzz {

inline TextBuffer toLines(const std::string& text) {
    TextBuffer buffer;
    std::size_t start = 0;
    while (start <= text.size() && buffer.getNumLines() < 200) {
        std::size_t end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        std::snprintf(buffer.allocateLine(), TextBuffer::LINE_CHARS, "%s", line.c_str());
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return buffer;
}

inline std::string text(const uint8_t* data, size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

} // namespace fuzz
