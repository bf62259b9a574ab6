// The text form of an EffectId (the script type Effect's saved value): a
// count above 20, an index outside 0..19 or a text that ends early is
// refused with every record untouched; what reads saves and reads back the
// same active records.
#include "GameTablesFuzz.h"

#include "core/EffectId.h"
#include "foundation/File.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzgame::setUp();
    fuzz::write("data/effect_id.txt", data, size);
    EffectId id;
    id.entries[4].active = true;
    id.entries[4].eventMask = 3;
    const EffectId before = id;
    bool read;
    {
        File in("../data/effect_id.txt", File::READ, File::TEXT);
        read = id.load(&in);
    }
    if (!read) {
        fuzz::check(std::memcmp(&id, &before, sizeof id) == 0, "a refused text changes nothing");
        return 0;
    }
    fuzz::check(id.countActive() <= EffectId::NUM_ENTRIES, "at most twenty records");
    {
        File out("../data/effect_id_out.txt", File::WRITE, File::TEXT);
        id.save(&out, 1);
    }
    EffectId back;
    File in("../data/effect_id_out.txt", File::READ, File::TEXT);
    fuzz::check(back.load(&in), "what reads saves and reads back");
    // inactive records keep whatever they held, and are not saved
    for (int i = 0; i < EffectId::NUM_ENTRIES; ++i) {
        const FiredWeaponEffect& a = id.entries[i];
        const FiredWeaponEffect& b = back.entries[i];
        fuzz::check(a.active == b.active, "and reads back the same records");
        if (a.active)
            fuzz::check(a.kind == b.kind && a.eventMask == b.eventMask &&
                            a.target.getId() == b.target.getId(),
                        "with the same words");
    }
    return 0;
}
