/*
 * Turns a prototype definition text into a prototype. read takes the lines in a fixed order, fills
 * an EntityParams and hands it, with the file still open, to World::createPrototype. The lines
 * carry no keywords, so their order is the format, and a line that fails ends the read before
 * createPrototype is called. The texts the record points to sit in read's local buffers, so its
 * pointers hold only until read returns.
 */
#include "world/EntityDefinition.h"

#include "foundation/LineTokens.h"
#include "foundation/File.h"
#include "framework/Framework.h"
#include "world/Entity.h"
#include "world/EntityParams.h"
#include "world/SpecificParams.h"
#include "world/World.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

bool (*EntityDefinition::parseType)(const char*, unsigned*) = nullptr;

namespace {
const int WORD = 128;

// The first and second words of a line.
int words(const char* line, char* first, char* second) {
    // Both words start empty, so a one-word line leaves second as "". A blank line makes sscanf
    // answer EOF, a negative number, which is why callers test for less than 1 and not for 0.
    first[0] = second[0] = 0;
    return line ? std::sscanf(line, "%127s %127s", first, second) : 0;
}

bool number(const char* line, long& out) {
    if (!line)
        return false;
    char* end = nullptr;
    errno = 0;
    // Base 0 takes "0x10" as 16 and "010" as 8. Text after the number is ignored.
    out = std::strtol(line, &end, 0);
    return end != line && errno == 0;
}

// A class name, or null for "none".
const char* className(char* word) {
    return LineTokens::sameNoCase(word, "none") ? nullptr : word;
}
} // namespace

const char* EntityDefinition::rootPath(char* out, int size, const char* root) {
    if (!root || !out || size <= 0)
        return nullptr;
    if (LineTokens::sameNoCase(root, "local"))
        std::snprintf(out, std::size_t(size), "%s",
                      Framework::framework ? Framework::framework->worldFolder : ".");
    else if (LineTokens::sameNoCase(root, "global"))
        std::snprintf(out, std::size_t(size), "../data");
    else
        return nullptr;
    return out;
}

Entity* EntityDefinition::read(World& world, const char* name, const char* file) {
    File f;
    if (!file || !f.open(file, File::READ, File::TEXT))
        return nullptr;
    EntityParams p;
    p.protoName = name;
    p.player = -1;

    char* line = f.getLine();
    if (!line)
        return nullptr;
    unsigned type = 0;
    long value = 0;
    if (!(parseType && parseType(line, &type))) {
        if (!number(line, value))
            return nullptr;
        type = unsigned(value);
    }
    p.type = type;
    if (!number(f.getLine(), value))
        return nullptr;
    p.collisionType = int32_t(value);
    line = f.getLine();
    if (!line)
        return nullptr;
    p.protoScaling = float(std::atof(line));
    char first[WORD], second[WORD];
    if (words(f.getLine(), first, second) < 1)
        return nullptr;
    // Only the exact lower-case "yes" turns messages on; any other word reads as no and does not
    // fail the load.
    p.acceptsMessages = std::strcmp(first, "yes") == 0;
    if (!number(f.getLine(), value))
        return nullptr;
    p.realm = int32_t(value);
    char specific[WORD], ai[WORD];
    if (words(f.getLine(), specific, second) < 1 || words(f.getLine(), ai, second) < 1)
        return nullptr;
    p.specificClass = className(specific);
    p.aiScriptClass = className(ai);

    char root[File::MAX_NAME], body[File::MAX_NAME * 2];
    if (words(f.getLine(), first, second) < 2)
        return nullptr;
    // "global tank" gives "../data/resources/bodies/tank". A root name that rootPath does not know
    // leaves bodyPath null, meaning no body, but the line still needs its second word.
    if (rootPath(root, sizeof root, first)) {
        std::snprintf(body, sizeof body, "%s/resources/bodies/%s", root, second);
        p.bodyPath = body;
    }
    char sounds[WORD];
    if (words(f.getLine(), first, sounds) < 2)
        return nullptr;
    if (LineTokens::sameNoCase(first, "local") || LineTokens::sameNoCase(first, "global"))
        p.soundsPath = sounds;

    // The rest of the file is the kind's own.
    SpecificParams sp;
    sp.definitionFile = &f;
    return world.createPrototype(&p, &sp);
}
