#pragma once

#include "RunTree.h"

#include "framework/Framework.h"
#include "framework/ObjectFactory.h"
#include "world/AIScript.h"
#include "world/Entity.h"
#include "world/EntityParams.h"
#include "world/EntityType.h"
#include "world/Messenger.h"
#include "world/SpecificEntity.h"
#include "world/SpecificParams.h"
#include "world/TickDriver.h"
#include "world/World.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// What the test components saw, in call order: "<instance name>:<call>".
inline std::vector<std::string>& calls() {
    static std::vector<std::string> log;
    return log;
}

// The calls seen since the last take.
inline std::vector<std::string> take() {
    std::vector<std::string> out;
    out.swap(calls());
    return out;
}

// A kind that records every call the engine makes of it. The tag set it
// answers is its entity's realm (-1: none), so tests can choose it.
class RecordingKind : public SpecificEntity {
public:
    explicit RecordingKind(Entity* e) : SpecificEntity(e) {}
    SpecificEntity* clone(Entity* e) override { return new RecordingKind(e); }
    bool saveState(File*) override { return true; }
    void detect() override { note("detect"); }
    void moveSpecific() override { note("moveSpecific"); }
    void update() override { note("update"); }
    void advance() override { note("advance"); }
    int getCollisionTagSet() override { return entity->getRealm(); }
    ~RecordingKind() override { note("destroyed"); }

    static void* create(void* p) { return new RecordingKind(static_cast<SpecificParams*>(p)->entity); }

private:
    void note(const char* what) {
        if (!entity->isPrototype() && entity->getInstanceName()[0])
            calls().push_back(std::string(entity->getInstanceName()) + ":" + what);
    }
};

class RecordingBrain : public AIScript {
public:
    explicit RecordingBrain(Entity* e) : AIScript(e) {}
    AIScript* clone(Entity* e) override { return new RecordingBrain(e); }
    void start() override { calls().push_back(std::string(entity->getInstanceName()) + ":start"); }
    void think() override {
        calls().push_back(std::string(entity->getInstanceName()) + ":think" +
                          std::to_string(entity->getMessageCount()));
    }
    static void* create(void* p) { return new RecordingBrain(static_cast<AIScriptParams*>(p)->entity); }
};

// A run tree with a framework, a world and a small body on disk:
// "../data/bodies/ship" holds one bone with two tags, at (1, 0, 0) and
// (-3, 2, 0), on the main physics sector. Prototypes come from a catalog
// the test fills with addPrototype.
class WorldTest : public ::testing::Test {
protected:
    void SetUp() override {
        tree.write("data/Demo.cfg", "rtProfiling = false\n");
        tree.write("data/bodies/ship/ship.body", "ship.skel\nship.phys\nnone\nnone\nnone\n");
        tree.write("data/bodies/ship/ship.skel", "1\nbone\n0\n-1\n-1\n0 0 0 1 0 0 0 1 1 1\n2\n"
                                                 "1 0 0 1 0 0 0 \"front\"\n-3 2 0 1 0 0 0 \"back\"\n}\n");
        tree.write("data/bodies/ship/ship.phys", "1\nphysicsSector\n0\n0\n1\n0\n}\n0\n");
        tree.write("data/bodies/broken/broken.body", "missing.skel\nnone\nnone\nnone\nnone\n");
        fw = new Framework("../data/Demo.cfg");
        world = new World();
        fw->world = world;
        world->init();
        ObjectFactory* f = ObjectFactory::instance();
        f->registerClass("RecordingKind", "SpecificEntity", &RecordingKind::create);
        f->registerClass("RecordingBrain", "AIScript", &RecordingBrain::create);
        f->registerClass("RefusingKind", "SpecificEntity", [](void*) -> void* { return nullptr; });
        calls().clear();
        prototypes().clear();
        World::catalog.count = [] { return int(prototypes().size()); };
        World::catalog.name = [](int i) { return prototypes()[std::size_t(i)].name.c_str(); };
        World::catalog.create = [](World* w, int i, const char*) {
            return w->createPrototype(&prototypes()[std::size_t(i)].params, nullptr);
        };
    }

    void TearDown() override {
        fw->world = nullptr;
        delete world;
        delete fw;
        World::catalog = World::PrototypeCatalog();
        calls().clear();
    }

    // One prototype of the catalog: its name and creation record.
    struct Proto {
        std::string name;
        EntityParams params;
    };
    static std::vector<Proto>& prototypes() {
        static std::vector<Proto> list;
        return list;
    }

    static EntityParams shipParams(int collisionType = Entity::SPHERE) {
        EntityParams p;
        p.type = EntityType::SHIP;
        p.collisionType = collisionType;
        p.acceptsMessages = true;
        p.specificClass = "RecordingKind";
        p.aiScriptClass = "RecordingBrain";
        p.bodyPath = "../data/bodies/ship";
        p.realm = -1;
        return p;
    }

    void addPrototype(const std::string& name, const EntityParams& p) { prototypes().push_back({name, p}); }

    Entity* spawn(const char* proto, const char* name, const float* position, const float* velocity = nullptr,
                  float scaling = 1.0f) {
        return world->createEntity(proto, -1, 1, position, nullptr, velocity, nullptr, scaling, name, nullptr,
                                   nullptr);
    }

    // A fresh world at tick 0.
    void resetWorld() {
        fw->world = nullptr;
        delete world;
        world = new World();
        fw->world = world;
        world->init();
        fw->tickCount = 0;
    }

    // One whole tick as the game loop runs it.
    void tick() { TickDriver::tick(); }

    RunTree tree;
    Framework* fw = nullptr;
    World* world = nullptr;
};
