// The organ table, organ values, bays opening and closing over their
// durations and the growth scale of a growing ship.
#include "core/ShipLooks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

using namespace ShipLooks;

// The second list marks the artillery among the weapons. With {0, 1, 1} the artillery row gets two
// entries, and its entry 1 points back at weapon 2, "howitzer".
TEST(ShipLooksTable, RowsComeInTheirOrderWithTheirEntries) {
    build({"laser", "mortar", "howitzer"}, {0, 1, 1});
    const std::vector<Organ>& t = table();
    ASSERT_GE(t.size(), 5u);
    EXPECT_STREQ(t[1].object, "artillery");
    ASSERT_EQ(t[1].count, 2);
    EXPECT_EQ(t[1].entries[1].index, 2);
    EXPECT_EQ(t[1].entries[1].kind, WEAPON);
    EXPECT_FALSE(t[1].keepVisible);
    EXPECT_STREQ(t[5].object, "duplicator_weapon_left");
    EXPECT_TRUE(t[5].keepVisible);
    const Organ& harvest = t[(size_t)find("harvest")];
    EXPECT_EQ(harvest.count, 2) << "added twice";
    const Organ& garage = t[(size_t)find("def_laboratory_garage_left")];
    ASSERT_EQ(garage.count, 2);
    EXPECT_EQ(garage.entries[0].code, GARAGE);
    EXPECT_EQ(garage.entries[1].code, OPEN);
    EXPECT_EQ(t[(size_t)find("mehur")].entries[0].kind, BLOOD_TANK);
    EXPECT_EQ(find("no_such_organ"), -1);
    const size_t size = t.size();
    // build() replaces the rows instead of appending to them, so the same input leaves the same
    // size.
    build({"laser", "mortar", "howitzer"}, {0, 1, 1});
    EXPECT_EQ(table().size(), size) << "rebuilt with the same content";
}

// Sums count in proportion up to 7 and are capped there: 3.5 / 7 = 0.5, while 9 still gives 1. A
// blood tank's amount goes through bloodTankValue() first, and the flag tells organValue() to read
// the sum on that other scale.
TEST(ShipLooksValues, WeaponsAbilitiesAndBloodTanks) {
    struct Case {
        float sum;
        bool bloodTank;
        float value;
    } cases[] = {{3.5f, false, 0.5f},
                 {7.0f, false, 1.0f},
                 {9.0f, false, 1.0f},
                 {0.0f, false, 0.0f},
                 {bloodTankValue(300.0f), true, 0.5f},
                 {bloodTankValue(0.0f), true, 0.0f}};
    for (const Case& c : cases)
        EXPECT_NEAR(organValue(c.sum, c.bloodTank), c.value, 1e-5f) << c.sum;
}

TEST(ShipLooksBays, OpeningAndClosingTakeTheirFactorInSeconds) {
    const float tick = 1.0f / 15.0f;
    struct Case {
        // The expected ticks are seconds times 15: 30 ticks are 2 s, 900 are 60 s and 1800 are 120
        // s.
        int kind;
        int ticksToOpen;
    } cases[] = {{OPEN, 30}, {HARVEST, 30}, {STORAGE, 900}, {GARAGE, 1800}};
    for (const Case& c : cases) {
        ObjectState s;
        start(s, 1.0f, durationFactor(c.kind), 0);
        EXPECT_EQ(s.state, OPENING);
        int t = 0;
        // The bound of 5000 ends the loop if a bay fails to open; the slowest needs about 1800
        // ticks.
        while (s.state == OPENING && t < 5000)
            advance(s, ++t, tick);
        EXPECT_NEAR(t, c.ticksToOpen, 1) << "kind " << c.kind;
        EXPECT_EQ(s.state, OPENED);
        EXPECT_FLOAT_EQ(s.value, 1.0f);
        start(s, 0.0f, durationFactor(c.kind), t);
        EXPECT_EQ(s.state, CLOSING);
        // advance() takes an absolute tick and measures from the one given to start(), so a single
        // call may jump: for OPEN, 15 of 30 ticks leave 0.5.
        advance(s, t + c.ticksToOpen / 2, tick);
        EXPECT_NEAR(s.value, 0.5f, 0.02f);
        advance(s, t + 2 * c.ticksToOpen, tick);
        EXPECT_EQ(s.state, CLOSED);
        EXPECT_FLOAT_EQ(s.value, 0.0f) << "stops at its target";
        EXPECT_FALSE(advance(s, t + 3 * c.ticksToOpen, tick)) << "a closed bay stays";
    }
}

TEST(ShipLooksGrowth, GrowingShipsScaleAndAShipWithoutProductionTimeIsFullSize) {
    struct Case {
        int category, lifeState;
        // The last two rows have a duration and limit of 0, where a plain ratio would be 0 / 0.
        // Full size is expected there, not NaN.
        float growthTime, duration, limit, scale;
    } cases[] = {
        {1, 2, 5, 10, 20, 0.1f}, {1, 4, 15, 10, 20, 0.6f}, {1, 1, 3, 10, 20, 1.0f}, {1, 8, 30, 10, 20, 1.0f},
        {2, 2, 5, 10, 20, 1.0f}, {4, 4, 15, 10, 20, 1.0f}, {1, 2, 0, 0, 0, 1.0f},   {1, 4, 0, 0, 0, 1.0f},
    };
    for (const Case& c : cases) {
        const float s = growthScale(c.category, c.lifeState, c.growthTime, c.duration, c.limit);
        EXPECT_FALSE(std::isnan(s));
        EXPECT_NEAR(s, c.scale, 1e-5f) << c.category << " " << c.lifeState << " " << c.duration;
    }
}

} // namespace
