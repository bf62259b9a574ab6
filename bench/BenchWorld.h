// The start of every world benchmark: a scratch run tree with one ship body
// of one bone, a framework over it and an initialised world; the world and
// the framework go in reverse order, and the prototype catalog is reset.
#pragma once

#include "RunTree.h"

#include "framework/Framework.h"
#include "world/TickDriver.h"
#include "world/World.h"

namespace vxbench {

struct BenchWorld {
    RunTree tree;
    Framework* fw = nullptr;
    World* world = nullptr;

    BenchWorld() {
        tree.write("data/Demo.cfg", "rtProfiling = false\n");
        tree.write("data/bodies/ship/ship.body", "ship.skel\nship.phys\nnone\nnone\nnone\n");
        tree.write("data/bodies/ship/ship.skel", "1\nbone\n0\n-1\n-1\n0 0 0 1 0 0 0 1 1 1\n0\n}\n");
        tree.write("data/bodies/ship/ship.phys", "1\nphysicsSector\n0\n0\n1\n0\n}\n0\n");
        fw = new Framework("../data/Demo.cfg");
        world = new World();
        fw->world = world;
        world->init();
    }
    ~BenchWorld() {
        fw->world = nullptr;
        delete world;
        delete fw;
        World::catalog = World::PrototypeCatalog();
    }
    BenchWorld(const BenchWorld&) = delete;
    BenchWorld& operator=(const BenchWorld&) = delete;

    // One tick at 120 frames a second.
    void tick() {
        TickDriver::update(1.0 / 120);
        TickDriver::tick();
    }
};

} // namespace vxbench
