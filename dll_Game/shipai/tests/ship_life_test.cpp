// The body of a ship: damage with armour, bonus and blame, temperature,
// death into a carcass or apart, the carcass's decay, explosion and the
// match's list of dead ships.
#include "ShipLifeFixture.h"

#include "core/GameState.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class ShipBodyTest : public ShipLifeTest {};

TEST_F(ShipBodyTest, DamageOnATableOfCases) {
    // One hit and what it must leave behind: counted stands for the damage statistics of both
    // parties, blamed for the attack event. The hit points lost are worked out in the loop.
    struct Case {
        const char* what;
        float amount;
        int party;
        int weapon;
        int noBlame;
        int bonus;
        bool bonusFirst;
        bool ignore;
        bool immune;
        bool counted;
        bool blamed;
    };
    const int w = laser();
    // Loss and bookkeeping are separate. A hit from party 300 still costs hit points but enters no
    // statistics, and a hit with weapon 9999 counts as damage without an entry for the weapon.
    const Case cases[] = {
        {"plain", 40.0f, 1, w, 0, 0, false, false, false, true, true},
        {"bonus after the armour", 40.0f, 1, w, 0, 10, false, false, false, true, true},
        {"bonus before the armour", 40.0f, 1, w, 0, 10, true, false, false, true, true},
        {"an ignored party", 40.0f, 1, w, 0, 0, false, true, false, false, false},
        {"negative heals", -20.0f, 1, w, 0, 0, false, false, false, false, false},
        {"immune", 40.0f, 1, w, 0, 0, false, false, true, false, false},
        {"an explosion", 40.0f, 1, -1, 1, 0, false, false, false, true, false},
        {"a party outside the table", 40.0f, 300, w, 0, 0, false, false, false, false, false},
        {"a weapon outside the table", 40.0f, 1, 9999, 0, 0, false, false, false, true, true},
    };
    Messenger* m = sim.fw().messenger;
    m->registerListener(23);
    const float at[3] = {0, 0, 0}, there[3] = {300, 0, 0};
    S* attacker = unit(1, there);
    for (const Case& c : cases) {
        // A fresh ship for each case keeps bonus, immunity and ignored parties from carrying over;
        // only the attacker and the match's statistics are shared.
        S* s = living(0, at);
        Ship* sh = shipOf(s);
        sh->hitPoints = 250.0f;
        sh->abilityRecords[Attribute::ARMOR].level = 0.5f;
        sh->abilityRecords[Attribute::ARMOR].enabled = 1;
        tick();
        // Read from the ship instead of being assumed, so the table holds for whatever factor the
        // level gives.
        const float armour = sh->calcArmorFactor();
        sh->damageBonus = c.bonus;
        sh->bonusBeforeArmour = c.bonusFirst;
        if (c.ignore)
            sh->ignoreDamageFromParty(1);
        sh->invulnerabilityCount = c.immune ? 1 : 0;
        // The statistics add up over the cases, so only the difference made by this hit is
        // compared.
        const int dealt = stat(1, 5), taken = stat(0, 6);
        match->players[1].weaponStats.clear();
        Message* msg = hit(s, c.amount, c.party, of(attacker)->getHandle(), c.weapon, c.noBlame);
        const int attacks = countEvents(23, 2);
        // Healing is taken whole, past the armour: -20 lifts 250 to 270. For damage the order
        // matters: with a factor of 0.5, for example, 40 and a bonus of 10 cost 0.5 * 40 + 10 = 30
        // after the armour, but 0.5 * 50 = 25 before it.
        float loss = 0.0f;
        if (c.amount < 0.0f)
            loss = c.amount;
        else if (!c.ignore && !c.immune)
            loss = c.bonusFirst ? armour * (c.bonus + c.amount) : armour * c.amount + float(c.bonus);
        EXPECT_NEAR(sh->hitPoints, 250.0f - loss, 1e-3f) << c.what;
        EXPECT_NE(msg->tag, 0) << c.what << ": flagged handled";
        // The statistics hold whole points, the fraction cut off, while the ship loses the exact
        // amount.
        EXPECT_EQ(stat(1, 5) - dealt, c.counted ? int(loss) : 0) << c.what;
        EXPECT_EQ(stat(0, 6) - taken, c.counted ? int(loss) : 0) << c.what;
        EXPECT_EQ(attacks, c.blamed ? 1 : 0) << c.what;
        EXPECT_EQ(match->players[1].weaponStats.count(w), c.counted && c.weapon == w ? 1u : 0u) << c.what;
        EXPECT_EQ(match->players[1].weaponStats.count(9999), 0u) << c.what;
    }
    m->unregisterListener(23);
}

TEST_F(ShipBodyTest, TheAttackerRemembersWhomItHitAndKillsAreCounted) {
    const float at[3] = {0, 0, 0}, there[3] = {300, 0, 0};
    S* s = living(0, at);
    S* attacker = unit(1, there);
    hit(s, 1000.0f, 1, of(attacker)->getHandle(), laser());
    tick(2);
    EXPECT_TRUE(shipOf(s)->isDead);
    EXPECT_EQ(shipOf(attacker)->lastHitParty, 0);
    EXPECT_EQ(stat(1, Player::MSTAT_KILLS), 1);
    EXPECT_EQ(stat(0, Player::MSTAT_DEATHS), 1);
    EXPECT_EQ(stat(0, 12), 1) << "the genes lost with it";
}

TEST_F(ShipBodyTest, TemperatureStaysBelowItsLimitAndIsLeftForOthers) {
    const float at[3] = {0, 0, 0};
    S* s = living(0, at);
    Ship* sh = shipOf(s);
    // The numbers step around the limit: 50 + 40 = 90 is accepted, a further 10 would make 100 and
    // is refused whole, and -200 stops at zero.
    sh->heat = 50.0f;
    Message* up = send(s, MSG_TEMPERATURE, {f(40.0f)});
    // The ship itself cools a little every tick.
    tick(2);
    EXPECT_NEAR(sh->heat, 90.0f, 0.5f);
    // Unlike a damage message, this one stays unflagged after the ship has used it.
    EXPECT_EQ(up->tag, 0);
    send(s, MSG_TEMPERATURE, {f(10.0f)}); // 99 or more: not taken
    tick(2);
    EXPECT_NEAR(sh->heat, 90.0f, 0.5f);
    send(s, MSG_TEMPERATURE, {f(-200.0f)});
    tick(2);
    EXPECT_FLOAT_EQ(sh->heat, 0.0f);
}

TEST_F(ShipBodyTest, ACarrierLeavesItsShipsOrTakesThemWithIt) {
    for (bool apart : {false, true}) {
        const float at[3] = {0, 0, 0}, inside[3] = {0, 0, 1};
        S* carrier = living(0, at);
        S* passenger = living(0, inside);
        Ship* c = shipOf(carrier);
        c->docking.dockedShips.add(of(passenger)->getHandle());
        // The handle is kept because in one of the two cases the passenger no longer exists after
        // the tick.
        Handle p = of(passenger)->getHandle();
        // This flag alone decides the kind of death: with it the ship leaves a carcass, without it
        // the ship is blown apart.
        c->hasDna = !apart;
        send(carrier, MSG_DIE, {i(1)});
        // Exactly one tick: the launch message must still be waiting in the passenger's list when
        // it is searched below.
        tick(1);
        ASSERT_TRUE(c->isDead);
        if (apart) {
            EXPECT_TRUE(gone(p)) << "blown apart with its carrier";
        } else {
            EXPECT_FALSE(gone(p));
            bool launch = false;
            for (Message* m = world->getEntity(p)->getMessages(); m; m = m->next)
                launch = launch || m->type == S::MSG_IMMEDIATE_LAUNCH;
            EXPECT_TRUE(launch) << "told to leave the carcass next tick";
        }
    }
}

TEST_F(ShipBodyTest, DyingUndoesGeneTransfersInProgress) {
    const float at[3] = {0, 0, 0}, there[3] = {50, 0, 0};
    S* giver = living(0, at);
    S* taker = living(0, there);
    Ship* g = shipOf(giver);
    Ship* t = shipOf(taker);
    // A transfer is built by hand in mid-flight: the giver's gene is leaving at a quarter level,
    // the taker holds a ghost that points back to it by id, and each side counts one transfer. All
    // these parts have to agree, as dying must undo them together.
    Gene* leaving = g->genes->getGene(0);
    leaving->state = GeneRecord::LEAVING;
    leaving->transferKind = GeneRecord::TO_ENTITY;
    leaving->otherShip = of(taker)->getHandle();
    leaving->currentLevel = 0.25f;
    Gene* ghost = new Gene(*leaving);
    ghost->state = GeneRecord::GHOST;
    ghost->ghostOf = leaving->id;
    t->genes->addGene(ghost);
    g->geneTransfer.transit = 1;
    t->geneTransfer.incoming = 1;
    send(giver, MSG_DIE, {i(1)});
    tick(2);
    ASSERT_TRUE(g->isDead);
    // The gene returns to its giver, stable and at its full level, even though the giver is now
    // dead.
    EXPECT_EQ(leaving->state, int(GeneRecord::STABLE));
    EXPECT_FLOAT_EQ(leaving->currentLevel, leaving->level);
    EXPECT_EQ(g->geneTransfer.transit, 0);
    EXPECT_EQ(t->geneTransfer.incoming, 0);
    EXPECT_EQ(t->genes->getGhostOfGene(leaving->id), nullptr);
}

TEST_F(ShipBodyTest, ACarcassDecaysUnlessConsumedAndStaysInTheDeadShipsMeanwhile) {
    const float at[3] = {0, 0, 0}, there[3] = {50, 0, 0}, far[3] = {400, 0, 0};
    S* first = living(0, at);
    S* second = living(0, there);
    S* consumer = living(1, far);
    shipOf(first)->wreckageTime = 1.0f;
    shipOf(second)->wreckageTime = 1.0f;
    const Handle a = of(first)->getHandle(), b = of(second)->getHandle();
    // The second ship dies first, so the order in the group cannot be mistaken for the order of
    // creation.
    send(second, MSG_DIE, {i(1)});
    tick(2);
    send(first, MSG_DIE, {i(1)});
    tick(2);
    Group& dead = S::deadShips();
    ASSERT_EQ(dead.getSize(), 2);
    EXPECT_EQ(dead.getMember(0), b) << "in the order they died";
    EXPECT_EQ(dead.getMember(1), a);
    // Consumed, as its saved block has it.
    second = SavedBehaviour(second)
                 .set("life", 10, 1)
                 .setHandle("lifeHandles", 6, of(consumer)->getHandle())
                 .loadInto(of(second));
    // Both carcasses have a second to lie. The second one has been dead longer, so only its being
    // consumed can explain that it outlasts the first.
    tick(30);
    EXPECT_TRUE(gone(a)) << "a second of lying dead";
    ASSERT_FALSE(gone(b)) << "the timer stands while it is consumed";
    EXPECT_TRUE(shipOf(second)->isConsumed);
    EXPECT_EQ(dead.getSize(), 1);
    // The flag and the consumer's handle are cleared together, which lets the timer run again.
    second = SavedBehaviour(second)
                 .set("life", 10, 0)
                 .setHandle("lifeHandles", 6, Handle::dummy())
                 .loadInto(of(second));
    tick(30);
    EXPECT_TRUE(gone(b));
    EXPECT_EQ(dead.getSize(), 0);
}

// Holds the fixture's own create function. It lives outside the test because a lambda assigned to
// a plain function pointer cannot capture a local variable.
Entity* (*fixtureCreate)(World*, int, const char*) = nullptr;

TEST_F(ShipBodyTest, ACarcassExplodesLeavingItsCargo) {
    // The cargo container of organid ships: a ship without behaviour.
    fixtureCreate = World::catalog.create;
    World::catalog.count = [] { return 4; };
    World::catalog.name = [](int k) {
        return k == 0 ? "unit" : k == 1 ? "area" : k == 2 ? "buoy" : "organid_cargo";
    };
    // The added fourth kind is built like the third but keeps the name it was asked for; other
    // kinds pass through unchanged.
    World::catalog.create = [](World* w, int k, const char* n) {
        return fixtureCreate(w, k == 3 ? 2 : k, n);
    };
    const float at[3] = {0, 0, 0}, near[3] = {30, 0, 0};
    S* s = living(0, at);
    S* neighbour = living(1, near);
    Ship* sh = shipOf(s);
    sh->genes->addGene(new Gene(ATTRIBUTE_WEAPON, mortar(), 1));
    // The ship came with one gene, so the weapon just added sits at index 1. It must count as an
    // item, or the cargo checks below would test nothing.
    ASSERT_TRUE(sh->genes->getGene(1)->isItem());
    send(s, MSG_DIE, {i(1)});
    const Handle carcassCargo = cargoOfDeath(s, 2);
    ASSERT_TRUE(sh->isCarcass);
    EXPECT_TRUE(carcassCargo.isDummy()) << "a carcass keeps its items";
    const Handle self = of(s)->getHandle();
    const float before = shipOf(neighbour)->hitPoints;
    // A second death message, now with 0 in front, makes the existing carcass explode; with 1 it
    // had only turned the ship into a carcass.
    send(s, MSG_DIE, {i(0), f(25.0f), f(100.0f)});
    tick(3);
    EXPECT_TRUE(s->action(S::ZOMBI).active);
    EXPECT_TRUE(sh->spent);
    EXPECT_LT(shipOf(neighbour)->hitPoints, before) << "the blast reaches its neighbour";
    tick(25);
    EXPECT_TRUE(gone(self)) << "a second and a third after it blew up";

    // A ship blown apart leaves its items in a container; others leave none.
    S* other = living(0, at);
    Ship* o = shipOf(other);
    o->genes->addGene(new Gene(ATTRIBUTE_WEAPON, mortar(), 1));
    o->hasDna = false;
    send(other, MSG_DIE, {i(1)});
    Handle container = cargoOfDeath(other, 2);
    Ship* cargo = Ship::of(world->getEntity(container));
    ASSERT_NE(cargo, nullptr);
    EXPECT_TRUE(cargo->isCargo);
    EXPECT_TRUE(cargo->isDead);
    // Only the item moves over. The ship's other gene does not reach the container, yet the dead
    // ship is left with none.
    ASSERT_EQ(cargo->genes->getSize(), 1);
    EXPECT_EQ(cargo->genes->getGene(0)->index, mortar());
    EXPECT_EQ(o->genes->getSize(), 0);
    S* plain = living(0, at);
    shipOf(plain)->hasDna = false;
    send(plain, MSG_DIE, {i(1)});
    EXPECT_TRUE(cargoOfDeath(plain, 2).isDummy()) << "no items, no container";
}

TEST_F(ShipBodyTest, AnEmptyCargoContainerDecomposesAtOnce) {
    const float at[3] = {0, 0, 0};
    S* s = living(0, at);
    Ship* sh = shipOf(s);
    // The container is put together by hand as a dead cargo carcass without genes. With hit points
    // left, only its emptiness can send it from DEAD to DECOMPOSING within a single tick.
    sh->genes->clear();
    sh->isDead = true;
    sh->isCargo = true;
    sh->isCarcass = true;
    sh->hitPoints = 100.0f;
    s->switchOn(S::DEAD, false);
    tick(1);
    EXPECT_TRUE(s->action(S::DECOMPOSING).active);
}

TEST_F(ShipBodyTest, TheDeadShipsAreTheGroupANewMatchEmpties) {
    const float at[3] = {0, 0, 0};
    S* s = living(0, at);
    send(s, MSG_DIE, {i(1)});
    tick(2);
    EXPECT_EQ(S::deadShips().getSize(), 1);
    // The addresses are compared, so this is one group under two names: emptying the global group
    // also empties the list of the dead.
    EXPECT_EQ(&S::deadShips(), &S::globalGroup());
    // The group outlives the test, so the dead ship is taken out before another test counts its
    // members.
    S::globalGroup().clear();
}

} // namespace
