// Prototype definition files: whatever the file holds, reading it stays in
// bounds and a definition that does not read leaves nothing behind.
#include "ScriptTypeStandIns.h"
#include "script/Sequence.h"
#include "world/EngineClasses.h"
#include "world/Entity.h"
#include "world/EntityDefinition.h"
#include "world/World.h"

#include "FuzzFolder.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Classes of other roles too: the script types and the script entity.
    static const bool registered =
        (registerEngineClasses(), registerScriptTypeStandIns(), Sequence::registerClass(), true);
    (void)registered;
    writeFuzzFile("f.ent", data, size);
    const std::string path = fuzzFolder() + "/f.ent";
    World world;
    if (Entity* e = EntityDefinition::read(world, "fuzzed", path.c_str())) {
        e->setState(Entity::DEAD);
        delete e;
    }
    return 0;
}
