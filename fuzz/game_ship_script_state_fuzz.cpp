// The saved blocks of both ship behaviours through the entity reader's
// rule: the reader stops before the first line whose first token is "}"
// and leaves it to the engine; what reads writes lines that read back to
// the same lines.
#include "FuzzShips.h"

#include "foundation/File.h"
#include "shipai/GhostScript.h"
#include "shipai/ShipScript.h"
#include "shipai/tests/ShipScriptInside.h"
#include "world/EntityParams.h"
#include "world/EntityType.h"
#include "world/SpecificParams.h"

#include <string>

namespace {

// Paths from the run tree's bin folder, as the game opens its files.
std::string saved(AIScript* script, const std::string& rel) {
    {
        File out(("../" + rel).c_str(), File::WRITE, File::TEXT);
        script->save(&out);
    }
    return fuzz::tree().read(rel);
}

AIScript* readBack(bool ghost, Entity* e, File* in) {
    if (ghost)
        return new GhostScript(e, nullptr, in);
    AIScriptParams p;
    p.entity = e;
    p.stateFile = in;
    return static_cast<AIScript*>(ShipScript::create(&p));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    World* world = fuzz::shipWorld();
    if (size < 1)
        return 0;
    const bool ghost = data[0] & 1;
    const std::string block(reinterpret_cast<const char*>(data) + 1, size - 1);
    fuzz::tree().write("temp/block.txt", block + "\n\t}\nnext\n");
    EntityParams p;
    p.type = EntityType::SHIP;
    p.acceptsMessages = true;
    p.specificClass = "Ship";
    SpecificParams kind;
    Entity* e = world->createEntity(&p, &kind);
    if (!e)
        return 0;
    File in("../temp/block.txt", File::READ, File::TEXT);
    AIScript* script = readBack(ghost, e, &in);
    if (script) {
        const char* next = in.getLine();
        fuzz::check(next != nullptr, "the closing line is left to the engine");
        const std::string first = saved(script, "temp/out1.txt");
        fuzz::tree().write("temp/again.txt", first + "\t}\n");
        File again("../temp/again.txt", File::READ, File::TEXT);
        AIScript* copy = readBack(ghost, e, &again);
        fuzz::check(copy != nullptr, "written lines read");
        if (copy) {
            if (ShipScript* s = dynamic_cast<ShipScript*>(copy))
                insideOf(s).ship = Ship::of(e);
            fuzz::check(saved(copy, "temp/out2.txt") == first, "written lines read back");
            delete copy;
        }
        delete script;
    }
    world->clear();
    return 0;
}
