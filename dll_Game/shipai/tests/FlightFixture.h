#pragma once

// A world of test ships for the flight models and the steering: ships with
// a body (one physics object) and no kind or behaviour of their own, the
// flight models registered by class name, the play area optional.
#include "../../../dll_Engine/world/tests/WorldFixture.h"

#include "foundation/File.h"
#include "graphics/body/Body.h"
#include "graphics/physics/TickPhysicsObject.h"
#include "shipai/FlightModels.h"
#include "core/VectorHelpers.h"

#include <cstring>
#include <string>

class FlightTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        ObjectFactory* f = ObjectFactory::instance();
        f->registerClass("Thrust_Heading", "PhysicsScript", Thrust_Heading::create);
        f->registerClass("Attached_Detached", "PhysicsScript", Attached_Detached::create);
        f->registerClass("RollPitchYaw", "PhysicsScript", RollPitchYaw::create);
        f->registerClass("Speed_Heading", "PhysicsScript", Speed_Heading::create);
        EntityParams ship = shipParams();
        ship.specificClass = nullptr;
        ship.aiScriptClass = nullptr;
        addPrototype("ship", ship);
        fw->tickLength = 1.0f / 15.0f;
    }

    // The collision regime: a play area of the given half size.
    void withPlayArea(float size = 5000.0f) {
        EntityParams area = shipParams(Entity::NOT_COLLIDABLE);
        area.specificClass = nullptr;
        area.aiScriptClass = nullptr;
        area.protoScaling = size;
        world->SetGamePlayArea(world->createEntity(&area, nullptr));
        ASSERT_TRUE(world->IsCollisionInfoAvailable());
    }

    // A ship at position with velocity flying the named model.
    Entity* ship(const float* at, const float* velocity = nullptr, const char* model = "Thrust_Heading") {
        Entity* e = spawn("ship", "", at, velocity);
        EXPECT_NE(e, nullptr);
        if (e && model) {
            EXPECT_TRUE(e->setPhysicsScript(0, model, nullptr));
        }
        return e;
    }
    static TickPhysicsObject* body(Entity* e) { return e->getBody()->getPhysicsObject(0); }
    template <class Model> static Model* model(Entity* e) {
        return dynamic_cast<Model*>(e->getPhysicsScript());
    }
    static PhysicsObject* record(Entity* e, int r) { return body(e)->getRecord(r); }

    // The model's advance, then the shift to the next tick, as the engine's
    // move step does it.
    void step(Entity* e, int ticks = 1) {
        for (int i = 0; i < ticks; ++i) {
            e->getPhysicsScript()->advance();
            body(e)->advance();
        }
    }

    // The block a model saves, and a model of that class read back from it.
    std::string saved(PhysicsScript* m) {
        {
            File out("../data/block.txt", File::WRITE, File::TEXT);
            EXPECT_TRUE(m->save(&out));
            out.putLine("\t}");
        }
        return tree.read("data/block.txt");
    }
    PhysicsScript* readBack(Entity* e, const char* className, const std::string& text) {
        tree.write("data/block.txt", text);
        File in("../data/block.txt", File::READ, File::TEXT);
        EXPECT_TRUE(e->setPhysicsScript(0, className, &in));
        const char* closing = in.getLine();
        EXPECT_TRUE(closing && std::strstr(closing, "}")) << "the closing line is left for the entity reader";
        return e->getPhysicsScript();
    }
};

inline bool sameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}
