// The ship lines of a definition on a fixed body: a prototype is made or
// refused, its panels and buttons within their records.
#include "FuzzShips.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    World* world = fuzz::shipWorld();
    static bool body = [] {
        fuzz::tree().write("data/resources/bodies/probe/probe.skel",
                           "1\nbone\n0\n-1\n-1\n0 0 0 1 0 0 0 1 1 1\n0\n}\n");
        return true;
    }();
    (void)body;
    fuzz::tree().write("data/objects/entities/probe.ent",
                       std::string(fuzz::shipHeader()) +
                           std::string(reinterpret_cast<const char*>(data), size));
    fuzz::makeProbe(world);
    return 0;
}
