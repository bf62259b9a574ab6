/*
 * Turns the text of a light list into at most three lights and the fog values. parse walks the
 * string with one moving pointer: the count, the light records, then the remaining lines split at
 * tabs. It sets the light count and the fog afresh, so the same object can parse again, though
 * lights past the count keep old values.
 */
#include "graphics/SkyLights.h"

#include "foundation/File.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
// Reads up to max numbers from s, any whitespace between them; the count read.
int readNumbers(const char*& s, float* out, int max, bool lastWhole = false) {
    int n = 0;
    while (n < max) {
        char* end = nullptr;
        float v;
        // With lastWhole the number in the last place is read as an integer, so "0.5" there gives
        // 0.
        if (lastWhole && n == max - 1)
            v = float(std::strtol(s, &end, 10));
        else
            v = std::strtof(s, &end);
        // Nothing converted, at a word or the end of the text: s stays where it is.
        if (end == s)
            break;
        out[n++] = v;
        s = end;
        // A whole number read from "0.5" leaves ".5": skip the rest of it.
        while (*s && *s != ' ' && *s != '\t' && *s != '\n' && *s != '\r')
            ++s;
    }
    return n;
}

std::vector<std::string> splitTabs(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', start);
        // Empty fields are kept: two tabs in a row give an empty field between them.
        fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos)
            return fields;
        start = tab + 1;
    }
}
} // namespace

bool SkyLights::readText(const char* path, std::string& out) {
    File f;
    if (!path || !f.open(path, File::READ, File::TEXT))
        return false;
    out.clear();
    while (const char* line = f.getLine(true)) {
        out += line;
        out += '\n';
    }
    return true;
}

void SkyLights::parse(const std::string& text) {
    const char* s = text.c_str();
    char* end = nullptr;
    long count = std::strtol(s, &end, 10);
    if (end == s || count < 0)
        count = 0;
    // The count's line ends here.
    s = std::strchr(s, '\n');
    // Without a line end, s moves to the terminating zero and the loops below find nothing.
    s = s ? s + 1 : text.c_str() + text.size();
    numLights = 0;
    bool readAny = false;
    for (long i = 0; i < count; ++i) {
        float v[6];
        if (readNumbers(s, v, 6) < 6)
            break;
        readAny = true;
        // Records past the third are still read, to bring s beyond them to the key lines.
        if (numLights < MAX_LIGHTS) {
            Light& l = lights[numLights++];
            l = Light();
            l.position[0] = v[0];
            l.position[1] = v[1];
            l.position[2] = v[2];
            l.position[3] = 1.0f;
            for (int k = 0; k < 3; ++k)
                l.diffuse[k] = l.specular[k] = v[3 + k];
            l.diffuse[3] = l.specular[3] = 1.0f;
        }
    }
    // The rest of the line of the last light record, then the key lines.
    if (readAny) {
        // With a count of 0, s already stands at the start of a key line, and this skip would lose
        // it.
        const char* eol = std::strchr(s, '\n');
        s = eol ? eol + 1 : text.c_str() + text.size();
    }

    fogColor[0] = fogColor[1] = fogColor[2] = 0.5f;
    fogColor[3] = 1.0f;
    fogStart = 400.0f;
    fogEnd = 3000.0f;
    while (*s) {
        const char* next = std::strchr(s, '\n');
        std::string line(s, next ? std::size_t(next - s) : std::strlen(s));
        s = next ? next + 1 : s + line.size();
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::vector<std::string> fields = splitTabs(line);
        // A trailing tab makes a third field, so such a line is ignored.
        if (fields.size() != 2)
            continue;
        const char* value = fields[1].c_str();
        if (fields[0] == "fogColor") {
            float c[4];
            // Three numbers set red, green and blue and leave alpha at 1.
            const int n = readNumbers(value, c, 4, true);
            for (int k = 0; k < n; ++k)
                fogColor[k] = c[k];
        } else if (fields[0] == "fogStart" || fields[0] == "fogEnd") {
            float v;
            if (readNumbers(value, &v, 1) == 1)
                (fields[0] == "fogStart" ? fogStart : fogEnd) = v;
        }
    }
}
