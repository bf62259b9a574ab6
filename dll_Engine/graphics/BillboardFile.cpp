/*
 * Reads a sky's billboard list in two steps: readLines() fetches the text and parse() turns lines
 * into groups, so parsing also works on lines from elsewhere. Parsing replaces the earlier groups
 * and tracks the nearest and farthest squared distance.
 */
#include "graphics/BillboardFile.h"

#include "foundation/File.h"

#include <cstdlib>

namespace {
// Stops at the first text that is not a number and returns how many were read; the rest of out
// stays unwritten.
int readNumbers(const char* s, float* out, int max) {
    int n = 0;
    while (n < max) {
        char* end = nullptr;
        const float v = std::strtof(s, &end);
        if (end == s)
            break;
        out[n++] = v;
        s = end;
    }
    return n;
}

// A count line; negative or unreadable counts are 0.
long readCount(const std::string& line) {
    char* end = nullptr;
    const long n = std::strtol(line.c_str(), &end, 10);
    return end == line.c_str() || n < 0 ? 0 : n;
}
} // namespace

bool BillboardFile::readLines(const char* path, std::vector<std::string>& out) {
    File f;
    if (!path || !f.open(path, File::READ, File::TEXT))
        return false;
    out.clear();
    while (const char* line = f.getLine(false))
        out.push_back(line);
    return true;
}

void BillboardFile::parse(const std::vector<std::string>& in) {
    std::vector<std::string> lines;
    for (const std::string& l : in) {
        std::string t = l;
        // Line ends are removed because a texture path is the whole line and would otherwise carry
        // them.
        while (!t.empty() && (t.back() == '\r' || t.back() == '\n'))
            t.pop_back();
        if (t.find_first_not_of(" \t") != std::string::npos)
            lines.push_back(t);
    }
    groups.clear();
    smallest2 = 10000000.0f;
    largest2 = 0.0f;
    // Index 0 is the first line that is not blank; its content is ignored.
    std::size_t at = 1;
    if (at >= lines.size())
        return;
    const long numGroups = readCount(lines[at++]);
    for (long g = 0; g < numGroups && at < lines.size(); ++g) {
        Group group;
        group.texture = lines[at++];
        const long count = at < lines.size() ? readCount(lines[at++]) : 0;
        for (long i = 0; i < count && at < lines.size(); ++i) {
            float v[9];
            // A short line still uses up one of the group's count.
            if (readNumbers(lines[at++].c_str(), v, 9) < 9)
                continue;
            Billboard b;
            for (int k = 0; k < 3; ++k)
                b.position[k] = v[k];
            for (int k = 0; k < 4; ++k)
                b.orientation[k] = v[3 + k];
            b.height = v[7];
            b.width = v[8];
            // Squared, so no root is needed: position (3, 4, 0) gives 25.
            const float d2 = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
            if (d2 < smallest2)
                smallest2 = d2;
            if (d2 > largest2)
                largest2 = d2;
            group.items.push_back(b);
        }
        groups.push_back(group);
    }
}
