// A shot's definition and state text, read by a beam and a projectile in
// both modes: reading never fails, every field keeps its kind, the effect
// definition is a known one or none, and what was read levels and fires
// nothing out of range.
#include "GameTablesFuzz.h"

#include "entities/Beam.h"
#include "entities/Projectile.h"
#include "foundation/File.h"

namespace {

template <class T> void readBoth(const char* path) {
    for (int mode : {WeaponEntity::DEFINITION_MODE, WeaponEntity::STATE_MODE}) {
        T shot(nullptr);
        int total = 0, definitionCount = 0;
        Field* fields = shot.getFields(&total, &definitionCount);
        int32_t kinds[16];
        for (int i = 0; i < total; ++i)
            kinds[i] = fields[i].kind;
        File file(path, File::READ, File::TEXT);
        fuzz::check(shot.loadDefinition(&file, mode), "a shot always reads");
        for (int i = 0; i < total; ++i) {
            fuzz::check(fields[i].kind == kinds[i], "fields keep their kinds");
            fields[i].levelAndModify(2.0f);
        }
        fuzz::check(shot.effectDefinition == -1 || shot.getDefinition(), "the definition is known or none");
        int count = 0, indices[10];
        shot.collectModifiers(&count, indices, 10);
        fuzz::check(count >= 0 && count <= 10, "modifiers within their room");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzgame::setUp();
    fuzz::write("data/objects/entities/fuzz_shot.txt", data, size);
    readBoth<Beam>("../data/objects/entities/fuzz_shot.txt");
    readBoth<Projectile>("../data/objects/entities/fuzz_shot.txt");
    return 0;
}
