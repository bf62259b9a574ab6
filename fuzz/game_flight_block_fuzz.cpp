// Flight-model blocks: an entity state whose physics script is one of the
// ship's four flight models goes through the entity reader, writes back and
// reads again to the same text; the same text read as a bare block by each
// model over a moving body flies a few ticks, saves and reads back the same
// lines. The three raw-bit vectors of the blocks go through parseVector3.
#include "FuzzFolder.h"
#include "FuzzGame.h"

#include "foundation/File.h"
#include "foundation/NamedValueLine.h"
#include "framework/ObjectFactory.h"
#include "graphics/physics/TickPhysicsObject.h"
#include "shipai/FlightModels.h"
#include "world/Entity.h"
#include "world/EntityParams.h"
#include "world/PhysicsScript.h"
#include "world/SpecificParams.h"
#include "world/World.h"

#include <fstream>
#include <sstream>
#include <string>

namespace {

// Binary mode leaves the line ends as they are, so texts compared later must match byte for byte.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string saveEntity(Entity* e, const std::string& path) {
    {
        // The inner scope destroys the File before slurp opens the same path, so the text read
        // back is the finished file.
        File out(path.c_str(), File::WRITE, File::TEXT);
        e->saveState(&out);
    }
    return slurp(path);
}

std::string saveBlock(PhysicsScript* m, const std::string& path) {
    {
        File out(path.c_str(), File::WRITE, File::TEXT);
        m->save(&out);
        // The block's closing line is added here, after the model's own lines, so that the saved
        // text can be read again as a block.
        out.putLine("\t}");
    }
    return slurp(path);
}

void kill(Entity* e) {
    e->setState(Entity::DEAD);
    delete e;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::gameState();
    World* world = Framework::framework->world;
    writeFuzzFile("f.txt", data, size);
    const std::string dir = fuzzFolder();
    const std::string path = dir + "/f.txt";

    {
        File in(path.c_str(), File::READ, File::TEXT);
        if (Entity* e = Entity::createFromState(&in)) {
            // An entity without a physics script has no flight model to compare, so it is only
            // killed.
            if (e->getPhysicsScript()) {
                const std::string once = saveEntity(e, dir + "/g.txt");
                File back((dir + "/g.txt").c_str(), File::READ, File::TEXT);
                Entity* again = Entity::createFromState(&back);
                fuzz::check(again != nullptr, "a saved flight model reads back");
                if (again) {
                    fuzz::check(saveEntity(again, dir + "/h.txt") == once,
                                "a read flight model saves the same");
                    kill(again);
                }
            }
            kill(e);
        }
    }

    EntityParams params;
    // Without a world there is no owner, and the bare-block part is skipped; the parseVector3 call
    // at the end still runs.
    Entity* owner = world ? world->createEntity(&params, nullptr) : nullptr;
    if (owner) {
        static const char* const names[] = {"Thrust_Heading", "Attached_Detached", "RollPitchYaw",
                                            "Speed_Heading"};
        for (const char* name : names) {
            const float at[3] = {1, 2, 3}, v[3] = {4, 0, 5}, q[4] = {1, 0, 0, 0}, w[3] = {0, 0.5f, 0};
            TickPhysicsObject body(at, v, q, w, 1.0f);
            // Opened anew for each name, so every model reads the same text from its first line,
            // whatever the model before it consumed.
            File in(path.c_str(), File::READ, File::TEXT);
            PhysicsScriptParams record;
            record.stateFile = &in;
            record.entity = owner;
            record.physicsObject = &body;
            PhysicsScript* m = static_cast<PhysicsScript*>(
                ObjectFactory::instance()->createAs(name, "PhysicsScript", &record));
            if (!m)
                continue;
            const MMath::MVector3 goal(10, 0, 10);
            // Each tick sets the goal and thrust before the model advances, and the body moves
            // last. The save below therefore holds a state that has flown three ticks, not just
            // the values that were read.
            for (int t = 0; t < 3; ++t) {
                m->setTargetPoint(&goal);
                m->thrust(5.0f, nullptr);
                m->advance();
                body.advance();
            }
            const std::string once = saveBlock(m, dir + "/b.txt");
            File back((dir + "/b.txt").c_str(), File::READ, File::TEXT);
            // Only the file changes in the record: the second model gets the same owner and the
            // same body, which has already moved. It is saved without being advanced, since a tick
            // would change the state being compared.
            record.stateFile = &back;
            PhysicsScript* read = static_cast<PhysicsScript*>(
                ObjectFactory::instance()->createAs(name, "PhysicsScript", &record));
            fuzz::check(read != nullptr, "a saved block reads back");
            if (read)
                fuzz::check(saveBlock(read, dir + "/c.txt") == once, "a read block saves the same");
            // Both models go before the body leaves scope and before the owner is killed, as they
            // were created with pointers to both. Deleting a null pointer does nothing, so a
            // failed read needs no branch.
            delete read;
            delete m;
        }
        kill(owner);
    }

    // The raw input has no terminator, so it is copied into a string first; parseVector3 sees it
    // up to the first zero byte.
    const std::string text(reinterpret_cast<const char*>(data), size);
    float out[3];
    parseVector3(out, text.c_str(), true);
    return 0;
}
