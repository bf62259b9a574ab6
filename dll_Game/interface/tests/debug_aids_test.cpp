// The dispatcher's debugging aids: a morpher placed from the interface's
// own numbers, a morphed character shown, effects reloaded; none of them in
// a network game.
#include "InterfaceFixture.h"

#include "LuaChecks.h"
#include "core/MorphTable.h"
#include "entities/Morpher.h"
#include "foundation/Random.h"
#include "lua/LuaScript.h"
#include "world/Entity.h"
#include "world/EntityParams.h"
#include "world/World.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Runs the aids as script commands and then looks at the world, the morph table or the announced
// text. SetUp registers the dispatcher's functions in GlobalScript and fills the catalog, so that
// a morpher made by script gets a prototype built from the parameters below. The tests run a
// command both with and without fw->session set, because that pointer decides whether the aid
// acts. Script alerts gather in a list that the tests share.
EntityParams morpherParams() {
    EntityParams p;
    p.type = 0x8000;
    p.specificClass = "Morpher";
    p.collisionType = Entity::NOT_COLLIDABLE;
    p.bodyPath = "../data/bodies/ship";
    return p;
}

class DebugAidsTest : public InterfaceTest {
protected:
    void SetUp() override {
        InterfaceTest::SetUp();
        GlobalScript.Register("_ALERT", luachecks::recordAlert);
        // The list outlives a test, so an alert left by an earlier one would fail the empty checks
        // below.
        luachecks::alerts().clear();
        orders->InitGameOrderDispatcher();
        orders->RegisterLuaFunctions(GlobalScript);
        // the one prototype of these tests
        World::catalog.count = [] { return 1; };
        World::catalog.name = [](int) { return "Morpher"; };
        World::catalog.create = [](World* w, int, const char*) {
            EntityParams p = morpherParams();
            return w->createPrototype(&p, nullptr);
        };
    }
    void TearDown() override {
        MorphTable::instance()->clear();
        // Dropped before the base class tears down, since it may point at sessionStandIn, which is
        // an int and no real session.
        fw->session = nullptr;
        InterfaceTest::TearDown();
    }
    std::vector<Entity*> morphers() {
        // Admits pending entities first, so that a morpher the script has just made is among those
        // iterated.
        world->admitNewEntities();
        std::vector<Entity*> out;
        const int it = world->openIterator(nullptr);
        while (Entity* e = world->nextEntity(it))
            if (Morpher::of(e))
                out.push_back(e);
        world->closeIterator(it);
        return out;
    }
    // Stands in for a network session: the aids only ask whether there is one.
    void inANetworkGame() { fw->session = reinterpret_cast<ClientSession*>(&sessionStandIn); }
    // Its address alone matters; reading it as a ClientSession would be invalid.
    int sessionStandIn = 0;
};

TEST_F(DebugAidsTest, AMorpherIsPlacedByTheInterfacesOwnNumbers) {
    // Compared again after the command: an equal draw count shows that the position came from
    // another generator.
    const int32_t rules = fw->random->getUsage();
    luachecks::run("mMorpher()");
    std::vector<Entity*> made = morphers();
    ASSERT_EQ(made.size(), 1u);
    float at[3];
    made[0]->getPosition(at, 1);
    EXPECT_GE(at[0], 0.0f);
    EXPECT_LT(at[0], 1000.0f);
    EXPECT_EQ(at[1], 0.0f);
    EXPECT_EQ(made[0]->getRealm(), 0);
    EXPECT_EQ(made[0]->getPlayer(), GameState::current()->GetActivePlayerID());
    EXPECT_EQ(fw->random->getUsage(), rules) << "no rule's number is drawn";

    inANetworkGame();
    // The count must stay at the one morpher made above.
    luachecks::run("mMorpher()");
    EXPECT_EQ(morphers().size(), 1u);
    EXPECT_TRUE(luachecks::alerts().empty()) << luachecks::alerts();
}

TEST_F(DebugAidsTest, ShowingACharacterFinishesItsMorph) {
    // any entity stands for the character here
    Entity* speaker = world->createEntity("Morpher", -1, 0, nullptr, nullptr, nullptr, nullptr, 1.0f,
                                          "speaker", nullptr, nullptr);
    ASSERT_NE(speaker, nullptr);
    // The handle takes 7 and then 4321, while the script passes 4321 first and 7 second.
    const Handle morpher(7, 4321);
    MorphTable::instance()->add(speaker->getHandle(), morpher);
    inANetworkGame();
    luachecks::run("mShowCharacter(4321, 7)");
    EXPECT_FALSE(MorphTable::instance()->isFinished(speaker->getHandle())) << "not in a network game";
    fw->session = nullptr;
    luachecks::run("mShowCharacter(4322, 7)");
    EXPECT_FALSE(MorphTable::instance()->isFinished(speaker->getHandle())) << "another morpher";
    luachecks::run("mShowCharacter(4321, 7)");
    EXPECT_TRUE(MorphTable::instance()->isFinished(speaker->getHandle()));
    EXPECT_TRUE(luachecks::alerts().empty()) << luachecks::alerts();
}

TEST_F(DebugAidsTest, ReloadingEffectsTellsHowManyFilesChanged) {
    inANetworkGame();
    luachecks::run("mdbgReloadEffects()");
    EXPECT_EQ(announced(), "");
    fw->session = nullptr;
    luachecks::run("mdbgReloadEffects()");
    EXPECT_EQ(announced(), "global: 0");
}

} // namespace
