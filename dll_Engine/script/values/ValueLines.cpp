/*
 * Holds the shared steps for putting a value on a line and taking it off again.
 */
#include "script/values/ValueLines.h"

#include "foundation/File.h"
#include "foundation/LineTokens.h"

#include <cstdint>
#include <cstdlib>

namespace valuelines {

void putIndented(File* file, int indent, const std::string& text) {
    // A negative indent counts as none; cast directly, -1 would become an enormous length.
    std::string line(std::size_t(indent > 0 ? indent : 0), '\t');
    line += text;
    file->putLine(line.c_str());
}

bool firstToken(File* file, std::string& token) {
    const char* line = file ? file->getLine() : nullptr;
    if (!line)
        return false;
    LineTokens tokens(line, File::LINE_SIZE);
    const char* t = tokens.next();
    if (!t)
        return false;
    // Copied because the tokenizer ends with this function.
    token = t;
    return true;
}

int readInt(const char* text) {
    long long v = std::strtoll(text, nullptr, 10);
    // "4294967295" gives -1.
    return int32_t(uint32_t(uint64_t(v)));
}

} // namespace valuelines
