/*
 * Reads and writes a truth value as a word of text. The token "true" matches in upper or lower
 * case, and every other token loads as false.
 */
#include "script/values/TBool.h"

#include "foundation/LineTokens.h"
#include "script/values/ValueLines.h"

#include <cstdio>
#include <string>

bool TBool::loadValue(void* value, File* file) {
    std::string token;
    if (!valuelines::firstToken(file, token))
        return false;
    // Only the low byte is set; the rest of the word keeps what it held.
    int32_t& w = *static_cast<int32_t*>(value);
    int32_t bit = LineTokens::sameNoCase(token.c_str(), "true") ? 1 : 0;
    // The mask clears the low eight bits before the new bit goes in: 0x1234 becomes 0x1201 for
    // "true" and 0x1200 for "false".
    w = int32_t((uint32_t(w) & ~0xffu) | uint32_t(bit));
    return true;
}

void TBool::saveValue(const void* value, File* file, int indent) {
    valuelines::putIndented(file, indent, (uint32_t(word(value)) & 0xffu) ? "true" : "false");
}

void TBool::toString(const void* value, char* text, bool) {
    std::snprintf(text, TEXT_SIZE, "%s", word(value) ? "True" : "False");
}
