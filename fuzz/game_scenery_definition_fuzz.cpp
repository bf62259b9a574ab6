// The definition lines of a solid, a jump gate or a prop (the first byte
// chooses): a solid starts with its full hit points, a gate's effect indices
// name definitions or none, a prop's effect is one of the definitions.
#include "FuzzScenery.h"

#include "entities/JumpGate.h"
#include "entities/Prop.h"
#include "core/Solid.h"
#include "foundation/File.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::sceneryTables();
    if (size < 1)
        return 0;
    fuzz::tree().write("data/objects/entities/scenery/fuzzed.ent", fuzz::text(data + 1, size - 1));
    File file;
    if (!file.open("../data/objects/entities/scenery/fuzzed.ent", File::READ, File::TEXT))
        return 0;
    Type* defs = Type::getType(Attribute::EFFECT_DEFINITION_TYPE_ID);
    const int definitions = defs ? defs->elements.getSize() : 0;
    switch (data[0] % 3) {
    case 0:
        if (Solid* s = Solid::loadDefinition(nullptr, &file)) {
            fuzz::check(s->hitPoints == float(s->startHP), "a solid starts with its full hit points");
            fuzz::check(s->effects[Solid::DUST].effectIndex < definitions,
                        "the dust is a definition or none");
            delete s;
        }
        break;
    case 1:
        if (JumpGate* g = JumpGate::loadDefinition(nullptr, &file)) {
            for (int32_t i : JumpGate::effectIndices)
                fuzz::check(i >= -1 && i < definitions, "a gate effect is a definition or none");
            fuzz::check(!(g->flags & JumpGate::CLEARED), "bit 4 stays cleared");
            delete g;
        }
        break;
    default: {
        Prop p(nullptr);
        fuzz::check(p.loadDefinition(&file), "a prop's definition always reads");
        fuzz::check(p.effect.effectIndex >= -1 && p.effect.effectIndex < definitions,
                    "a prop's effect is a definition or none");
        break;
    }
    }
    return 0;
}
