#pragma once

// A world of test ships with bodies, the ship kind, the behaviour and the
// default flight model, our test arsenal and a match state whose parties
// 0 and 1 are hostile to each other, flown in the collision regime.
#include "../../core/tests/GeneticsFixture.h"

#include "graphics/body/Body.h"
#include "graphics/physics/PhysicsObject.h"
#include "graphics/physics/TickPhysicsObject.h"
#include "shipai/FlightModels.h"
#include "shipai/ShipScript.h"
#include "shipai/tests/SavedBehaviour.h"
#include "world/TickDriver.h"

#include <cstring>
#include <vector>

class ShipCombatTest : public GeneticsFixture {
protected:
    ShipCombatTest() {
        writeArsenal();
        loadTables();
        write("data/bodies/ship/ship.body", "ship.skel\nship.phys\nnone\nnone\nnone\n");
        write("data/bodies/ship/ship.skel", "1\nbone\n0\n-1\n-1\n0 0 0 1 0 0 0 1 1 1\n2\n"
                                            "1 0 0 1 0 0 0 \"front\"\n-3 2 0 1 0 0 0 \"back\"\n}\n");
        write("data/bodies/ship/ship.phys", "1\nphysicsSector\n0\n0\n1\n0\n}\n0\n");
        ObjectFactory* f = ObjectFactory::instance();
        f->registerClass("Ship", "SpecificEntity", Ship::create);
        f->registerClass("ShipScript", "AIScript", ShipScript::create);
        f->registerClass("Thrust_Heading", "PhysicsScript", Thrust_Heading::create);
        f->registerClass("Attached_Detached", "PhysicsScript", Attached_Detached::create);
        world = new World();
        sim.fw().world = world;
        world->init();
        World::catalog.count = [] { return 3; };
        World::catalog.name = [](int i) { return i == 0 ? "unit" : i == 1 ? "area" : "buoy"; };
        World::catalog.create = [](World* w, int i, const char*) {
            static EntityParams p[3];
            p[0].type = EntityType::SHIP | EntityType::REGION;
            p[0].collisionType = Entity::SPHERE;
            p[0].acceptsMessages = true;
            p[0].specificClass = "Ship";
            p[0].aiScriptClass = "ShipScript";
            p[0].bodyPath = "../data/bodies/ship";
            p[0].realm = -1;
            p[1] = p[0];
            p[1].type = EntityType::SHIP;
            p[1].collisionType = Entity::NOT_COLLIDABLE;
            p[1].specificClass = nullptr;
            p[1].aiScriptClass = nullptr;
            p[1].protoScaling = 5000.0f;
            // a ship without a collision skin
            p[2] = p[0];
            p[2].collisionType = Entity::NOT_COLLIDABLE;
            p[2].aiScriptClass = nullptr;
            return w->createPrototype(&p[i], nullptr);
        };
        sim.fw().tickLength = 1.0f / 15.0f;
        for (int a = 0; a < 2; ++a)
            for (int b = 0; b < 2; ++b)
                match->players[a].attitude[b] = a == b ? Player::FRIENDLY : Player::HOSTILE;
    }
    ~ShipCombatTest() override {
        sim.fw().world = nullptr;
        delete world;
        World::catalog = World::PrototypeCatalog();
    }

    void withPlayArea() {
        world->SetGamePlayArea(world->createEntity("area", -1, -1, nullptr, nullptr, nullptr, nullptr, 1.0f,
                                                   "", nullptr, nullptr));
    }

    // A ship of the party at the point, seen by both parties, with the
    // weapons given (weapon indices) present and enabled; of the test's
    // ship prototype unless another is named.
    ShipScript* unit(int party, const float* at, std::vector<int> weapons = {},
                     const float* velocity = nullptr, const char* prototype = "unit") {
        // The test's ships take no stance of their own: the match's default
        // stance, while they are made, is to hold fire.
        const char* stance = ShipScript::defaultStanceName;
        ShipScript::defaultStanceName = "holdFire";
        Entity* e = world->createEntity(prototype, -1, party, at, nullptr, velocity, nullptr, 1.0f, "",
                                        nullptr, nullptr);
        ShipScript::defaultStanceName = stance;
        EXPECT_NE(e, nullptr);
        EXPECT_TRUE(e->setPhysicsScript(0, "Thrust_Heading", nullptr));
        Ship* s = Ship::of(e);
        s->baseHitPoints = 200.0f;
        s->maxHitPoints = s->hitPoints = 300.0f;
        // The world admits the entity in one tick and starts its behaviour
        // in the next; the ship's weapons are set after its first update.
        TickDriver::tick();
        TickDriver::tick();
        if (velocity)
            for (int r = 0; r < 3; ++r)
                for (int i = 0; i < 3; ++i)
                    e->getBody()->getPhysicsObject(0)->getRecord(r)->velocity[i] = velocity[i];
        for (int w : weapons)
            arm(s, w);
        for (int p = 0; p < 2; ++p)
            e->setVisibility(p, 1.0f);
        match->ships->add(e->getHandle());
        return ShipScript::of(e);
    }
    // The weapon present, enabled and running at level 1.
    static void arm(Ship* s, int w) {
        s->weaponRecords[w].present = 1;
        s->weaponRecords[w].enabled = 1;
        s->weaponRecords[w].runningWeapon = w;
        s->weaponRecords[w].level = s->weaponRecords[w].baseLevel = 1.0f;
        s->weaponBlocks.edit(w) = *Attribute::getWeapon(w);
        s->weaponBlocks.edit(w).resetLevels();
        s->weaponBlocks.edit(w).levelAndModify(1.0f);
    }
    // A weapon of the test written and the tables read again; its index.
    int addWeapon(const char* file, const char* name, const std::map<std::string, std::string>& fields) {
        write(std::string("data/objects/weapons/") + file + ".wpn", weaponFile("laser", name, fields));
        loadTables();
        return Attribute::getWeaponIndex(file);
    }
    static Entity* of(ShipScript* s) { return s->getOwner(); }
    static Ship* shipOf(ShipScript* s) { return Ship::of(s->getOwner()); }
    static void position(ShipScript* s, float* out) {
        s->getOwner()->getPosition(out, TickPhysicsObject::NEXT);
    }
    void tick(int n = 1) {
        for (int i = 0; i < n; ++i)
            TickDriver::tick();
    }
    static int laser() { return Attribute::getWeaponIndex("laser"); }
    static int mortar() { return Attribute::getWeaponIndex("mortar"); }

    World* world = nullptr;
};
