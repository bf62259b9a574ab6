// A tag text of a ship's body (each input line one tag): the tag records
// stay within their tables and docking links within the docking table.
#include "FuzzShips.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    World* world = fuzz::shipWorld();
    static bool definition = [] {
        fuzz::tree().write(
            "data/objects/entities/probe.ent",
            std::string(fuzz::shipHeader()) +
                "Probe\nA probe\nprobe //\nnone\n1\n1\n10\n1\n1\nno\n1\n1\n0\n1\n1\n0\n0\n0\n0\n0\n0\n");
        return true;
    }();
    (void)definition;
    fuzz::writeProbeTags(data, size);
    fuzz::makeProbe(world);
    return 0;
}
