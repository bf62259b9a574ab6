// The match state's tick on a world of test entities: the four groups, the
// moving spheres with their radius rules, the viewers, the ships in a
// radius and the activation at tick 5.
#include "MatchFixture.h"

#include "graphics/body/Body.h"
#include "core/Ship.h"
#include "world/Entity.h"
#include "world/Group.h"

#include <algorithm>

namespace {

using MatchTick = MatchTest;

const float ORIGIN[3] = {0, 0, 0};

bool hasSphere(const GameState* s, const Entity* e) {
    return std::any_of(s->movingSpheres.begin(), s->movingSpheres.end(),
                       [e](const MovingSphere& m) { return m.id == e->getHandle().getId(); });
}

const MovingSphere* sphereOf(const GameState* s, const Entity* e) {
    for (const MovingSphere& m : s->movingSpheres)
        if (m.id == e->getHandle().getId())
            return &m;
    return nullptr;
}

TEST_F(MatchTick, OnePassFillsTheGroupsSpheresAndViewers) {
    party(1, Player::HUMAN);
    const float far[3] = {100, 0, 0};
    Entity* fighter = ship(1, Ship::FIGHTER, far);
    Entity* station = ship(1, Ship::STATION, ORIGIN);
    Entity* growing = ship(1, Ship::FIGHTER, ORIGIN, Ship::BEING_CREATED);
    Entity* marker = ship(1, 64, ORIGIN);
    Entity* sentinel = spawn("sentinel", 1, ORIGIN);
    Entity* solid = spawn("solid", -1, ORIGIN);
    Entity* shot = spawn("shot", 1, ORIGIN);
    Entity* quaker = spawn("quaker", -1, ORIGIN);
    Entity* dead = ship(1, Ship::FIGHTER, ORIGIN);
    shipOf(dead)->isDead = true;
    Entity* hidden = ship(1, Ship::FIGHTER, ORIGIN);
    hidden->setDrawable(false);
    shipOf(fighter)->setAbility(1, 7.0f);
    tick(2);

    EXPECT_TRUE(state->ships->isMember(fighter->getHandle()));
    EXPECT_TRUE(state->ships->isMember(station->getHandle()));
    EXPECT_FALSE(state->ships->isMember(sentinel->getHandle())) << "a sentinel is in no group";
    EXPECT_TRUE(state->solids->isMember(solid->getHandle()));
    EXPECT_TRUE(state->typeF0Entities->isMember(shot->getHandle()));
    EXPECT_TRUE(state->type800Entities->isMember(quaker->getHandle()));
    EXPECT_EQ(state->ships->getSize(), 6);

    // Spheres: drawable ship-likes that are not markers or being made, and solids.
    EXPECT_TRUE(hasSphere(state, fighter));
    EXPECT_TRUE(hasSphere(state, sentinel));
    EXPECT_TRUE(hasSphere(state, solid));
    EXPECT_TRUE(hasSphere(state, dead)) << "the sphere rule does not ask about death";
    EXPECT_FALSE(hasSphere(state, growing));
    EXPECT_FALSE(hasSphere(state, marker));
    EXPECT_FALSE(hasSphere(state, hidden));
    EXPECT_FALSE(hasSphere(state, shot));
    EXPECT_FALSE(hasSphere(state, quaker));

    EXPECT_FLOAT_EQ(sphereOf(state, fighter)->position[0], 100.0f);
    EXPECT_EQ(sphereOf(state, fighter)->id, fighter->getHandle().getId());

    // Viewers: living drawable ship-likes with a body, and markers.
    std::vector<int> viewerOwners;
    bool fighterSight = false;
    for (const Viewer& w : state->viewers) {
        viewerOwners.push_back(w.owner);
        if (w.position[0] == 100.0f)
            fighterSight = w.sight == 8.0f;
    }
    EXPECT_EQ(viewerOwners.size(), 5u) << "fighter, station, growing, marker, sentinel";
    EXPECT_TRUE(fighterSight) << "sight is perception + 1";
    for (const Viewer& w : state->viewers)
        if (w.position[0] != 100.0f) {
            EXPECT_EQ(w.sight, 1.0f);
        }

    // The lists are rebuilt each tick.
    dead->setState(Entity::DEAD);
    tick();
    EXPECT_EQ(state->ships->getSize(), 5);
}

// Without a trajectory (or for a station) the radius comes from the bounds:
// half the sum of half-width and half-depth for a ship, the larger of the
// two for anything else, scaled by both scalings.
TEST_F(MatchTick, SphereRadiiFromTheBounds) {
    Entity* fighter = ship(0, Ship::FIGHTER, ORIGIN);
    Entity* big = spawn("ship", 0, ORIGIN, 2.0f);
    Entity* solid = spawn("solid", -1, ORIGIN);
    for (Entity* e : {fighter, big, solid})
        ASSERT_TRUE(e->getBody()->loadGraphics());
    ASSERT_NE(fighter->getBounds(), nullptr);
    tick();
    EXPECT_FLOAT_EQ(sphereOf(state, fighter)->radius, (2.0f + 4.0f) * 0.5f);
    EXPECT_FLOAT_EQ(sphereOf(state, big)->radius, (2.0f + 4.0f) * 0.5f * 2.0f);
    EXPECT_FLOAT_EQ(sphereOf(state, solid)->radius, 4.0f);
}

TEST_F(MatchTick, NoSpheresOnceThereIsACollisionTree) {
    Entity* fighter = ship(0, Ship::FIGHTER, ORIGIN);
    Entity* region = spawn("solid", -1, ORIGIN);
    tick();
    EXPECT_TRUE(hasSphere(state, fighter));
    event(77, {region->getHandle().getIndex(), region->getHandle().getId()});
    tick();
    EXPECT_TRUE(world->IsCollisionInfoAvailable());
    EXPECT_TRUE(state->movingSpheres.empty());
    EXPECT_FALSE(state->viewers.empty());
}

TEST_F(MatchTick, ShipsInRadiusIsStrictAndKeepsWhatWasThere) {
    const float at5[3] = {5, 0, 0};
    const float at3[3] = {0, 3, 0};
    Entity* a = ship(0, Ship::FIGHTER, at5);
    Entity* b = ship(0, Ship::FIGHTER, at3);
    spawn("solid", -1, ORIGIN);
    tick();
    Group out;
    EXPECT_EQ(state->shipsInRadius(&out, ORIGIN, 0.0f, nullptr), 0);
    EXPECT_EQ(state->shipsInRadius(&out, ORIGIN, 5.0f, nullptr), 1) << "a ship at the radius is outside";
    EXPECT_TRUE(out.isMember(b->getHandle()));
    // Ships already in the group count, and are added again.
    EXPECT_EQ(state->shipsInRadius(&out, ORIGIN, 5.5f, nullptr), 3);
    EXPECT_TRUE(out.isMember(a->getHandle()));
}

// The grid behind the radius query answers what a walk over the ship list
// answers, in the list's order, near and far, in and out of the squares
// and their corners.
TEST_F(MatchTick, ShipsInRadiusAnswersAsAWalkOverTheShipList) {
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return float(seed >> 8) / float(1u << 24);
    };
    for (int i = 0; i < 300; ++i) {
        const float at[3] = {next() * 6000.0f - 3000.0f, next() * 200.0f, next() * 6000.0f - 3000.0f};
        ship(i % 3, Ship::FIGHTER, at);
    }
    tick();
    const float points[][3] = {{0, 0, 0}, {2900, 0, -2900}, {-5000, 0, 0}, {255.9f, 50, 256.1f}};
    for (const auto& p : points)
        for (float radius : {0.0f, 100.0f, 257.0f, 900.0f, 20000.0f}) {
            Group got, want;
            state->shipsInRadius(&got, p, radius, nullptr);
            for (int i = 0; i < state->ships->getSize(); ++i) {
                float q[3];
                Entity* e = state->ships->getEntity(i);
                e->getPosition(q, 1);
                const float d[3] = {q[0] - p[0], q[1] - p[1], q[2] - p[2]};
                if (d[0] * d[0] + d[1] * d[1] + d[2] * d[2] < radius * radius)
                    want.add(e->getHandle());
            }
            ASSERT_EQ(got.getSize(), want.getSize()) << p[0] << " " << radius;
            for (int i = 0; i < got.getSize(); ++i)
                EXPECT_EQ(got.getMember(i), want.getMember(i));
            // The visit without a group meets the same ships in the same
            // order, also when each visit asks the grid again.
            Group visited;
            state->forShipsInRadius(p, radius, [&](Entity* e) {
                visited.add(e->getHandle());
                Group inner;
                state->shipsInRadius(&inner, ORIGIN, 900.0f, nullptr);
            });
            ASSERT_EQ(visited.getSize(), want.getSize()) << p[0] << " " << radius;
            for (int i = 0; i < visited.getSize(); ++i)
                EXPECT_EQ(visited.getMember(i), want.getMember(i));
        }
}

TEST_F(MatchTick, FirstHumanPartyIsFoundOnce) {
    party(7, Player::COMPUTER);
    party(4, Player::HUMAN);
    party(9, Player::HUMAN);
    tick();
    EXPECT_EQ(state->firstHumanParty, 4);
    state->players[4].state = Player::CLOSED;
    tick();
    EXPECT_EQ(state->firstHumanParty, 4);
}

TEST_F(MatchTick, OnlyActivePartiesAdvance) {
    party(1, Player::HUMAN);
    party(2, Player::HUMAN);
    state->players[2].active = false;
    ship(1, Ship::FIGHTER, ORIGIN);
    ship(2, Ship::FIGHTER, ORIGIN);
    tick(2);
    EXPECT_EQ(state->players[1].getNumShips(), 1);
    EXPECT_EQ(state->players[2].getNumShips(), 0);
}

} // namespace
