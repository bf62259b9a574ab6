// An ".eff" file: any file reads into at most twenty entries, each read
// entry holds the objects of its kind, and reading it again over the same
// definition never leaves an entry enabled without its objects.
#include "GameTablesFuzz.h"

#include "core/EffectDefinition.h"

#include <cstring>
#include <memory>

namespace {

void checkEntries(const EffectDefinition& d) {
    fuzz::check(d.count >= 0 && d.count <= EffectDefinition::MAX_ENTRIES, "at most twenty entries");
    for (int i = 0; i < d.count; ++i) {
        const WeaponEffectParams& e = d.entries[i];
        fuzz::check(std::strlen(e.name) < sizeof e.name && std::strlen(e.eventText) < sizeof e.eventText,
                    "texts fit their fields");
        if (!e.enabled)
            continue;
        fuzz::check(e.kind != WeaponEffectParams::DAMAGE || e.damage, "a damage entry has its damage");
        fuzz::check(e.kind != WeaponEffectParams::TEMPERATURE || e.temperature,
                    "a temperature entry has its own");
        fuzz::check(e.kind != WeaponEffectParams::CARRIER || e.burst, "a carrier entry has its emitter");
        fuzz::check(e.kind != WeaponEffectParams::VISUAL || e.visual, "a visual entry has its effect");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzgame::setUp();
    fuzz::write("data/objects/effects/fuzz.eff", data, size);
    std::unique_ptr<EffectDefinition> d(new EffectDefinition);
    fuzz::check(EffectDefinitionTable::load(*d, "../data/objects/effects/fuzz.eff"), "the file opens");
    checkEntries(*d);
    // read again over itself, as the interface re-reads a changed file
    fuzz::write("data/objects/effects/fuzz.eff", data, size / 2);
    EffectDefinitionTable::load(*d, "../data/objects/effects/fuzz.eff");
    checkEntries(*d);
    return 0;
}
