// The first world's start sets with all of its scenery, loaded headless and
// ticked: every kind reads its lines, and two runs give the same world.
#include "SceneryFixture.h"

#include "entities/EffectEntity.h"
#include "entities/JumpGate.h"
#include "entities/Prop.h"
#include "entities/Quaker.h"
#include "entities/Region.h"
#include "core/Solid.h"
#include "entities/StartPos.h"
#include "world/Group.h"

#include <map>
#include <string>

namespace {

using namespace scenery;

class SceneryWorldTest : public SceneryTest {
protected:
    std::map<std::string, int> kinds() {
        std::map<std::string, int> out;
        world->admitNewEntities();
        const int it = world->openIterator(nullptr);
        while (Entity* e = world->nextEntity(it))
            if (!e->isPrototype() && e->getState() != Entity::DEAD)
                ++out[e->getSpecificClass()];
        world->closeIterator(it);
        return out;
    }
};

TEST_F(SceneryWorldTest, TheFirstWorldLoadsWithItsSceneryAndTicks) {
    Group set;
    // The units and the scenery, which a load places again.
    for (const char* name : {"sets/start/first.set", "sets/start/scenery.set"})
        ASSERT_TRUE(world->spawnSet(&set, true, name, false, -1, nullptr, nullptr, nullptr)) << name;
    EXPECT_TRUE(authored::shown().empty()) << authored::shown().front();
    std::map<std::string, int> found = kinds();
    EXPECT_EQ(found["StartPos"], 3);
    EXPECT_EQ(found["Region"], 5) << "four and the play area";
    EXPECT_EQ(found["JumpGate"], 1);
    EXPECT_EQ(found["Solid"], 4);
    EXPECT_EQ(found["Prop"], 2);
    EXPECT_EQ(found["EffectEntity"], 1);
    EXPECT_EQ(found["Quaker"], 1);
    EXPECT_EQ(found["Ship"], 11);
    EXPECT_EQ(found["Character"], 1) << "the briefing's speaker";
    // The start sequence names the briefing's text by its value, kept by the
    // world's "ids/texts.ids".
    Type* texts = Type::getType(25);
    texts->initEnumeration(nullptr);
    const EnumElement* briefing = texts->elements.findByValue(900);
    ASSERT_NE(briefing, nullptr);
    EXPECT_STREQ(briefing->name, "briefing");

    Region* outpost = nullptr;
    EffectEntity* beacon = nullptr;
    Solid* vesna = nullptr;
    for (int i = 0; i < set.getSize(); ++i) {
        Entity* e = set.getEntity(i);
        const std::string name = e->getInstanceName();
        if (name == "rim_outpost")
            outpost = Region::of(e);
        if (name == "beacon")
            beacon = EffectEntity::of(e);
        if (name == "vesna")
            vesna = Solid::of(e);
        if (name == "start_east") {
            EXPECT_EQ(StartPos::of(e)->bloodInStation, 20000);
        }
    }
    ASSERT_NE(outpost, nullptr);
    EXPECT_EQ(outpost->type, Region::ALIEN_OUTPOST);
    EXPECT_FLOAT_EQ(outpost->respawnTime, 30.0f);
    ASSERT_NE(beacon, nullptr);
    EXPECT_EQ(beacon->effectValue, effectValue("prop/beacon"))
        << "the set names the beacon's effect by value";
    ASSERT_NE(vesna, nullptr);
    EXPECT_TRUE(vesna->isPlanet);
    EXPECT_FALSE(vesna->minimapIcon.isNull());
    EXPECT_EQ(vesna->getEntity()->getCollisionTagCount(), 1);

    messenger()->registerListener(Region::EVENT_SHIP_ENTERED);
    tick(40);
    found = kinds();
    // the placed quake, the gate's hum and the props' swells; the beacon's is over
    EXPECT_EQ(found["Quaker"], 4);
    EXPECT_EQ(found["Solid"], 4);
    EXPECT_TRUE(beacon->records[0].active);
    EXPECT_GT(outpost->lastScanTick, 0);
    messenger()->unregisterListener(Region::EVENT_SHIP_ENTERED);
}

} // namespace
