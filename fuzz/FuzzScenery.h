#pragma once

// What the scenery targets share: the game's tables (with our effect
// definitions of the solids, gates and props).
#include "GameTablesFuzz.h"

#include "FuzzLines.h"

#include <string>

namespace fuzz {

inline void sceneryTables() {
    static bool ready = [] {
        RunTree& t = tree();
        const char* quake = "quaker owner birth {\nstrength 1\nlifetime 1\nradius 10\nscaling 0\n}\n";
        for (const char* name :
             {"asteroid_producing_dust", "asteroid_explode", "gate/enabled", "gate/disabled", "gate/jump_in",
              "gate/jump_from", "prop/altar_smoke", "prop/beacon"})
            t.write(std::string("data/objects/effects/") + name + ".eff", quake);
        fuzzgame::setUp();
        return true;
    }();
    (void)ready;
}

} // namespace fuzz
