/*
 * Gives one-word values their basic behaviour: decimal text in files, plain copies in memory.
 * Derived types such as TEnum and TFloat replace the text methods but keep the creation, copying
 * and comparison found here.
 */
#include "script/values/TWord.h"

#include "script/values/ValueLines.h"

#include <cstdio>
#include <string>

bool TWord::loadValue(void* value, File* file) {
    std::string token;
    if (!valuelines::firstToken(file, token))
        return false;
    *static_cast<int32_t*>(value) = valuelines::readInt(token.c_str());
    return true;
}

void TWord::saveValue(const void* value, File* file, int indent) {
    valuelines::putIndented(file, indent, std::to_string(word(value)));
}

void TWord::toString(const void* value, char* text, bool) {
    std::snprintf(text, TEXT_SIZE, "%d", word(value));
}

void* TWord::newValue(void* where) {
    return newPlainValue(where);
}

void TWord::deleteValue(void* value, bool release) {
    deletePlainValue(value, release);
}

void TWord::initValue(void* value) {
    *static_cast<int32_t*>(value) = 0;
}

void TWord::assignValue(void* value, const void* source) {
    *static_cast<int32_t*>(value) = word(source);
}

// Derived types are compared by bits too, so under TFloat 0.0 and -0.0 count as different.
bool TWord::valueEqual(const void* a, const void* b) {
    return word(a) == word(b);
}
