/*
 * Checks how a tick moves the visibility value an entity holds for a party: up by one tick length
 * where the party sees it, down by as much where it does not, between 0 and 1. The tests place
 * ships, run a tick, overwrite the values and tick again, so the expected number follows from a
 * known start. Solids, undrawn entities and inactive parties depart from this and have a test to
 * themselves.
 */
#include "PartiesFixture.h"

#include "core/Attribute.h"
#include "core/Ship.h"
#include "world/Entity.h"

namespace {

class Visibility : public PartiesTest {
protected:
    void hideFromAll(Entity* e) {
        for (int i = 0; i < Player::MAX_PARTIES; ++i)
            e->setVisibility(i, 0.0f);
    }
    float dt() const { return fw->getTickLength(); }
};

struct SightCase {
    const char* what;
    float targetScale;
    float distance; // in the target's radius; negative: in the viewer's radius
    bool dead;
    float stealth;
    bool seen;
};

TEST_F(Visibility, EnemyViewersAlliesAndTheirOwnParty) {
    const SightCase cases[] = {
        {"well inside sight", 1, 100, false, 0, true},
        {"beyond sight", 1, 250, false, 0, false},
        {"a wreck is four times as easy to see", 1, 250, true, 0, true},
        {"stealth hides it", 1, 100, false, 1, false},
        {"a viewer inside a large target sees it whatever its stealth", 4, -1, false, 1000, true},
    };
    // Party 3 gets no ship in this test, so its value can rise only through its friend, party 2,
    // whose ship is the viewer.
    relate(2, 3, Player::FRIENDLY);
    for (const SightCase& c : cases) {
        SCOPED_TRACE(c.what);
        const float origin[3] = {0.0f, 0.0f, 0.0f};
        Entity* target = spawn("ship", 1, origin, c.targetScale);
        shipOf(target)->category = Ship::FIGHTER;
        tick();
        // Distance 250 puts the viewer at 250 target radii, while -1 takes the unit 1 and puts it
        // at x = 1, inside the target of scale 4.
        const float unit = c.distance < 0 ? 1.0f : target->getRadius();
        const float at[3] = {std::abs(c.distance) * unit, 0.0f, 0.0f};
        Entity* viewer = ship(2, Ship::FIGHTER, at);
        shipOf(target)->setAbility(Attribute::STEALTH, c.stealth);
        tick();
        shipOf(target)->isDead = c.dead;
        // Zeroed after the last setup tick, so just one tick counts: a value is then dt() if seen
        // and 0 if not.
        hideFromAll(target);
        tick();
        EXPECT_FLOAT_EQ(target->getVisibility(2), c.seen ? dt() : 0.0f);
        EXPECT_EQ(target->getVisibility(3), target->getVisibility(2)) << "the ally sees it in the same tick";
        if (!c.dead) {
            EXPECT_FLOAT_EQ(target->getVisibility(1), dt()) << "its own party sees it";
        }
        EXPECT_EQ(target->getVisibility(0), 0.0f) << "a party without viewers";
        // Out of the next case: what is not drawn neither sees nor is seen.
        target->setDrawable(false);
        viewer->setDrawable(false);
    }
}

TEST_F(Visibility, ValuesFadeByOneTickLength) {
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    Entity* own = ship(1, Ship::FIGHTER, origin);
    tick();
    hideFromAll(own);
    own->setVisibility(0, 1.0f);
    tick(ticksFor(0.5f));
    EXPECT_NEAR(own->getVisibility(1), 0.5f, dt());
    EXPECT_NEAR(own->getVisibility(0), 0.5f, dt());
    // The two runs add up to 1.1 seconds, past the full range, so the exact 1 and 0 below also
    // show that values stop at their ends.
    tick(ticksFor(0.6f));
    EXPECT_EQ(own->getVisibility(1), 1.0f) << "own ships within a second";
    EXPECT_EQ(own->getVisibility(0), 0.0f) << "unseen fades out";
    tick(5);
    EXPECT_EQ(own->getVisibility(1), 1.0f);
}

TEST_F(Visibility, OtherKindsAndPartiesTakingNoPart) {
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    Entity* solid = spawn("solid", -1, origin);
    Entity* hidden = ship(3, Ship::FIGHTER, origin);
    ship(1, Ship::FIGHTER, origin); // party 1's one viewer, beside them all
    Entity* unowned = ship(-1, Ship::FIGHTER, origin);
    Entity* far = ship(300, Ship::FIGHTER, origin);
    tick();
    hidden->setDrawable(false);
    // Starting from 0.5 tells the outcomes apart: a jump to 1 or 0, one step up or down, or no
    // change.
    for (Entity* e : {solid, hidden, unowned, far})
        for (int i = 0; i < 8; ++i)
            e->setVisibility(i, 0.5f);
    state->players[2].active = false;
    tick();
    for (int i : {0, 1, 3}) {
        EXPECT_EQ(solid->getVisibility(i), 1.0f) << "solids are always seen";
        EXPECT_EQ(hidden->getVisibility(i), 0.0f) << "nothing drawn, nothing seen";
        EXPECT_FLOAT_EQ(unowned->getVisibility(i), i == 1 ? 0.5f + dt() : 0.5f - dt()) << i;
        EXPECT_FLOAT_EQ(far->getVisibility(i), i == 1 ? 0.5f + dt() : 0.5f - dt()) << i;
    }
    for (int i : {2, 5})
        for (Entity* e : {solid, hidden, unowned, far})
            EXPECT_EQ(e->getVisibility(i), 0.5f) << "party " << i << " takes no part";
}

} // namespace
