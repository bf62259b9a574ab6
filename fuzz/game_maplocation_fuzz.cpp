// A map location's ".ml" file: any first line (or none) makes a location,
// with its name kept within its field.
#include "FuzzGame.h"

#include "core/MapLocation.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::gameState();
    std::snprintf(Framework::framework->worldFolder, sizeof Framework::framework->worldFolder, "%s",
                  "../worlds/fuzz");
    fuzz::write("worlds/fuzz/locations/place.ml", data, size);
    MapLocation location("place", 3);
    fuzz::check(location.id == 3 && location.status == 0 && location.descId == -1, "a new location's state");
    fuzz::check(std::strcmp(location.name, "place") == 0, "the name is kept");
    return 0;
}
