// Regions: instance lines, scans at most once a tick, ships entering and
// leaving, events for listeners and the specific events by poll.
#include "SceneryFixture.h"

#include "entities/Region.h"
#include "graphics/body/Body.h"
#include "graphics/physics/TickPhysicsObject.h"

#include <string>

namespace {

using namespace scenery;

// Fixture with a region at the origin and ships placed along the x axis, so that a ship's x alone
// decides whether it is inside the radius of 300.
class RegionTest : public SceneryTest {
protected:
    // A region of radius 300 at the origin.
    Region* region(const TextBuffer* in = nullptr) {
        Entity* e = spawn("region", in, nullptr, 1.0f);
        if (!e)
            return nullptr;
        // The factor is worked out from the radius the region has at its spawn scale of 1, so the
        // result is 300 whatever its model measures: a radius of 600 would give 0.5.
        e->setInstScaling(300.0f / e->getRadius());
        return Region::of(e);
    }
    Entity* ship(float x) {
        const float at[3] = {x, 0.0f, 0.0f};
        return spawn("dart", nullptr, at, 1.0f, 0);
    }
    // Puts a ship somewhere at rest, without flying it there. Move and advance run twice so that
    // the new position passes through the body's buffered states and the next scan doesn't see the
    // old one.
    void place(Entity* e, float x) {
        const float at[3] = {x, 0.0f, 0.0f}, zero[3] = {0, 0, 0};
        const Quaternion q;
        Body* body = e->getBody();
        body->getPhysicsObject(0)->set(at, zero, &q, zero, 1.0f);
        for (int i = 0; i < 2; ++i) {
            body->move();
            body->advance();
        }
    }
    // Polls one of the region's specific events and returns the ids of the ships. The results lie
    // in the messenger's own collection, which a further poll uses again, so they are copied out.
    std::vector<int> poll(Region* r, int id) {
        std::vector<int> ids;
        const int n = r->pollEvent(id, nullptr, nullptr);
        const Collection<Message*>& results = messenger()->getEventCollection();
        EXPECT_EQ(n, results.getSize());
        for (int i = 0; i < results.getSize(); ++i)
            ids.push_back(results[i]->parameters[1].getInt());
        return ids;
    }
};

// The result is -1 for success or the index of the first bad line. Lines before a bad one stay in
// force: "type unit_group", "respawn maybe" gives 1, yet the type is UNIT_GROUP. Blank lines are
// skipped, and what isn't named keeps the defaults, respawn on and 3 seconds.
TEST_F(RegionTest, InstanceLinesHaveCaseSensitiveKeysAndValuesInAnyCase) {
    Region* proto = Region::of(world->getPrototype("region", false));
    ASSERT_NE(proto, nullptr);
    struct Case {
        TextBuffer in;
        int result;
        int type;
        bool respawn;
        float respawnTime;
    } cases[] = {
        {lines({"type alien_outpost", "respawn no", "respawnTime 12.5"}), -1, Region::ALIEN_OUTPOST, false,
         12.5f},
        {lines({"respawnTime 4", "type RALLY_Point"}), -1, Region::RALLY_POINT, true, 4.0f},
        {lines({"respawn no"}), -1, Region::UNSPECIFIED, false, 3.0f},
        {lines({"Type unit_group"}), 0, Region::UNSPECIFIED, true, 3.0f},
        {lines({"type unit_group", "respawn maybe"}), 1, Region::UNIT_GROUP, true, 3.0f},
        {lines({"type unit_group", "respawnTime"}), 1, Region::UNIT_GROUP, true, 3.0f},
        {lines({"type camp"}), 0, Region::UNSPECIFIED, true, 3.0f},
        {lines({"type unit_group", "", "respawn no"}), -1, Region::UNIT_GROUP, true, 3.0f},
        {lines({"respawnTime 9", "colour red"}), 1, Region::UNSPECIFIED, true, 9.0f},
        {TextBuffer(), -1, Region::UNSPECIFIED, true, 3.0f},
    };
    for (Case& c : cases) {
        Region* r = static_cast<Region*>(proto->clone(proto->getEntity()));
        EXPECT_EQ(r->initInstance(&c.in), c.result) << (c.in.getNumLines() ? c.in.getLine(0) : "none");
        EXPECT_EQ(r->type, c.type) << c.result;
        EXPECT_EQ(r->respawn, c.respawn);
        EXPECT_FLOAT_EQ(r->respawnTime, c.respawnTime);
        // What a region writes must read back to the same values, so each accepted case is passed
        // through a second clone.
        if (c.result == -1) {
            TextBuffer out;
            r->formInstanceParams(&out);
            Region* again = static_cast<Region*>(proto->clone(proto->getEntity()));
            EXPECT_EQ(again->initInstance(&out), -1);
            EXPECT_EQ(again->type, r->type);
            EXPECT_EQ(again->respawn, r->respawn);
            EXPECT_FLOAT_EQ(again->respawnTime, r->respawnTime);
            delete again;
        }
        delete r;
    }
    TextBuffer three = lines({"type unit_group", "respawn no", "respawnTime 2"});
    Region* r = Region::of(spawn("region", &three));
    TextBuffer out;
    r->formInstanceParams(&out);
    ASSERT_EQ(out.getNumLines(), 3);
    // The order of writing is fixed, whatever order the lines were read in, and the time gets two
    // decimals.
    EXPECT_STREQ(out.getLine(0), "type unit_group");
    EXPECT_STREQ(out.getLine(1), "respawn no");
    EXPECT_STREQ(out.getLine(2), "respawnTime 2.00");

    // a bad first line makes the instance fail, and the engine says so
    authored::shown().clear();
    TextBuffer bad = lines({"Type unit_group"});
    spawn("region", &bad);
    EXPECT_TRUE(shownText("Couldn't initialize instance region"));
}

// A region scans when it is polled or listened to, and compares the ships it finds with those in
// its inside list. Entering and leaving are therefore differences between two scans, not crossings
// of the border.
TEST_F(RegionTest, ShipsEnteringAndLeavingBetweenScans) {
    Region* r = region();
    ASSERT_NE(r, nullptr);
    EXPECT_FLOAT_EQ(r->getEntity()->getRadius(), 300.0f);
    Entity* home = ship(100.0f); // inside from the start
    Entity* away = ship(1000.0f);
    Entity* passing = ship(2000.0f);
    const int homeId = home->getHandle().getId(), awayId = away->getHandle().getId();
    tick();
    EXPECT_EQ(r->lastScanTick, -1) << "no listener, no poll: no scan";
    EXPECT_EQ(poll(r, Region::EVENT_SHIP_ENTERED_SPECIFIC), std::vector<int>{homeId})
        << "a ship inside at the start enters at the first scan";
    EXPECT_EQ(poll(r, Region::EVENT_SHIP_ENTERED_SPECIFIC), std::vector<int>{homeId})
        << "a second poll in the tick reports the same ships";
    EXPECT_EQ(r->lastScanTick, sim.fw().getTickCount());
    // A tick has to pass before each new arrangement: a further poll in the same tick would repeat
    // the old scan's answer.
    tick();
    place(away, 50.0f);
    place(home, 700.0f);
    // The first of these two polls scans; the second, in the same tick, reads the departures found
    // by that scan. The limit is 300, so 50 is inside and 700 outside.
    EXPECT_EQ(poll(r, Region::EVENT_SHIP_ENTERED_SPECIFIC), std::vector<int>{awayId});
    EXPECT_EQ(poll(r, Region::EVENT_SHIP_LEFT_SPECIFIC), std::vector<int>{homeId});
    tick();
    // in and out again between two scans: never seen
    place(passing, 0.0f);
    // Nobody polls during this tick, so no scan finds the ship at the origin.
    tick();
    place(passing, 2000.0f);
    EXPECT_TRUE(poll(r, Region::EVENT_SHIP_ENTERED_SPECIFIC).empty());
    EXPECT_TRUE(poll(r, Region::EVENT_SHIP_LEFT_SPECIFIC).empty());
    tick();
    // a ship destroyed inside does not leave
    away->setState(Entity::DEAD);
    tick();
    EXPECT_TRUE(poll(r, Region::EVENT_SHIP_LEFT_SPECIFIC).empty());
    // The dead ship is dropped from the list silently, so it cannot be reported as leaving later.
    EXPECT_EQ(r->inside.getSize(), 0);
    // other ids go to the base poll
    EXPECT_EQ(r->pollEvent(7, nullptr, nullptr), 0);
}

// The general events are sent to the messenger during the tick when someone listens. The
// registration alone makes the region scan, with no poll needed.
TEST_F(RegionTest, EventsFourAndFiveGoOnlyToListeners) {
    Region* r = region();
    ship(10.0f);
    Entity* leaving = ship(20.0f);
    messenger()->registerListener(Region::EVENT_SHIP_ENTERED);
    tick();
    EXPECT_EQ(messenger()->getQueuedCount(Region::EVENT_SHIP_ENTERED), 2);
    EXPECT_EQ(messenger()->getQueuedCount(Region::EVENT_SHIP_LEFT), 0);
    // Registered before the ship is moved, so that the scan which notices the departure already
    // has a listener to send it to.
    messenger()->registerListener(Region::EVENT_SHIP_LEFT);
    place(leaving, 900.0f);
    tick();
    ASSERT_EQ(messenger()->pollEvent(Region::EVENT_SHIP_LEFT), 1);
    const Message* m = messenger()->getEventCollection()[0];
    // Here parameter 1 is the region and parameter 3 the ship, whereas the specific events that
    // poll() reads carry the ship in parameter 1.
    EXPECT_EQ(m->parameters[1].getInt(), r->getEntity()->getHandle().getId());
    EXPECT_EQ(m->parameters[3].getInt(), leaving->getHandle().getId());
    messenger()->unregisterListener(Region::EVENT_SHIP_ENTERED);
    messenger()->unregisterListener(Region::EVENT_SHIP_LEFT);
}

} // namespace
