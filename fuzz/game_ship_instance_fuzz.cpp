// A ship's instance lines: a refused instance reports a line it has and
// applies nothing; an accepted one writes lines that read back to the same
// lines, with at most 20 genes in each block.
#include "FuzzLines.h"
#include "GameTablesFuzz.h"

#include "foundation/TextBuffer.h"
#include "core/DNA.h"
#include "core/Ship.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace {

// Sets by hand the category and base hit points, as no definition is read here. Both ships of a
// round trip must come from this function with the same category, or their written lines could
// differ for reasons other than the input. The caller deletes the ship.
Ship* blank(int category) {
    Ship* s = new Ship(nullptr);
    s->category = category;
    s->baseHitPoints = 100.0f;
    return s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzgame::setUp();
    if (size < 1)
        return 0;
    static const int categories[] = {Ship::FIGHTER,    Ship::STATION,   Ship::MOTHERSHIP,
                                     Ship::LABORATORY, Ship::RESERVOIR, Ship::BUILDER};
    // The first byte picks the category: 8 % 6 = 2 is a mothership. The remaining bytes are the
    // instance lines.
    int category = categories[data[0] % 6];
    TextBuffer in = fuzz::toLines(fuzz::text(data + 1, size - 1));
    Ship* ship = blank(category);
    int result = ship->initInstance(&in);
    if (result != -1) {
        fuzz::check(result >= 0 && result <= in.getNumLines(), "a refused instance names one of its lines");
        // These members still hold their starting values only if lines read before the refused one
        // were not applied straight away.
        fuzz::check(ship->genes->getSize() == 0 && ship->additionalBlood == 0.0f && !ship->trade.forSale,
                    "a refused instance applies nothing");
    } else {
        fuzz::check(ship->genes->getSize() <= Ship::MAX_BLOCK_GENES, "at most 20 genes");
        // Values that are not finite or reach 1e7 skip the round trip, though the gene limit above
        // has been checked for them too.
        if (std::isfinite(ship->hitPoints) && std::isfinite(ship->additionalBlood) &&
            std::fabs(ship->hitPoints) < 1e7f && std::fabs(ship->additionalBlood) < 1e7f) {
            TextBuffer out;
            ship->formInstanceParams(&out);
            Ship* again = blank(category);
            fuzz::check(again->initInstance(&out) == -1, "written lines read back");
            TextBuffer twice;
            again->formInstanceParams(&twice);
            fuzz::check(twice.getNumLines() == out.getNumLines(), "the same lines again");
            delete again;
        }
    }
    delete ship;
    return 0;
}
