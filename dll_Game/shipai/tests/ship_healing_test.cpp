// Healing others and oneself, playing dead, the birth of a unit from an
// asteroid and the saved life of a ship.
#include "ShipLifeFixture.h"

#include "core/Solid.h"
#include "graphics/body/Body.h"
#include "graphics/body/Bone.h"
#include "foundation/File.h"
#include "world/SpecificParams.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The healing tests below give this one order to different ships: a RESERVOIR ship spends its
// blood on its neighbours, while a METAL ship repairs itself through TECHNO_HEAL.
enum { HEAL_ORDER = 21 };

// Adds hurt ships to the base fixture; the invasion and harvest fixtures further down derive from
// it as well.
class ShipHealingTest : public ShipLifeTest {
protected:
    // The loss is counted down from the ship's own maximum, so a test needs no absolute hit
    // points. Keep missing below that maximum, or the ship starts at zero or less.
    S* damaged(int party, const float* at, float missing) {
        S* s = living(party, at);
        shipOf(s)->hitPoints = shipOf(s)->maxHitPoints - missing;
        return s;
    }
};

// The sum over the three patients is compared, not each one, so the test fixes the total healed
// and leaves open how it is split.
TEST_F(ShipHealingTest, AWorkerSharesItsLastBloodOverItsPatients) {
    const float at[3] = {0, 0, 0}, a[3] = {100, 0, 0}, b[3] = {0, 0, 100}, c[3] = {-100, 0, 0},
                far[3] = {2000, 0, 0};
    S* worker = living(0, at);
    Ship* w = shipOf(worker);
    w->category = Ship::RESERVOIR;
    w->additionalBlood = 1.0f;
    // Far more than one unit of blood can pay for, so the blood and not the rate limits the
    // healing: three patients lacking 50 points each gain 1 point together.
    w->healRate = 3000.0f;
    S* patients[3] = {damaged(0, a, 50.0f), damaged(0, b, 50.0f), damaged(0, c, 50.0f)};
    // Stands on the very spot of the first patient, so only its party can be the reason it is
    // passed over. The next ship is the counterpart: the right party, but 2000 units away.
    S* stranger = damaged(1, a, 50.0f);
    S* away = damaged(0, far, 50.0f);
    float before = 0.0f;
    for (S* p : patients)
        before += shipOf(p)->hitPoints;
    order(worker, HEAL_ORDER, {1});
    tick(3);
    float after = 0.0f;
    for (S* p : patients)
        after += shipOf(p)->hitPoints;
    EXPECT_NEAR(after - before, 1.0f, 1e-4f) << "no more than the blood it had";
    EXPECT_FLOAT_EQ(w->additionalBlood, 0.0f);
    EXPECT_EQ(SavedBehaviour(worker).healGroupSize(), 0u) << "without blood it lets them go";
    EXPECT_FLOAT_EQ(shipOf(stranger)->hitPoints, shipOf(stranger)->maxHitPoints - 50.0f);
    EXPECT_FLOAT_EQ(shipOf(away)->hitPoints, shipOf(away)->maxHitPoints - 50.0f);
}

// The 30 missing points must be back within twelve ticks, at least 2.5 a tick on average, yet not
// within the first two. A change of healRate or of the tick counts has to keep both checks true.
TEST_F(ShipHealingTest, AMetalShipHealsItselfToFull) {
    const float at[3] = {0, 0, 0};
    S* s = damaged(0, at, 30.0f);
    Ship* sh = shipOf(s);
    sh->technology = Ship::METAL;
    sh->healRate = 4.0f;
    order(s, HEAL_ORDER, {1});
    tick(2);
    EXPECT_TRUE(s->action(S::TECHNO_HEAL).active);
    EXPECT_LT(sh->hitPoints, sh->maxHitPoints);
    tick(10);
    // Equality with the maximum also shows that the last step of healing does not overshoot it.
    EXPECT_FLOAT_EQ(sh->hitPoints, sh->maxHitPoints);
    EXPECT_FALSE(s->action(S::TECHNO_HEAL).active) << "the order ends at full health";
}

TEST_F(ShipHealingTest, IceShipsHealOnlyNearOtherIceShips) {
    const float at[3] = {0, 0, 0}, near[3] = {50, 0, 0};
    S* s = damaged(0, at, 30.0f);
    Ship* sh = shipOf(s);
    sh->technology = Ship::ICE;
    sh->healRate = 1.0f;
    sh->iceHealRadius = 200.0f;
    // Called once technology, rate and radius are set. This ship gets no order at all: the healing
    // has to come from ICE_HEAL being active after the start.
    s->start();
    ASSERT_TRUE(s->action(S::ICE_HEAL).active);
    // Taken after start(), so the comparison covers only the ticks that follow.
    const float alone = sh->hitPoints;
    tick(20);
    EXPECT_FLOAT_EQ(sh->hitPoints, alone) << "no ice neighbour";
    // At 50 units it lies well inside the radius of 200. It becomes an ice ship only with the next
    // line, and nothing else changes between the two runs of 20 ticks.
    S* other = living(0, near);
    shipOf(other)->technology = Ship::ICE;
    tick(20);
    EXPECT_GT(sh->hitPoints, alone);
}

// Order 32 puts the ship into its feigned death and order 33 wakes it. In between, MAINTENANCE is
// off and another order vanishes from the queue without being carried out.
TEST_F(ShipHealingTest, APlayingDeadShipSwallowsOrdersUntilItWakes) {
    const float at[3] = {0, 0, 0};
    S* s = living(0, at);
    Ship* sh = shipOf(s);
    // Invulnerability is a counter, so the end of the test compares with this starting value:
    // whatever playing dead adds must be taken off again on waking.
    const int immune = sh->invulnerabilityCount;
    order(s, 32);
    tick(2);
    EXPECT_TRUE(sh->playingDead);
    EXPECT_TRUE(s->action(S::PLAY_DEAD).active);
    EXPECT_FALSE(s->action(S::MAINTENANCE).active);
    order(s, 5, {0, 0, 0});
    tick(2);
    EXPECT_EQ(s->getNumQueuedOrders(), 0) << "swallowed";
    Messenger* m = sim.fw().messenger;
    // Registered before the waking order is given, so that its completion cannot slip by before
    // the polling starts.
    m->registerListener(S::EVENT_ORDER_DONE);
    order(s, 33, {}, 4);
    int done = 0;
    // The ticks are stepped by hand so that the events can be read between the flush and the
    // advance. Three rounds leave some room for the tick in which the order completes.
    for (int k = 0; k < 3; ++k) {
        TickDriver::flush();
        const int n = m->pollEvent(S::EVENT_ORDER_DONE);
        for (int e = 0; e < n; ++e) {
            const S::OrderDoneRecord* r =
                reinterpret_cast<const S::OrderDoneRecord*>(m->getEventCollection()[e]->parameters);
            // The whole condition is a bool and adds 0 or 1. The value 4 is the last argument
            // given with order 33, so this also checks that it comes back in the record; the total
            // of 1 below rules out a second report.
            done += r->orderType == 33 && r->status == S::SUCCESS && r->value == 4;
        }
        m->clearResultEvents();
        TickDriver::advance();
        ++sim.fw().tickCount;
    }
    m->unregisterListener(S::EVENT_ORDER_DONE);
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(sh->playingDead);
    EXPECT_EQ(sh->invulnerabilityCount, immune);
    EXPECT_TRUE(s->action(S::MAINTENANCE).active);
}

TEST_F(ShipHealingTest, AUnitCarvedFromAnAsteroidKeepsHalfItsBaseAndTheAsteroidsShare) {
    EntityParams p;
    p.type = 512;
    p.acceptsMessages = true;
    p.specificClass = "Solid";
    File state;
    SpecificParams kind;
    kind.stateFile = &state;
    Entity* rock = world->createEntity(&p, &kind);
    ASSERT_NE(Solid::of(rock), nullptr);
    tick();
    // Kept by value because the rock is expected to vanish in the last tick; after that it may be
    // asked for by handle only, not through the pointer.
    const Handle rockHandle = rock->getHandle();
    const float at[3] = {0, 0, 0};
    S* s = living(0, at);
    Ship* sh = shipOf(s);
    sh->technology = Ship::STONE;
    sh->lifeState = Ship::BEING_CREATED;
    sh->hitPoints = 300.0f;
    sh->baseHitPoints = 200.0f;
    // The partner and its size factor have to be in place before completeCreation(), which works
    // out the hit points from them.
    ASSERT_TRUE(sh->setPartner(rockHandle));
    Solid::of(rock)->setSizeFactor(0.25f);
    s->completeCreation();
    EXPECT_EQ(sh->lifeState, int(Ship::COMPLETE));
    // Half the base of 200 is kept whatever the asteroid's size: 100. The other 300 - 100 = 200
    // points are scaled by the size factor of 0.25 and give 50, so the ship is born with 150.
    EXPECT_FLOAT_EQ(sh->hitPoints, 100.0f + 0.25f * (300.0f - 100.0f));
    tick();
    EXPECT_TRUE(gone(rockHandle)) << "the rest of the asteroid goes";
    EXPECT_TRUE(s->action(S::MAINTENANCE).active);
}

TEST_F(ShipHealingTest, AnEmbryoGrowsTowardItsBaseAndIsBornGrowing) {
    const float at[3] = {0, 0, 0};
    S* s = living(0, at);
    Ship* sh = shipOf(s);
    // The living ship is turned back into an embryo: its running actions are stopped first, then
    // state, age and times are set, and only then is EMBRYO switched on.
    s->stopActions(1);
    sh->lifeState = Ship::GROWING;
    sh->age = 0.0f;
    sh->gestationTime = 2.0f;
    sh->creation.growthTime = 4.0f;
    sh->hitPoints = 50.0f;
    s->switchOn(S::EMBRYO, false);
    // Fifteen ticks are enough for growth to show but too few to reach the base hit points; the
    // two checks below depend on that window.
    tick(15);
    EXPECT_GT(sh->hitPoints, 50.0f);
    EXPECT_LT(sh->hitPoints, sh->baseHitPoints);
    order(s, 45, {-1, -1, -1});
    tick(1);
    EXPECT_EQ(sh->lifeState, int(Ship::GROWN)) << "born, then growing";
    EXPECT_TRUE(s->action(S::MAINTENANCE).active);
    // The hit points noted for the birth are the whole maximum, although the embryo was still
    // below its base when the order came.
    EXPECT_EQ(SavedBehaviour(s).birthHitPoints(), int(sh->maxHitPoints));
    // Born at its growth age: the growth ends with the next step.
    tick(1);
    EXPECT_EQ(sh->lifeState, int(Ship::COMPLETE));
}

// The saved upgrade flags hold only the defined bits: a life line with
// another does not read, and the ship keeps the flags it had.
TEST_F(ShipHealingTest, SavedUpgradeFlagsWithAnUndefinedBitDoNotRead) {
    const float at[3] = {0, 0, 0};
    S* s = living(0, at);
    Ship* sh = shipOf(s);
    // Saving with every defined bit set makes the field read 7, which the check further down uses
    // to prove that it has found the right number.
    sh->upgradeFlags = Ship::ALL_UPGRADES;
    const std::string path = sim.tree().path("life.txt");
    {
        File out(path.c_str(), File::WRITE, File::TEXT);
        s->save(&out);
        // The saved block is closed by hand here, since the test calls save() directly.
        out.putLine("\t}");
    }
    const std::string good = sim.tree().read("life.txt");
    const std::size_t line = good.find("shipLife");
    ASSERT_NE(line, std::string::npos);
    const std::size_t end = good.find('\n', line);
    // Searches backwards from the line's end for the last space; the character after it begins the
    // last number, which holds the upgrade flags.
    const std::size_t last = good.rfind(' ', end) + 1;
    ASSERT_EQ(good.substr(last, end - last), "7");
    // With 7 as the full set, 8 is the lowest undefined bit and -1 sets all of them. 4294967303 is
    // 2^32 + 7 and would pass as 7 if it were cut to 32 bits before the check. The plain 7 is the
    // control that must read.
    for (const char* flags : {"8", "-1", "4294967303", "7"}) {
        SCOPED_TRACE(flags);
        // Each round starts from the untouched text, because the offsets found above hold for that
        // text only.
        std::string text = good;
        text.replace(last, end - last, flags);
        sim.tree().write("life.txt", text);
        File in(path.c_str(), File::READ, File::TEXT);
        AIScriptParams params;
        params.entity = of(s);
        params.stateFile = &in;
        ShipScript* copy = static_cast<ShipScript*>(static_cast<AIScript*>(ShipScript::create(&params)));
        ASSERT_NE(copy, nullptr);
        // Set after the copy is created and before it starts, as the flags reach the ship in
        // start(). The value differs from the full set, so a refused line and an accepted one give
        // different results.
        sh->upgradeFlags = Ship::UPGRADE_LAB_HARVEST;
        copy->start();
        EXPECT_EQ(sh->upgradeFlags, std::string(flags) == "7" ? int32_t(Ship::ALL_UPGRADES)
                                                              : int32_t(Ship::UPGRADE_LAB_HARVEST));
        delete copy;
    }
}

TEST_F(ShipHealingTest, TheLifeOfAShipReadsBackFromItsSavedBlock) {
    const float at[3] = {0, 0, 0};
    S* s = living(0, at);
    Ship* sh = shipOf(s);
    // Fields without a setter are planted through the saved block: a production entry for slot 2
    // with unit id 77 and its price as the bits of a float, then the decay timer, the dead serial
    // and the birth value. From here on s is the behaviour that loadInto() returns.
    s = SavedBehaviour(s)
            .add("production", {2, -1, 77, FloatBits::signedOf(123.5f)})
            .setReal("life", 9, 4.25f)
            .set("life", 13, 9)
            .set("life", 2, 321)
            .loadInto(of(s));
    sh->pool = 55.0f;
    sh->invasion.progress = 0.5f;
    sh->lastHitParty = 1;
    // Exactly, not as the set's whole percent and two decimals.
    sh->maxHitPoints = 330.0f;
    // Chosen to show any rounding: 165.37 of 330 is 50.11 percent, and a whole 50 percent would
    // come back as 165. Likewise 12.345 does not survive two decimals.
    sh->hitPoints = 165.37f;
    sh->additionalBlood = 12.345f;
    Ship::UpgradeEntry u;
    u.duration = 60.0f;
    u.elapsed = 12.0f;
    u.type = Ship::UPGRADE_LAB_HARVEST;
    u.price = 1000.0f;
    u.remaining = 800.0f;
    sh->upgradeQueue.push_back(u);
    const std::string path = sim.tree().path("life.txt");
    {
        // The inner scope ends the writer before the same path is opened for reading below.
        File out(path.c_str(), File::WRITE, File::TEXT);
        s->save(&out);
        out.putLine("\t}");
    }
    File in(path.c_str(), File::READ, File::TEXT);
    AIScriptParams params;
    params.entity = of(s);
    params.stateFile = &in;
    ShipScript* copy = static_cast<ShipScript*>(static_cast<AIScript*>(ShipScript::create(&params)));
    ASSERT_NE(copy, nullptr);
    // The behaviour's own fields are checked before start(), so they must already have been read
    // when the copy was created; the ship's fields follow only with start().
    ASSERT_EQ(copy->productionLine().size(), 1u);
    EXPECT_EQ(copy->productionLine()[0].slot, 2);
    EXPECT_EQ(copy->productionLine()[0].unit.getId(), 77);
    EXPECT_FLOAT_EQ(copy->productionLine()[0].price, 123.5f);
    EXPECT_FLOAT_EQ(SavedBehaviour(copy).decayTimer(), 4.25f);
    EXPECT_EQ(SavedBehaviour(copy).deadSerial(), 9);
    EXPECT_EQ(SavedBehaviour(copy).birthValue(), 321);
    // The ship is shared by both behaviours and still holds the saved values, so they are wiped
    // first. Otherwise the checks after start() would pass without anything being read.
    sh->pool = 0.0f;
    sh->invasion.progress = 0.0f;
    sh->lastHitParty = -1;
    sh->upgradeQueue.clear();
    sh->hitPoints = sh->maxHitPoints = sh->additionalBlood = 0.0f;
    copy->start();
    // These three are compared for exact equality, not with the float tolerance used for the rest.
    EXPECT_EQ(sh->hitPoints, 165.37f);
    EXPECT_EQ(sh->maxHitPoints, 330.0f);
    EXPECT_EQ(sh->additionalBlood, 12.345f);
    EXPECT_FLOAT_EQ(sh->pool, 55.0f);
    EXPECT_FLOAT_EQ(sh->invasion.progress, 0.5f);
    EXPECT_EQ(sh->lastHitParty, 1);
    ASSERT_EQ(sh->upgradeQueue.size(), 1u);
    EXPECT_FLOAT_EQ(sh->upgradeQueue[0].remaining, 800.0f);
    delete copy;
}

} // namespace

namespace {

// Sets up invasions without the flight to the victim, so that the tests see only the contest of
// strengths.
class ShipInvasionTest : public ShipHealingTest {
protected:
    // An invader docked in its victim, the invasion order given.
    void invade(S* invader, S* victim) {
        order(invader, 26, {of(victim)->getHandle().getIndex(), of(victim)->getHandle().getId()});
        tick(2);
        // A failed assertion leaves only this helper, not the test that called it.
        ASSERT_TRUE(invader->action(S::INVADE).active);
        Ship* s = shipOf(invader);
        // The docking is written straight into the ship, after the order has taken hold. Note that
        // dockedIn takes the handle's id alone, while the order needs both index and id.
        s->docking.state = 1;
        s->docking.dockedIn = of(victim)->getHandle().getId();
    }
};

TEST_F(ShipInvasionTest, AStrongerInvaderTakesTheShipOver) {
    const float at[3] = {0, 0, 0}, there[3] = {30, 0, 0};
    S* invader = living(0, at);
    S* victim = living(1, there);
    // The lead of 4 drives the progress: with 400 maximum hit points, for example, it would be 4 /
    // 20 = 0.2 a second. A smaller lead or a tougher ship needs more ticks below.
    shipOf(invader)->invasion.strength = 5.0f;
    shipOf(victim)->invasion.strength = 1.0f;
    invade(invader, victim);
    tick(31); // the invasion loop
    EXPECT_TRUE(shipOf(invader)->invasion.invading);
    EXPECT_GT(shipOf(victim)->invasion.progress, 0.0f);
    tick(120); // (5 - 1) / sqrt(its maximum hit points) a second
    EXPECT_FALSE(invader->action(S::INVADE).active) << "done";
    EXPECT_EQ(of(victim)->getPlayer(), 0) << "the ship changed sides";
    EXPECT_FALSE(shipOf(invader)->invasion.invading);
}

// The strengths are in fact equal: 1 - 1 = 0 leaves no progress to make, so a tie already ends the
// invasion. The order is given directly because invade() insists on INVADE being active two ticks
// later.
TEST_F(ShipInvasionTest, AWeakerInvaderGivesUpAtOnce) {
    const float at[3] = {0, 0, 0}, there[3] = {30, 0, 0};
    S* invader = living(0, at);
    S* victim = living(1, there);
    shipOf(invader)->invasion.strength = 1.0f;
    shipOf(victim)->invasion.strength = 1.0f;
    order(invader, 26, {of(victim)->getHandle().getIndex(), of(victim)->getHandle().getId()});
    tick(3);
    EXPECT_FALSE(invader->action(S::INVADE).active);
    EXPECT_EQ(of(victim)->getPlayer(), 1);
}

} // namespace

namespace {

// Supplies the two ends of a harvest, a worker able to dock and a carcass that lasts. Order 19
// sends the one to the other; the worker's category decides whether the blood is stored or eaten.
class ShipHarvestTest : public ShipHealingTest {
protected:
    Player& owner() { return match->players[0]; }
    // A worker that docks by the pipe at its own tags.
    S* worker(const float* at) {
        S* s = unit(0, at);
        Ship* w = shipOf(s);
        // Roomy enough for a carcass's blood in one load; the test of repeated trips lowers both
        // capacities together.
        w->baseBloodCapacity = w->bloodCapacity = 1000.0f;
        w->bloodTransferRate = 30.0f;
        w->additionalBlood = 0.0f;
        w->numDockingTags = 2;
        for (int k = 0; k < 2; ++k) {
            w->dockingTags[k] = DockingTag();
            // The pipe's start and end use tags 0 and 1 of the first bone, so the unit's body must
            // have both.
            w->dockingTags[k].tag = of(s)->getBody()->getBones()[0]->getTag(k);
            w->dockingTags[k].kind = k == 0 ? DockingTag::PIPAK_START : DockingTag::PIPAK_END;
        }
        // A loaded ship looks for its pipe in its docking table again.
        return SavedBehaviour(s).loadInto(of(s));
    }
    // A ship of the party killed into a carcass that stays.
    S* carcass(int party, const float* at) {
        S* prey = living(party, at);
        send(prey, MSG_DIE, {i(1)});
        tick(2);
        Ship* p = shipOf(prey);
        EXPECT_TRUE(p->isCarcass);
        // The waiting loops below run for thousands of ticks, and the carcass must not decay under
        // the worker in that time.
        p->wreckageStays = true;
        return prey;
    }
    void drainForeignCarcass(bool consume);
};

TEST_F(ShipHarvestTest, AWorkerHarvestsACarcassAndCarriesItsBlood) {
    const float at[3] = {0, 0, 0}, there[3] = {200, 0, 80};
    S* prey = carcass(0, at);
    Ship* p = shipOf(prey);
    const float held = p->additionalBlood;
    ASSERT_GT(held, 0.0f);
    S* w = worker(there);
    shipOf(w)->category = Ship::RESERVOIR;
    order(w, 19, {of(prey)->getHandle().getIndex(), of(prey)->getHandle().getId()});
    int k = 0;
    // The limit turns a worker that never arrives into a failed check with its dock state instead
    // of an endless test.
    while (k < 3000 && !(shipOf(w)->additionalBlood >= held)) {
        tick();
        ++k;
    }
    EXPECT_FLOAT_EQ(shipOf(w)->additionalBlood, held)
        << "the carcass's blood, dock state " << shipOf(w)->docking.state;
    EXPECT_FLOAT_EQ(p->additionalBlood, 0.0f);
}

// A carcass of another party within the worker's sight is docked to and
// drained like one's own: harvested into the worker's reservoir, or
// consumed for hit points.
void ShipHarvestTest::drainForeignCarcass(bool consume) {
    // The worker starts about 130 units away, sqrt(120² + 50²), near enough to keep the foreign
    // carcass in sight.
    const float at[3] = {0, 0, 0}, there[3] = {120, 0, 50};
    S* prey = carcass(1, at);
    Ship* p = shipOf(prey);
    const float held = p->additionalBlood;
    ASSERT_GT(held, 0.0f);
    S* w = worker(there);
    Ship* ws = shipOf(w);
    // Order 19 serves both cases. A ship that is hurt and has no reserve consumes the carcass,
    // while a RESERVOIR ship harvests it.
    if (consume) {
        ws->hitPointReserve = 0.0f;
        ws->hitPoints = ws->maxHitPoints - 40.0f;
    } else {
        ws->category = Ship::RESERVOIR;
    }
    const float before = ws->hitPoints;
    order(w, 19, {of(prey)->getHandle().getIndex(), of(prey)->getHandle().getId()});
    tick(2);
    ASSERT_TRUE(w->action(consume ? S::CONSUME : S::HARVEST).active);
    int k = 0;
    // A harvest runs until the carcass is empty; a consumer may stop at its first gained hit
    // point. Either way the worker is still docked when the loop ends, which the next check needs.
    while (k < 3000 && p->additionalBlood > 0.0f && !(consume && ws->hitPoints > before)) {
        tick();
        ++k;
    }
    EXPECT_EQ(ws->docking.dockedTo, of(prey)->getHandle()) << "dock state " << shipOf(w)->docking.state;
    if (consume)
        EXPECT_GT(ws->hitPoints, before) << "healed";
    else
        EXPECT_FLOAT_EQ(ws->additionalBlood, held) << "the carcass's blood";
}

TEST_F(ShipHarvestTest, AWorkerHarvestsACarcassOfAnotherParty) {
    drainForeignCarcass(false);
}

TEST_F(ShipHarvestTest, AShipConsumesACarcassOfAnotherParty) {
    drainForeignCarcass(true);
}

// A foreign carcass too small to be seen from the worker fades from sight:
// the harvest ends instead of waiting for it at the docking.
TEST_F(ShipHarvestTest, AHarvestEndsWhenTheCarcassFadesFromSight) {
    // From here the carcass is about 215 units away, sqrt(200² + 80²), against 130 in the tests
    // where it stays visible.
    const float at[3] = {0, 0, 0}, there[3] = {200, 0, 80};
    S* prey = carcass(1, at);
    S* w = worker(there);
    shipOf(w)->category = Ship::RESERVOIR;
    order(w, 19, {of(prey)->getHandle().getIndex(), of(prey)->getHandle().getId()});
    // The harvest must first be seen to begin; otherwise an order refused at once would pass the
    // checks below.
    tick(2);
    ASSERT_TRUE(w->action(S::HARVEST).active);
    tick(40); // the carcass's visibility for the worker's party runs out
    EXPECT_FALSE(w->action(S::HARVEST).active);
    EXPECT_FALSE(w->action(S::DOCKING).active);
    EXPECT_EQ(w->getQueuedOrder(0) ? w->getQueuedOrder(0)->code : -1, -1) << "the order ended";
}

TEST_F(ShipHarvestTest, AFullWorkerUnloadsAtItsMothershipAndComesBack) {
    const float home[3] = {-250, 0, 0}, at[3] = {0, 0, 0}, there[3] = {200, 0, 80};
    S* mother = living(0, home);
    shipOf(mother)->category = Ship::MOTHERSHIP;
    S* prey = carcass(0, at);
    Ship* p = shipOf(prey);
    const float held = p->additionalBlood;
    S* w = worker(there);
    Ship* ws = shipOf(w);
    ws->category = Ship::RESERVOIR;
    // One load takes 60 percent of the blood, so emptying the carcass needs a second trip with an
    // unloading in between.
    ws->baseBloodCapacity = ws->bloodCapacity = held * 0.6f;
    const float before = owner().bloodAmount;
    order(w, 19, {of(prey)->getHandle().getIndex(), of(prey)->getHandle().getId()});
    int k = 0;
    while (k < 6000 && p->additionalBlood > 0.0f) {
        tick();
        ++k;
    }
    EXPECT_FLOAT_EQ(p->additionalBlood, 0.0f)
        << "came back for the rest, dock state " << shipOf(w)->docking.state;
    // Only a rise is checked, because the last load may still be aboard when the carcass runs dry.
    EXPECT_GT(owner().bloodAmount, before) << "unloaded at the mothership";
}

TEST_F(ShipHarvestTest, AShipConsumingACarcassHealsWithItsBlood) {
    const float at[3] = {0, 0, 0}, there[3] = {200, 0, 80};
    S* prey = carcass(0, at);
    S* eater = worker(there);
    Ship* e = shipOf(eater);
    e->hitPointReserve = 0.0f;
    e->hitPoints = e->maxHitPoints - 40.0f;
    const float before = e->hitPoints;
    order(eater, 19, {of(prey)->getHandle().getIndex(), of(prey)->getHandle().getId()});
    tick(2);
    ASSERT_TRUE(eater->action(S::CONSUME).active);
    int k = 0;
    // Stops at the first gain, so this proves that healing starts, not that it reaches the
    // maximum.
    while (k < 3000 && e->hitPoints <= before) {
        tick();
        ++k;
    }
    EXPECT_GT(e->hitPoints, before) << "healed, dock state " << shipOf(eater)->docking.state;
    EXPECT_LE(e->hitPoints, e->maxHitPoints);
}

TEST_F(ShipHarvestTest, AFullWorkerStoresAtItsMothership) {
    const float home[3] = {-200, 0, 0}, there[3] = {200, 0, 80};
    S* mother = living(0, home);
    shipOf(mother)->category = Ship::MOTHERSHIP;
    S* w = worker(there);
    Ship* ws = shipOf(w);
    ws->category = Ship::RESERVOIR;
    // The order to store does not need a full ship: this is 120 of a capacity of 1000.
    ws->additionalBlood = 120.0f;
    const float before = owner().bloodAmount;
    // Given without a target, so the worker has to find the mothership by itself.
    order(w, 20);
    int k = 0;
    while (k < 3000 && ws->additionalBlood > 0.0f) {
        tick();
        ++k;
    }
    EXPECT_FLOAT_EQ(ws->additionalBlood, 0.0f) << "dock state " << shipOf(w)->docking.state;
    EXPECT_FLOAT_EQ(owner().bloodAmount, before + 120.0f);
}

} // namespace
