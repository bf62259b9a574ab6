#pragma once

#include "foundation/NamedValueLine.h"
#include "foundation/TextBuffer.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

// Reading and writing the instance lines of the world's entity kinds.
namespace instancelines {

// Line i of a buffer, null past its end or without a buffer.
inline const char* line(const TextBuffer* b, int i) {
    return b && i >= 0 && i < b->getNumLines() ? b->getLine(i) : nullptr;
}

// True when a line holds no word.
inline bool blank(const char* text) {
    return !text || text[std::strspn(text, " \t\r\n")] == 0;
}

inline void put(TextBuffer* out, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
inline void put(TextBuffer* out, const char* fmt, ...) {
    char* text = out ? out->allocateLine() : nullptr;
    if (!text)
        return;
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, std::size_t(TextBuffer::LINE_CHARS), fmt, args);
    va_end(args);
}

// The engine's named-value lines: the name in 25 columns, then the value.
inline void putBool(TextBuffer* out, const char* name, bool value) {
    char text[TextBuffer::LINE_CHARS];
    saveBool(text, name, value, nullptr);
    put(out, "%s", text);
}
inline void putInt(TextBuffer* out, const char* name, int value) {
    char text[TextBuffer::LINE_CHARS];
    saveInt(text, name, value, nullptr);
    put(out, "%s", text);
}
inline void putFloat(TextBuffer* out, const char* name, float value) {
    char text[TextBuffer::LINE_CHARS];
    saveFloat(text, name, value, nullptr);
    put(out, "%s", text);
}

} // namespace instancelines
