/*
 * Fills three fixed tables of line drawings from the .sym files in each set's folder.
 * loadSymbolShapes walks symbolSets, loadSymbolSet lists one folder and gives each entry the next
 * slot, and readShape parses that entry's text into the slot. The sets point at the global arrays,
 * so loading overwrites shapes in place. Whatever exceeds a limit is reported in a message box,
 * and loading goes on with what fits.
 */
#include "core/SymbolShapes.h"

#include "drivers/ISystem.h"
#include "platform/MessageBox.h"
#include "foundation/File.h"
#include "foundation/FileServer.h"
#include "foundation/LineTokens.h"
#include "core/NameText.h"
#include "foundation/TextCut.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

SymbolShape specialSymbols[SPECIAL_SYMBOLS];
SymbolShape shipSymbols[SHIP_SYMBOLS];
SymbolShape teamSymbols[TEAM_SYMBOLS];
SymbolSet symbolSets[3] = {{"special", specialSymbols, SPECIAL_SYMBOLS, 0},
                           {"ship", shipSymbols, SHIP_SYMBOLS, 0},
                           {"team", teamSymbols, TEAM_SYMBOLS, 0}};

namespace {

void report(const char* format, const char* path, int limit) {
    char text[600];
    std::snprintf(text, sizeof text, format, path, limit);
    ISystem::showMsgBox(text, "Error loading symbol", MB_OK | MB_ICONERROR);
}

// A missing token counts as 0, so a short line still gives a whole segment.
float number(LineTokens& tokens) {
    const char* t = tokens.next();
    return t ? float(std::atof(t)) : 0.0f;
}

void readShape(SymbolShape& shape, const std::string& path, const char* fileName) {
    shape = SymbolShape();
    File file(path.c_str(), File::READ, File::TEXT);
    if (!file.isOpen())
        return;
    // The name is set only once the file is open; a file that can't be opened leaves an empty,
    // nameless shape in its slot.
    TextCut::copy(shape.name, sizeof shape.name, NameText::baseName(fileName).c_str());
    const char* line = file.getLine(false);
    long segments = line ? std::strtol(line, nullptr, 10) : 0;
    if (segments < 0)
        segments = 0;
    if (segments > SymbolShape::MAX_SEGMENTS) {
        report("Symbol %s has more than %d segments; the rest are left out", path.c_str(),
               SymbolShape::MAX_SEGMENTS);
        segments = SymbolShape::MAX_SEGMENTS;
    }
    // With 3 segments pointCount is 6, and the last segment (s = 2) fills points[4] and points[5].
    shape.pointCount = int32_t(2 * segments);
    for (long s = 0; s < segments; ++s) {
        LineTokens tokens(file.getLine(false), File::LINE_SIZE);
        float* a = shape.points[2 * s];
        float* b = shape.points[2 * s + 1];
        a[0] = number(tokens);
        a[1] = number(tokens);
        b[0] = number(tokens);
        b[1] = number(tokens);
    }
}

} // namespace

void loadSymbolSet(SymbolSet& set) {
    std::string folder = std::string("../data/symbols/") + set.name;
    std::vector<FileEntry> entries;
    FileServer::instance().listFiles((folder + "/*.sym").c_str(), entries);
    // Counting restarts at slot 0, so another load replaces the shapes; slots past the new count
    // keep their old contents.
    set.count = 0;
    for (const FileEntry& entry : entries) {
        if (set.count >= set.capacity) {
            report("Too many symbols in %s (at most %d); the rest are left out", folder.c_str(),
                   set.capacity);
            break;
        }
        SymbolShape& shape = set.shapes[set.count++];
        shape = SymbolShape();
        if (!entry.isFolder())
            readShape(shape, folder + "/" + entry.name, entry.name);
    }
}

void loadSymbolShapes() {
    for (SymbolSet& set : symbolSets)
        loadSymbolSet(set);
}
