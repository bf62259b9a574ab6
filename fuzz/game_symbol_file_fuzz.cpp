// A ".sym" file: any file reads into one shape of at most 25 segments.
#include "GameTablesFuzz.h"

#include "core/SymbolShapes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzgame::setUp();
    fuzz::write("data/symbols/fuzz/shape.sym", data, size);
    SymbolShape shapes[2];
    SymbolSet set = {"fuzz", shapes, 2, 0};
    loadSymbolSet(set);
    fuzz::check(set.count == 1, "one listed file, one slot");
    fuzz::check(shapes[0].pointCount >= 0 && shapes[0].pointCount <= SymbolShape::MAX_POINTS,
                "at most 25 segments");
    return 0;
}
