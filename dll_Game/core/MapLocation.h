#pragma once

#include "graphics/ITexture.h"
#include "graphics/ResourceHandle.h"

#include <cstdint>

class TextBuffer;

// One location of a campaign world's map, an element of the TMapLocation
// enumeration.
class MapLocation {
public:
    enum { NAME_SIZE = 100, DESCRIPTION_LINES = 30 };
    // The values of the TMapLocationStatus enumeration.
    enum Status { HIDDEN = 0, UNAVAILABLE = 1, AVAILABLE = 2, OBJECTIVE = 3 };

    // Reads "<world>/locations/<name>.ml" (x and y on its first line; a
    // missing file or a short line leaves them 0) and the icon.
    MapLocation(const char* name, int id);
    ~MapLocation();
    MapLocation(const MapLocation&) = delete;
    MapLocation& operator=(const MapLocation&) = delete;

    // descId: a TText value; -1 empties the description. False when the text
    // "<world>/texts/<name>.txt" cannot be read (the description stays).
    bool setDescription(int descId);

    char name[NAME_SIZE];
    int32_t id;
    int32_t x = 0;
    int32_t y = 0;
    ResourceHandle<ITexture> icon;
    int32_t status = 0;
    int32_t descId = -1;
    TextBuffer* description;
};
