// Entity state blocks and the world state text: whatever the text holds,
// reading stays in bounds and a block that does not read leaves nothing
// behind; a world that loads writes a text that loads again.
#include "foundation/File.h"
#include "ScriptTypeStandIns.h"
#include "script/Sequence.h"
#include "world/EngineClasses.h"
#include "world/Entity.h"
#include "world/World.h"

#include "FuzzFolder.h"

#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Classes of other roles too: the script types and the script entity.
    static const bool registered =
        (registerEngineClasses(), registerScriptTypeStandIns(), Sequence::registerClass(), true);
    (void)registered;
    writeFuzzFile("f.txt", data, size);
    const std::string path = fuzzFolder() + "/f.txt";
    {
        File in(path.c_str(), File::READ, File::TEXT);
        for (int i = 0; i < 64; ++i) {
            Entity* e = Entity::createFromState(&in);
            if (!e)
                break;
            e->setState(Entity::DEAD);
            delete e;
        }
    }
    World world;
    world.init();
    File in(path.c_str(), File::READ, File::TEXT);
    if (world.load(&in)) {
        const std::string again = fuzzFolder() + "/g.txt";
        {
            File out(again.c_str(), File::WRITE, File::TEXT);
            world.save(&out);
        }
        World second;
        second.init();
        File back(again.c_str(), File::READ, File::TEXT);
        if (!second.load(&back)) {
            std::fprintf(stderr, "world state: a loaded world does not load again\n");
            std::abort();
        }
    }
    return 0;
}
