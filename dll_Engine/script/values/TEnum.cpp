/*
 * Keeps enumeration values as numbers in memory and as symbols in text. initEnumeration builds the
 * element list from an inline text; loading then looks a symbol up in that list, and saving and
 * display go the other way through symbolOf. The list must therefore be built before values are
 * read or written.
 */
#include "script/values/TEnum.h"

#include "script/SeparatedTokens.h"
#include "script/values/ValueLines.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

bool TEnum::loadValue(void* value, File* file) {
    std::string token;
    if (!valuelines::firstToken(file, token))
        return false;
    // An unknown symbol is reported and read as -1.
    *static_cast<int32_t*>(value) = elements.getValue(token.c_str());
    return true;
}

// A value without an element still gives a usable text: 7 becomes "7".
std::string TEnum::symbolOf(int value) const {
    const EnumElement* e = elements.findByValue(value);
    return e ? std::string(e->name) : std::to_string(value);
}

void TEnum::saveValue(const void* value, File* file, int indent) {
    valuelines::putIndented(file, indent, symbolOf(word(value)));
}

void TEnum::toString(const void* value, char* text, bool) {
    std::snprintf(text, TEXT_SIZE, "%s", symbolOf(word(value)).c_str());
}

namespace {

// With blanks and "=" both separating, "A=4" and "A = 4" give the same tokens. The closing brace
// is not a separator, so it can stay attached to the token before it.
const char* const SEPARATORS = " \n\t,=;()";

bool endsWithBrace(const std::string& s) {
    return !s.empty() && s.back() == '}';
}

// "%x" when the second character is 'x', else "%d"; the low 32 bits.
int32_t readValue(const std::string& token) {
    // Both conversions stop at the first character that is no digit, so "4}" gives 4 without the
    // brace being cut off. The step through unsigned keeps the bit pattern: "0xffffffff" becomes
    // -1.
    if (token.size() > 1 && token[1] == 'x')
        return int32_t(uint32_t(std::strtoull(token.c_str(), nullptr, 16)));
    return int32_t(uint32_t(uint64_t(std::strtoll(token.c_str(), nullptr, 10))));
}

} // namespace

// An element without a number gets the value before it plus one, starting at 0. So "{ A _ B = 4 _
// C }" gives A = 0, B = 4 and C = 5. Each pass enters with current holding a name or a "_" token.
void TEnum::initEnumeration(const char* text) {
    if (!text)
        return;
    SeparatedTokens tokens(text, int(std::strlen(text)));
    const char* first = tokens.next(SEPARATORS);
    if (!first)
        return;
    // The first character is the "{".
    std::string current = first + 1;
    bool have = true;
    // A brace standing alone leaves nothing behind it, so the first name is the next token; in
    // "{A" the name is already here.
    if (current.empty()) {
        const char* t = tokens.next(SEPARATORS);
        have = t != nullptr;
        current = t ? t : "";
    }
    int32_t next = 0;
    while (have && current[0] != '}') {
        // Any token that starts with "_" counts as a divider, so an element's name cannot start
        // with one.
        if (current[0] == '_') {
            const char* t = tokens.next(SEPARATORS);
            have = t != nullptr;
            current = t ? t : "";
            continue;
        }
        std::string elementName = current;
        // A brace attached to the name, as in "C}", makes this the last element, and no value is
        // looked for.
        bool last = endsWithBrace(elementName);
        if (last)
            elementName.pop_back();
        int32_t value = next;
        if (!last) {
            const char* t = tokens.next(SEPARATORS);
            std::string read = t ? t : "";
            // Only a token starting with a digit is taken as a value. Anything else has already
            // been consumed from the tokenizer, so it is kept as current for the next pass.
            if (t && std::isdigit(static_cast<unsigned char>(read[0]))) {
                value = readValue(read);
                if (endsWithBrace(read)) {
                    last = true;
                } else {
                    const char* after = tokens.next(SEPARATORS);
                    have = after != nullptr;
                    current = after ? after : "";
                }
            } else {
                have = t != nullptr;
                current = read;
            }
        }
        EnumElement e;
        e.setName(elementName.c_str());
        e.value = value;
        e.state = EnumElement::PRESENT;
        elements.add(e);
        // Adding in unsigned makes the step after 0x7fffffff wrap around instead of overflowing a
        // signed integer.
        next = int32_t(uint32_t(value) + 1u);
        if (last)
            break;
    }
}
