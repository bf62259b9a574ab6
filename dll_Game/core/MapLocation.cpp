/*
 * Builds a map location from its name: the constructor reads a position from a small text file and
 * loads an icon, while the description stays empty until setDescription fills it from a world
 * text. The name is copied first because both paths are built from that copy, cut to 99
 * characters.
 */
#include "core/MapLocation.h"

#include "foundation/File.h"
#include "foundation/TextBuffer.h"
#include "framework/Framework.h"
#include "graphics/ITextureManager.h"
#include "core/TextFormat.h"

#include <cstdio>

namespace {

ResourceHandle<ITexture> loadIcon(const char* name) {
    if (!ITextureManager::manager)
        return ResourceHandle<ITexture>();
    char path[400];
    std::snprintf(path, sizeof path, "../data/resources/textures/interface/icons/locations/%s.dds", name);
    if (!File::exists(path))
        std::snprintf(path, sizeof path, "%s", "../data/resources/bodies/backgrounds/unknown.dds");
    return ITextureManager::manager->load(path, true, true);
}

} // namespace

MapLocation::MapLocation(const char* locationName, int locationId)
    : id(locationId), description(new TextBuffer(DESCRIPTION_LINES)) {
    std::snprintf(name, sizeof name, "%s", locationName ? locationName : "");
    char path[700];
    std::snprintf(path, sizeof path, "%s/locations/%s.ml",
                  Framework::framework ? Framework::framework->worldFolder : ".", name);
    File file;
    // A missing file or a short first line leaves the location at (0, 0).
    if (file.open(path, File::READ, File::TEXT))
        if (const char* line = file.getLine()) {
            int a = 0, b = 0;
            // Both numbers must parse before either is stored: a line "120" converts one value, so
            // x stays 0 too.
            if (std::sscanf(line, "%d %d", &a, &b) == 2) {
                x = a;
                y = b;
            }
        }
    icon = loadIcon(name);
}

MapLocation::~MapLocation() {
    // The location owns the buffer its constructor allocated; copying is deleted, so it is freed
    // once.
    delete description;
}

bool MapLocation::setDescription(int text) {
    // Recorded before the read, so descId names the requested text even when reading fails.
    descId = text;
    if (text == -1) {
        description->Clear();
        return true;
    }
    char first[1024];
    if (!readWorldText(text, first, sizeof first))
        return false;
    description->fromFormattedString(first, tooltipFont());
    return true;
}
