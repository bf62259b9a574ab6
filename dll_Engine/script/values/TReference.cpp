/*
 * Writes a reference as its number followed by the element's name. Loading is inherited from TWord
 * and takes the first token alone, so the name after "//" is there for readers and is not read
 * back.
 */
#include "script/values/TReference.h"

#include "script/values/ValueLines.h"

#include <cstdio>
#include <string>

void TReference::saveValue(const void* value, File* file, int indent) {
    int v = word(value);
    const EnumElement* e = elements.findByValue(v);
    // The lookup comes first, so "<unspecified>" appears for -1 only if no element has that value.
    const char* shown = e ? e->name : v == -1 ? "<unspecified>" : "<unknown>";
    valuelines::putIndented(file, indent, std::to_string(v) + " //" + shown);
}

void TReference::toString(const void* value, char* text, bool full) {
    int v = word(value);
    const EnumElement* e = elements.findByValue(v);
    if (e)
        std::snprintf(text, TEXT_SIZE, "%s", full ? e->name : withoutPath(e->name));
    else if (v == -1)
        std::snprintf(text, TEXT_SIZE, "<unspecified>");
    else
        std::snprintf(text, TEXT_SIZE, "<unknown: %d>", v);
}
