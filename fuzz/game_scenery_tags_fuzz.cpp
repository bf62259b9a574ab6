// Tag texts of a solid's and a prop's body, one a line: the typed tags and
// collision records stay within the entity's tables, with the kinds of
// their owners.
#include "FuzzShips.h"
#include "FuzzScenery.h"

#include "entities/Prop.h"
#include "core/Solid.h"
#include "world/TagLink.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    World* world = fuzz::shipWorld();
    fuzz::sceneryTables();
    // Both definitions below name the body "probe", so this one tag text is read for the solid and
    // for the prop.
    fuzz::writeProbeTags(data, size);
    // The first nine lines have the same layout as the shrine's; the six after them, from
    // "material" to "carvable", are the solid's own.
    fuzz::tree().write("data/objects/entities/scenery/rock.ent",
                       "512\n3\n1.0\nyes\n0\nSolid\nnone\nglobal probe\nnone none\nmaterial 3\nonMinimap no\n"
                       "destructible yes\nstartHP 10\nisPlanet no\ncarvable yes\n");
    fuzz::tree().write("data/objects/entities/scenery/shrine.ent",
                       "8192\n1\n1.0\nno\n0\nProp\nnone\nglobal probe\nnone none\n");
    for (const char* name : {"rock", "shrine"}) {
        const std::string path = std::string("../data/objects/entities/scenery/") + name + ".ent";
        // The world may refuse to create the entity; that is an accepted outcome and the loop goes
        // on to the next name.
        Entity* e = world->createEntityFromDef(name, path.c_str());
        if (!e)
            continue;
        fuzz::check(e->getTagLinkCount() <= Entity::MAX_TAG_LINKS, "at most 100 typed tags");
        fuzz::check(e->getCollisionTagCount() <= Entity::MAX_COLLISION_TAGS, "at most 100 collision tags");
        // Solid::of gives null for the shrine, and this decides which tag kinds are allowed and
        // whether collision tags may exist.
        const bool solid = Solid::of(e) != nullptr;
        for (int i = 0; i < e->getTagLinkCount(); ++i) {
            const int kind = e->getTagLink(i)->tagSet;
            fuzz::check(solid ? kind == Solid::SURFACE_TAG
                              : kind == Prop::VALVE_TAG || kind == Prop::ALTAR_SMOKE_TAG,
                        "tags of their owner's kinds");
        }
        if (!solid)
            fuzz::check(e->getCollisionTagCount() == 0, "a prop reads no volumes");
        // Done within the pass, so the rock is gone before the shrine is created.
        e->setState(Entity::DEAD);
        delete e;
    }
    return 0;
}
