/*
 * Gives tests a small game whose effects, weapons and modifiers come from text files they write
 * themselves. A test writes its files, calls loadTables to turn them into enumerations and tables,
 * and then queries Attribute. TestWorld adds a world that can spawn ships for tests that need
 * targets. Much of the state is global (types, tables, the test modifier's answer), so the fixture
 * sets it up in its constructor and takes it down in its destructor.
 */
#pragma once

// A run tree with the game's script types, the effect, weapon and modifier
// enumerations and their tables built from files the test writes, and a
// match state for gene ids.
#include "SimFramework.h"

#include "core/EffectDefinitionTable.h"
#include "core/Modifier.h"
#include "framework/ObjectFactory.h"
#include "script/Type.h"
#include "scriptlib/GameClasses.h"
#include "core/GameState.h"
#include "core/Attribute.h"
#include "core/Ship.h"
#include "world/Entity.h"
#include "world/EntityParams.h"
#include "world/EntityType.h"
#include "world/World.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>

// A modifier class of the tests: one definition field, and an
// applicability answer the test sets.
class TestModifier : public Modifier {
public:
    // Shared by all instances, so a test can steer modifiers that the tables created. The
    // fixture's constructor resets it to 1.
    static int answer;
    static const char* said;

    TestModifier() { strength.init(Field::FLOAT, 0); }
    // Two fields in total, of which just the first, strength, is read from the definition file.
    // The result points at strength as the start of the row, so spare must stay declared directly
    // after it.
    Field* getFields(int* total, int* definitionCount) override {
        *total = 2;
        *definitionCount = 1;
        return fields();
    }
    const char* const* getFieldNames() override {
        static const char* const names[] = {"strength", "RUN_TIME_FIELDS", "NUM_FIELDS"};
        return names;
    }
    void apply(SpecificEntity*, Handle, int, int, float, int) override {}
    void adapt(ModifierState*, int, int) override {}
    int canApply(Handle, int, Handle, char* reason) override {
        // The write is bounded at 256 characters, so the caller's buffer needs that much room.
        // With said null the reason is left as it was.
        if (said)
            std::snprintf(reason, 256, "%s", said);
        return answer;
    }
    void activate(Ship*, int) override {}
    void update(Ship*, int) override {}

    Field strength;
    Field spare;

private:
    Field* fields() { return &strength; }
};

inline int TestModifier::answer = 1;
inline const char* TestModifier::said = nullptr;

inline void* makeTestModifier(void*) {
    // The cast to Modifier* comes before the pointer turns into void*, because whoever takes it
    // back can only recover the type that went in.
    return static_cast<Modifier*>(new TestModifier);
}

// The 26 lines of a weapon block, with some fields given.
inline std::string weaponBlock(const std::map<std::string, std::string>& given) {
    std::string out;
    // Walks the weapon's own field names, so the lines come out in that order whatever order the
    // map has. Fields not given are written as 0, and a given name that is not a weapon field is
    // silently dropped. With {{"price", "9"}} the output has "price 9" and 0 on the other lines.
    for (const char* name : Weapon::fieldNames) {
        auto it = given.find(name);
        out += std::string(name) + " " + (it != given.end() ? it->second : "0") + "\n";
    }
    return out;
}

inline std::string weaponFile(const char* fireEffect, const char* name,
                              const std::map<std::string, std::string>& given) {
    return std::string("fireEffect ") + fireEffect + "\nicon global " + name + ".dds\nname " + name +
           "\ntooltip A weapon\n" + weaponBlock(given);
}

inline std::string modifierFile(const char* className, const char* displayName = "Shown") {
    return std::string("class ") + className + "\ndisplayName " + displayName +
           "\nicon global m.dds\ntooltip Makes things\ncategory 2\nweightFactor 1.5\nlifetime 4\nstrength "
           "7\n";
}

// A world of the framework with two prototypes: "ship" (a Ship, type bits
// ship and region) and "shot" (a projectile without a kind).
class TestWorld {
public:
    explicit TestWorld(Framework& fw) : fw(fw) {
        world = new World();
        // The framework gets the world before init runs, the same order as in AuthoredShipsTest.
        fw.world = world;
        world->init();
        ObjectFactory::instance()->registerClass("Ship", "SpecificEntity", Ship::create);
        World::catalog.count = [] { return 2; };
        World::catalog.name = [](int i) { return i == 0 ? "ship" : "shot"; };
        World::catalog.create = [](World* w, int i, const char*) {
            // Static, so the parameters outlive the call that hands out their address. The fields
            // are filled in again on each call with the same values.
            static EntityParams p[2];
            p[0].type = EntityType::SHIP | EntityType::REGION;
            p[0].acceptsMessages = true;
            p[0].specificClass = "Ship";
            p[1].type = EntityType::PROJECTILE;
            return w->createPrototype(&p[i], nullptr);
        };
    }
    ~TestWorld() {
        // Detaches the world before deleting it, then puts back an empty catalog, since the
        // catalog is static and would otherwise carry over into the next test.
        fw.world = nullptr;
        delete world;
        World::catalog = World::PrototypeCatalog();
    }
    Entity* spawn(const char* proto, int party) {
        return world->createEntity(proto, -1, party, nullptr, nullptr, nullptr, nullptr, 1.0f, "", nullptr,
                                   nullptr);
    }

    Framework& fw;
    World* world;
};

class GeneticsFixture : public ::testing::Test {
protected:
    GeneticsFixture() {
        registerGameClasses();
        // The registered name is what the "class" line of a modifier file refers to, so it must be
        // known before loadTables reads such a file.
        ObjectFactory::instance()->registerClass("TestModifier", "Modifier", makeTestModifier);
        Type::init();
        std::snprintf(sim.fw().worldFolder, sizeof sim.fw().worldFolder, "%s", "../worlds/test");
        match = new GameState;
        sim.fw().engineState = match;
        // These are static and keep what the previous test set, hence the reset here.
        TestModifier::answer = 1;
        TestModifier::said = nullptr;
    }
    ~GeneticsFixture() override {
        // The tables and effect definitions are dropped while the types still exist;
        // Type::shutdown follows them.
        Attribute::uninitialize();
        EffectDefinitionTable::instance()->clear();
        Type::shutdown();
        sim.fw().engineState = nullptr;
        delete match;
    }

    void write(const std::string& rel, const std::string& text) { sim.tree().write(rel, text); }

    // Builds the three enumerations and their tables from the files.
    void loadTables() {
        // May be called again within one test after files have changed; the tables are then built
        // anew. The additional weapon info comes last, when effects, weapons and modifiers have
        // all been enumerated.
        Attribute::initialize();
        static const int IDS[] = {Attribute::EFFECT_DEFINITION_TYPE_ID, Attribute::WEAPON_TYPE_ID,
                                  Attribute::MODIFIER_TYPE_ID};
        Type::initEnumerations(true, 3, IDS);
        Attribute::initAdditionalWeaponInfo();
    }

    // A small arsenal: a laser (firepower), a mortar (artillery), a healer.
    void writeArsenal() {
        // The "modifier burn hit" line matters beyond this effect: the laser, the mortar and the
        // healer all fire "laser", so each of them applies burn, and a rating can include that
        // modifier's answer.
        write("data/objects/effects/weapon/laser.eff",
              "damage birth {\ntoWhom 0\nparentAgeEffect 0\n"
              "targetDistanceEffect 0\nconsiderArmor yes\namount 10\n}\n"
              "modifier burn hit\n");
        write("data/objects/modifiers/burn.mdf", modifierFile("TestModifier"));
        // The range has a fraction on purpose: the weapon properties show 750.9 as "750".
        write("data/objects/weapons/laser.wpn", weaponFile("laser", "Laser",
                                                           {{"category", "0"},
                                                            {"carrierType", "1"},
                                                            {"price", "200"},
                                                            {"applicableToEnemy", "yes"},
                                                            {"onEnemyEffect", "5"},
                                                            {"maxRange", "750.9"},
                                                            {"cooldown", "2"},
                                                            {"heating", "3"}}));
        write("data/objects/weapons/mortar.wpn",
              weaponFile("laser", "Mortar", {{"category", "1"}, {"isItem", "yes"}, {"price", "50"}}));
        write("data/objects/weapons/healer.wpn", weaponFile("laser", "Healer",
                                                            {{"category", "3"},
                                                             {"effectOnHP", "32"},
                                                             {"applicableToFriend", "yes"},
                                                             {"onFriendEffect", "1"}}));
    }

    // Declared in the base class, so it is ready before a derived fixture's members are built from
    // sim.fw() and outlives them.
    SimFramework sim;
    GameState* match = nullptr;
};
