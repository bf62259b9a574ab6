/*
 * Handles texts kept in a fixed block of bytes inside the value. Loading, display and assignment
 * share copyText, which cuts and terminates, so what they store always ends in a zero. Reads of a
 * stored value are bounded by VALUE_SIZE as well.
 */
#include "script/values/TString.h"

#include "foundation/File.h"
#include "script/values/ValueLines.h"

#include <cstdio>
#include <cstring>

namespace {

// Copies at most 255 characters: a longer line is cut to the value's room.
void copyText(char* to, const char* from, std::size_t length) {
    // The last byte is kept for the terminator: a length of 300 becomes 255, and the zero lands at
    // index 255.
    if (length > TString::VALUE_SIZE - 1)
        length = TString::VALUE_SIZE - 1;
    // memmove allows source and target to overlap, as when a value is assigned to itself.
    std::memmove(to, from, length);
    to[length] = 0;
}

} // namespace

bool TString::loadValue(void* value, File* file) {
    const char* line = file ? file->getLine() : nullptr;
    if (!line)
        return false;
    const char* open = std::strchr(line, '"');
    if (!open)
        return false;
    const char* start = open + 1;
    // Nothing is escaped, so the next quote ends the text. Without a closing quote the rest of the
    // line is taken.
    const char* close = std::strchr(start, '"');
    std::size_t length = close ? std::size_t(close - start) : std::strlen(start);
    copyText(static_cast<char*>(value), start, length);
    return true;
}

void TString::saveValue(const void* value, File* file, int indent) {
    const char* text = static_cast<const char*>(value);
    valuelines::putIndented(file, indent,
                            std::string("\"") + std::string(text, strnlen(text, VALUE_SIZE)) + "\"");
}

// The target needs room for VALUE_SIZE bytes, since up to 255 characters and a terminator are
// written.
void TString::toString(const void* value, char* text, bool) {
    const char* from = static_cast<const char*>(value);
    copyText(text, from, strnlen(from, VALUE_SIZE));
}

void* TString::newValue(void* where) {
    return newPlainValue(where);
}

void TString::deleteValue(void* value, bool release) {
    deletePlainValue(value, release);
}

// Only the first byte is cleared; the others keep what they held. That is why valueEqual stops at
// the terminator instead of comparing the whole block.
void TString::initValue(void* value) {
    static_cast<char*>(value)[0] = 0;
}

void TString::assignValue(void* value, const void* source) {
    const char* from = static_cast<const char*>(source);
    copyText(static_cast<char*>(value), from, strnlen(from, VALUE_SIZE));
}

bool TString::valueEqual(const void* a, const void* b) {
    return std::strncmp(static_cast<const char*>(a), static_cast<const char*>(b), VALUE_SIZE) == 0;
}
