// The move formation: its order, its slots and what it drops.
#include "InterfaceFixture.h"

#include "shipai/GroupFormation.h"
#include "core/Ship.h"
#include "world/Entity.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using V = MMath::MVector3;

// These tests build a GroupFormation straight from a group of spawned entities and check what it
// reports, with no order sent. Each test spawns its units and runs a tick before the group goes
// into the constructor, which sorts the ships and drops what is no ship. ComputeSlots then turns a
// destination and a direction into pairs of ship and position, the leading ship first.
class FormationTest : public InterfaceTest {};

float distance(const V& a, const V& b) {
    return (a - b).Length();
}

TEST_F(FormationTest, TwoFightersTheLargerOnTheDestinationTheOtherBeside) {
    Entity* small = unit(0, {}, 0.0f, 0.0f, 40.0f);
    Entity* large = unit(0, {}, 30.0f, 0.0f, 80.0f);
    tick();
    const float rs = GroupFormation::radiusOf(shipOf(small));
    const float rl = GroupFormation::radiusOf(shipOf(large));
    ASSERT_GT(rs, 0.0f);
    ASSERT_GT(rl, rs);
    for (const V& direction : {V(0, 0, 1), V(0, 0, -1), V(1, 0, 0)}) {
        // The larger ship is handed over first, so finding the smaller one at index 0 proves a
        // sort and not a kept input order. ComputeSlots hands the ships out the other way round.
        GroupFormation formation(groupOf({large, small}));
        EXPECT_EQ(formation.GetShips()[0], shipOf(small)) << "sorted by increasing radius";
        const V destination(100, 0, 100);
        const auto slots = formation.ComputeSlots(destination, direction, GroupFormation::LINE_ABREAST);
        ASSERT_EQ(slots.size(), 2u);
        EXPECT_EQ(slots[0].first, shipOf(large)) << "reversed";
        EXPECT_LT(distance(slots[0].second, destination), 1e-3f);
        // The centres stand a tenth more than both radii apart: radii of 10 and 20 would give 33,
        // a gap of 3 between the hulls.
        EXPECT_NEAR(distance(slots[1].second, destination), 1.1f * (rs + rl), 1e-3f);
        EXPECT_NEAR((slots[1].second - destination).Dot(direction), 0.0f, 1e-3f) << "beside, not ahead";
        EXPECT_EQ(formation.GetKind(), 1);
        EXPECT_LT(distance(formation.GetReferencePoint(), destination), 1e-3f);
        ASSERT_EQ(formation.GetSlotOffsets().size(), 2u);
        EXPECT_LT(formation.GetSlotOffsets()[0].Length(), 1e-6f);
    }
}

TEST_F(FormationTest, AMothershipLeadsOnTheDestinationAndFightersAlternateSides) {
    Entity* mother = unit(0, {}, 0.0f, 0.0f, 2.0f);
    std::vector<Entity*> fighters;
    for (int i = 0; i < 4; ++i)
        fighters.push_back(unit(0, {}, float(10 * i), 0.0f));
    tick();
    shipOf(mother)->category = Ship::MOTHERSHIP;
    GroupFormation formation(groupOf({fighters[0], fighters[1], mother, fighters[2], fighters[3]}));
    EXPECT_EQ(formation.GetLeader(), shipOf(mother));
    const V destination(0, 0, 0);
    const auto slots = formation.ComputeSlots(destination, V(0, 0, 1), GroupFormation::LINE_ABREAST);
    ASSERT_EQ(slots.size(), 5u);
    EXPECT_EQ(slots[0].first, shipOf(mother));
    EXPECT_LT(distance(slots[0].second, destination), 1e-3f);
    // Alternate sides along x, each farther than the last on its side.
    EXPECT_LT(slots[1].second.x * slots[2].second.x, 0.0f);
    // A negative product means opposite signs. Slots 1 and 2 oppose, then 2 and 3, so 1 and 3
    // share a side, as with x of 10, -10, 20. That is why the distances below are compared two
    // slots apart.
    EXPECT_LT(slots[2].second.x * slots[3].second.x, 0.0f);
    EXPECT_GT(std::fabs(slots[3].second.x), std::fabs(slots[1].second.x));
    EXPECT_GT(std::fabs(slots[4].second.x), std::fabs(slots[2].second.x));
    for (const auto& slot : slots)
        EXPECT_NEAR(slot.second.z, 0.0f, 1e-3f);
}

TEST_F(FormationTest, WhatIsNoShipIsDroppedAndOtherKindsGiveNoSlots) {
    Entity* rock = spawn("solid", 0, nullptr);
    Entity* a = unit(0, {});
    Entity* b = unit(0, {});
    Entity* c = unit(0, {});
    tick();
    Group group = groupOf({a, rock, b, c});
    // A handle with no entity behind it. Five members go in and the three ships remain.
    group.add(Handle(-1, 99999));
    GroupFormation formation(group);
    EXPECT_EQ(formation.GetGroup().getSize(), 3);
    EXPECT_FALSE(formation.GetGroup().isMember(rock->getHandle()));
    EXPECT_EQ(formation.ComputeSlots(V(), V(0, 0, 1), GroupFormation::LINE_ABREAST).size(), 3u);
    // An unsupported kind yields an empty list even though three ships are there, so a caller must
    // not count on one slot per ship.
    EXPECT_TRUE(formation.ComputeSlots(V(), V(0, 0, 1), 2).empty());
    // The extra parentheses are needed: without them the line would declare a function named none
    // instead of an object.
    GroupFormation none((Group()));
    EXPECT_EQ(none.GetLeader(), nullptr);
    EXPECT_TRUE(none.ComputeSlots(V(), V(0, 0, 1), GroupFormation::LINE_ABREAST).empty());
}

// The first neighbour stays on the side where ships[1] already is.
TEST_F(FormationTest, TheSideFollowsTheSecondShip) {
    for (float side : {-40.0f, 40.0f}) {
        Entity* first = unit(0, {}, 0.0f, 0.0f, 80.0f);
        Entity* second = unit(0, {}, side, 0.0f, 40.0f);
        tick();
        GroupFormation formation(groupOf({first, second}));
        const auto slots = formation.ComputeSlots(V(0, 0, 200), V(0, 0, 1), GroupFormation::LINE_ABREAST);
        ASSERT_EQ(slots.size(), 2u);
        // After the reverse ships[0] is the larger; ships[1] the smaller at x = side.
        EXPECT_GT(slots[1].second.x * side, 0.0f) << side;
    }
}

} // namespace
