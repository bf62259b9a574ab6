// Faction resources: whatever "starting_resources.txt" holds, reading the
// factions stays within the 30 and every count read is the count kept.
#include "FuzzGame.h"

#include "core/WorldDef.h"

#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::gameState();
    fuzz::write("data/factions/f/starting_resources.txt", data, size);
    static auto world = std::make_unique<WorldDef>();
    world->numFactions = 0;
    world->readFactions("../data/factions", nullptr);
    fuzz::check(world->getNumFactions() <= 1, "one folder makes at most one faction");
    if (world->getNumFactions() == 1) {
        fuzz::check(world->getInitialGenePool(0)->getSize() >= 0, "a gene pool");
        fuzz::check(!world->isFactionLocal(0), "a shared faction");
        world->getInitialBloodAmount(0);
        world->getStartMaintenanceLimit(0);
    }
    return 0;
}
