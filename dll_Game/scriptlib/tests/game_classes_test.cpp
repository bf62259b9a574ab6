// The game's registration: the classes by name on the bases the engine
// expects, the script types with their ids, and the script functions bound
// by name.
#include "ScriptLibFixture.h"
#include "ScriptTestHandlers.h"
#include "SimFramework.h"

#include "framework/ObjectFactory.h"
#include "script/Func.h"
#include "script/Type.h"
#include "script/values/TEntity.h"
#include "script/values/TEnum.h"
#include "script/values/TInt.h"
#include "script/values/TReference.h"
#include "script/values/TResource.h"
#include "scriptlib/GameClasses.h"
#include "scriptlib/types/TShipAttribute.h"
#include "scriptlib/types/TWeapon.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// The factory gets a null argument and its result is cast to Type without a check, so the name
// must belong to a script type class; the COMPONENTS names are tested through creator and inherits
// instead. A creator that returns null gives false, since dynamic_cast of null is null. The
// unique_ptr frees the object made for the check.
template <class Base> bool createsA(const char* name) {
    std::unique_ptr<Type> t(static_cast<Type*>(ObjectFactory::instance()->create(name, nullptr)));
    return dynamic_cast<Base*>(t.get()) != nullptr;
}

struct Component {
    const char* name;
    const char* base;
};

// Groups 2 to 6 of the registration, in their order.
const Component COMPONENTS[] = {
    {"ParticleBurst", "Effect"},
    {"ReplaceShader", "Effect"},
    {"SignalLights", "Effect"},
    {"ShipScript", "AIScript"},
    {"GhostScript", "AIScript"},
    {"Strategist", "AIScript"},
    {"Thrust_Heading", "PhysicsScript"},
    {"RollPitchYaw", "PhysicsScript"},
    {"Speed_Heading", "PhysicsScript"},
    {"Attached_Detached", "PhysicsScript"},
    {"Prop", "SpecificEntity"},
    {"Region", "SpecificEntity"},
    {"StartPos", "SpecificEntity"},
    {"Ship", "SpecificEntity"},
    {"Solid", "SpecificEntity"},
    {"Quaker", "SpecificEntity"},
    {"Character", "SpecificEntity"},
    {"Projectile", "SpecificEntity"},
    {"Beam", "SpecificEntity"},
    {"CarrierBurst", "SpecificEntity"},
    {"EffectEntity", "SpecificEntity"},
    {"JumpGate", "SpecificEntity"},
    {"Morpher", "SpecificEntity"},
    {"Speed", "Modifier"},
    {"Tranquilizer", "Modifier"},
    {"Punisher", "Modifier"},
    {"Parasites", "Modifier"},
    {"Fog", "Modifier"},
    {"Forbidden", "Modifier"},
    {"BlueFog", "Modifier"},
    {"Hybernate", "Modifier"},
    {"Obey", "Modifier"},
    {"Return", "Modifier"},
    {"Intruder", "Modifier"},
    {"Breeder", "Modifier"},
    {"Reconstruct", "Modifier"},
    {"Petrifier", "Modifier"},
    {"Soften", "Modifier"},
    {"ArmorAura", "Modifier"},
    {"ChurchBellAura", "Modifier"},
    {"Placenta", "Modifier"},
    {"Purify", "Modifier"},
    {"Exchange", "Modifier"},
    {"TemperatureMod", "Modifier"},
    {"MirrorImage", "Modifier"},
    {"Embrace", "Modifier"},
    {"Cooldown", "Modifier"},
    {"ModifyInRange", "Modifier"},
    {"Amplify", "Modifier"},
    {"ArmorIncrease", "Modifier"},
    {"OneForAll", "Modifier"},
    {"BloodRain", "Modifier"},
    {"GeneTherapy", "Modifier"},
    {"Invulnerability", "Modifier"},
    {"Sacrifice", "Modifier"},
    {"Freezer", "Modifier"},
};

// The loop proves every script type sits at its own id on one of the eight bases, then single
// types are pinned by name and C++ class. The component classes follow, before and after
// unregistering.
TEST(GameClasses, EveryClassIsRegisteredOnItsBaseAndTheTypesTakeTheirIds) {
    SimFramework sim;
    registerGameClasses();
    ASSERT_TRUE(Type::init());
    const char* const BASES[] = {"Type",       "TInt",      "TEntity",        "TEnum",
                                 "TReference", "TResource", "TShipAttribute", "TWeapon"};
    // A missing type stops the test here, because the lines below read through the pointer.
    for (int id = Type::FIRST_GAME_TYPE; id < Type::COUNT; ++id) {
        const Type* t = Type::getType(id);
        ASSERT_NE(t, nullptr) << id;
        EXPECT_EQ(t->id, id);
        // the script type's name is the class's without the leading T
        const std::string cls = "T" + std::string(t->name);
        // One match among the bases is enough. A type named ShipOrder, for instance, is looked up
        // as class TShipOrder.
        bool based = false;
        for (const char* b : BASES)
            based = based || ObjectFactory::instance()->inherits(cls.c_str(), b);
        EXPECT_TRUE(based) << cls;
        EXPECT_TRUE(createsA<Type>(cls.c_str())) << cls;
    }
    // The loop would still pass if two types swapped places, as it only compares each id with its
    // own slot. These fixed pairs catch a shift in the order.
    EXPECT_STREQ(Type::getType(32)->name, "ShipOrder");
    EXPECT_STREQ(Type::getType(59)->name, "Effect");
    EXPECT_STREQ(Type::getType(73)->name, "MapLocation");
    EXPECT_STREQ(Type::getType(90)->name, "UseResourcesOutsideAreasStyle");
    // inherits answers from the base names given at registration, while these casts test the real
    // C++ base of a created object.
    EXPECT_TRUE(createsA<TEntity>("TShip"));
    EXPECT_TRUE(createsA<TInt>("TObjective"));
    EXPECT_TRUE(createsA<TReference>("TParty"));
    EXPECT_TRUE(createsA<TShipAttribute>("TAbility"));
    EXPECT_TRUE(createsA<TWeapon>("TWeaponTargetless"));
    EXPECT_TRUE(createsA<TResource>("TPartyColor"));
    EXPECT_TRUE(createsA<TEnum>("TPolicy"));

    // The other classes: each registered on its base.
    for (const Component& c : COMPONENTS) {
        SCOPED_TRACE(c.name);
        EXPECT_NE(ObjectFactory::instance()->creator(c.name), nullptr);
        EXPECT_TRUE(ObjectFactory::instance()->inherits(c.name, c.base));
    }
    EXPECT_EQ(sim.log().find("was not registered"), std::string::npos) << sim.log();

    // Shut-down removes the 56 and keeps the script types.
    unregisterGameClasses();
    for (const Component& c : COMPONENTS)
        EXPECT_EQ(ObjectFactory::instance()->creator(c.name), nullptr) << c.name;
    // Creation goes through the factory and not the type table, so this shows that the
    // registrations of the script types outlive unregisterGameClasses.
    EXPECT_TRUE(createsA<TEntity>("TCharacter"));
    EXPECT_TRUE(createsA<Type>("TShipOrder"));
    Type::shutdown();
}

// A name already held by a different creator is refused and logged, while classes registered a
// second time unchanged pass silently, as the TShipOrder check shows.
TEST(GameClasses, AClassTheRegistryRefusesIsLoggedByName) {
    SimFramework sim;
    registerGameClasses();
    ObjectFactory* f = ObjectFactory::instance();
    f->unregisterClass("TSound");
    f->registerClass("TSound", "TReference", [](void*) -> void* { return nullptr; });
    registerGameClasses();
    EXPECT_NE(sim.log().find("game class TSound was not registered"), std::string::npos) << sim.log();
    EXPECT_EQ(sim.log().find("game class TShipOrder"), std::string::npos);
    f->unregisterClass("TSound");
    registerGameClasses();
}

class GameFunctions : public ScriptLibTest {};

TEST_F(GameFunctions, TheGameBindsItsHandlersByNameAndChangesNoOtherEntry) {
    // A fresh table with the engine's own handlers only.
    Func::shutdown();
    ASSERT_TRUE(Func::init());
    bindEngineFuncsRecordingLog(&logged);
    // Snapshot of the handlers before the game binds its own, compared entry by entry afterwards.
    FuncHandler before[Func::COUNT];
    for (int id = 0; id < Func::COUNT; ++id)
        before[id] = Func::getFunc(id)->handler;
    // The ids the game may bind: 108 to 297 and 368 to 406, both ends included. Any other id must
    // keep its handler.
    auto ours = [](int id) { return (id >= 108 && id <= 297) || (id >= 368 && id <= 406); };
    for (int id = 0; id < Func::COUNT; ++id)
        if (ours(id)) {
            // These entries have to start empty, otherwise a handler found later would not prove
            // that registerGameFunctions bound it.
            EXPECT_EQ(before[id], nullptr) << Func::getFunc(id)->name;
        }
    registerGameFunctions();
    int bound = 0;
    for (int id = 0; id < Func::COUNT; ++id) {
        const Func* f = Func::getFunc(id);
        if (!ours(id)) {
            EXPECT_EQ(f->handler, before[id]) << f->name;
            continue;
        }
        // The comparison adds 1 for a bound entry and 0 for an empty one.
        bound += f->handler != nullptr;
    }
    for (int id = 245; id <= 297; ++id)
        EXPECT_NE(Func::getFunc(id)->handler, nullptr) << Func::getFunc(id)->name;
    for (int id = 368; id <= 406; ++id)
        EXPECT_NE(Func::getFunc(id)->handler, nullptr) << Func::getFunc(id)->name;
    // genes, parties, the match, ships, entities and jump gates: all of 108
    // to 244 but the cut-scene, music, video and announcement functions
    auto presentation = [](int id) {
        // These ranges hold 12, 3 and 8 ids, 23 in all. They are only left out of the check for a
        // handler, so binding one of them does not fail the test.
        return (id >= 110 && id <= 121) || (id >= 123 && id <= 125) || (id >= 152 && id <= 159);
    };
    for (int id = 108; id <= 244; ++id)
        if (!presentation(id)) {
            EXPECT_NE(Func::getFunc(id)->handler, nullptr) << Func::getFunc(id)->name;
        }
    // 245 to 297 is 53 ids, 368 to 406 is 39, and 108 to 244 is 137 less the 23 presentation ids,
    // which is 114. The sum of 206 is a lower bound because presentation functions may be bound
    // too.
    EXPECT_GE(bound, 53 + 39 + 114);
    const std::string log = tree.read("debug.txt");
    EXPECT_EQ(log.find("was not found"), std::string::npos) << log;
}

// Names must match exactly: a trailing space or a different case is enough to miss. The logged
// name keeps its trailing space, hence the two spaces in the first expected message.
TEST_F(GameFunctions, ANameTheTableLacksIsLoggedAndBindsNothing) {
    EXPECT_FALSE(bindGameFunction("Attack ", [](Action*, void*, void*) {}));
    EXPECT_FALSE(bindGameFunction("attack", [](Action*, void*, void*) {}));
    const std::string log = tree.read("debug.txt");
    EXPECT_NE(log.find("game script function Attack  was not found"), std::string::npos) << log;
    EXPECT_NE(log.find("game script function attack was not found"), std::string::npos);
}

} // namespace
