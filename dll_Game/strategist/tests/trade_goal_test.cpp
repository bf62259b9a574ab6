// A trader party's shipments: the schedule, what a convoy may bring, and the
// convoy's way in and out.
#include "StrategistFixture.h"

#include "core/Gene.h"
#include "shipai/ShipScript.h"
#include "strategist/TradeRecord.h"
#include "world/Message.h"

namespace {

// Drives one trade goal by hand, with each execute() call standing for a tick, against a station
// owned by the same party. Two tests hand a record straight to prepareDelivery and look at what
// its ships still carry; the others put shipments on the station or a record on the goal, then
// follow the timers, states and party blood from call to call. Strategist, station and goal are
// fixture members, rebuilt by SetUp for each test.
class TradeTest : public StrategistTest {
protected:
    void SetUp() override {
        s = strategist(OWN, Strategist::TRADER);
        station = ship(OWN, Ship::STATION, 0);
        s->stations.add(station->getHandle());
        g = new TradeGoal(s);
        s->appendGoal(g);
    }
    // A record whose convoy is already out there.
    TradeRecord* convoy(std::vector<Entity*> ships) {
        // The caller takes the raw pointer: a test either wraps it in a unique_ptr or puts it in
        // the goal's records. The set name is only a filler, as the ships are supplied here.
        auto* r = new TradeRecord(station->getHandle(), OWN, "sets/none.set");
        for (Entity* e : ships)
            r->convoy.add(e->getHandle());
        r->spawned = true;
        return r;
    }
    // A convoy ship with its behaviour, which knows who attacked it.
    Entity* behaving(float x) {
        EntityParams params;
        params.type = EntityType::SHIP;
        params.specificClass = "Ship";
        params.aiScriptClass = "ShipScript";
        params.bodyPath = "../data/bodies/ship";
        params.player = OWN;
        params.acceptsMessages = true;
        const float at[3] = {x, 0.0f, 0.0f};
        // Only a pointer is stored, so the array has to live until createEntity has returned.
        params.position = at;
        SpecificParams specific;
        Entity* e = world->createEntity(&params, &specific);
        // A fatal ASSERT cannot be used in a function that returns a value, so a failed creation
        // is reported here and the null is passed on to the caller.
        EXPECT_NE(e, nullptr);
        if (e) {
            Ship::of(e)->category = Ship::FIGHTER;
            match->players[OWN].shipsList.add(e->getHandle());
        }
        return e;
    }
    Strategist* s = nullptr;
    Entity* station = nullptr;
    TradeGoal* g = nullptr;
};

TEST_F(TradeTest, TheStationsBloodRoomCutsTheConvoysBlood) {
    struct Case {
        const char* name;
        float maxBlood;
        float partyBlood;
        float carried[2];
        float left[2];
        bool nothing;
    } cases[] = {
        {"unlimited", -1.0f, 5000.0f, {300.0f, 400.0f}, {300.0f, 400.0f}, false},
        {"room for the first, a cut second", 500.0f, 100.0f, {300.0f, 400.0f}, {300.0f, 100.0f}, false},
        {"full", 500.0f, 600.0f, {300.0f, 400.0f}, {0.0f, 0.0f}, true},
    };
    for (const Case& c : cases) {
        Ship::of(station)->trade.maxBlood = c.maxBlood;
        match->players[OWN].bloodAmount = c.partyBlood;
        Entity* a = ship(OWN, Ship::FIGHTER, 100);
        Entity* b = ship(OWN, Ship::FIGHTER, 200);
        Ship::of(a)->blood = c.carried[0];
        Ship::of(b)->blood = c.carried[1];
        std::unique_ptr<TradeRecord> r(convoy({a, b}));
        r->appeared = true;
        EXPECT_EQ(g->prepareDelivery(r.get()), c.nothing) << c.name;
        EXPECT_FLOAT_EQ(Ship::of(a)->blood, c.left[0]) << c.name;
        EXPECT_FLOAT_EQ(Ship::of(b)->blood, c.left[1]) << c.name;
        // Emptied before the unique_ptr deletes the record at the end of the pass, so the
        // destructor finds no ships in the list.
        r->convoy.clear();
    }
}

TEST_F(TradeTest, GenesThePartyHoldsOftenEnoughStayOut) {
    // The pool below holds index 1 twice, which reaches this limit, and index 2 once, which does
    // not. Of the two genes on the carrier only index 2 is left, and that one gene is enough for
    // the result to be false.
    Ship::of(station)->trade.maxGenes = 2;
    Ship::of(station)->trade.maxBlood = 0.0f;
    DNA* pool = match->players[OWN].genePool;
    pool->addGene(new Gene(ATTRIBUTE_ABILITY, 1, 2));
    pool->addGene(new Gene(ATTRIBUTE_ABILITY, 1, 2));
    pool->addGene(new Gene(ATTRIBUTE_ABILITY, 2, 2));
    Entity* a = ship(OWN, Ship::FIGHTER, 100);
    Ship::of(a)->genes->addGene(new Gene(ATTRIBUTE_ABILITY, 1, 2));
    Ship::of(a)->genes->addGene(new Gene(ATTRIBUTE_ABILITY, 2, 2));
    Entity* plain = ship(OWN, Ship::FIGHTER, 200);
    std::unique_ptr<TradeRecord> r(convoy({a, plain}));
    EXPECT_FALSE(g->prepareDelivery(r.get()));
    ASSERT_EQ(Ship::of(a)->genes->getSize(), 1);
    EXPECT_EQ(Ship::of(a)->genes->getGene(0)->index, 2) << "held once: it still comes";
    // Nothing to bring, not for sale and not yet shown: it stays away.
    EXPECT_FALSE(r->convoy.isMember(plain->getHandle()));
    EXPECT_EQ(plain->getState(), Entity::DEAD);
    r->convoy.clear();
}

TEST_F(TradeTest, TheScheduleWaitsItsTimesAndRetriesAnEmptyShipment) {
    Ship::Shipment sh;
    std::snprintf(sh.name, sizeof sh.name, "missing.set");
    sh.startTime = 0.25f;
    sh.cycle = 1.0f;
    sh.numCycles = 2;
    Ship::Shipment bad = sh;
    std::snprintf(bad.name, sizeof bad.name, "../../outside.set");
    Ship::of(station)->shipments = {sh, bad};
    g->execute();
    EXPECT_TRUE(g->started);
    EXPECT_FLOAT_EQ(Ship::of(station)->shipments[0].timer, 0.0f) << "the first call only starts";
    // Three more calls bring the timer to 0.2, still short of the 0.25 start time; the call after
    // them passes it and tries the shipment.
    for (int i = 0; i < 3; ++i)
        g->execute();
    EXPECT_NEAR(Ship::of(station)->shipments[0].timer, 0.2f, 1e-5f);
    g->execute();
    const Ship::Shipment& first = Ship::of(station)->shipments[0];
    // Its set does not spawn: it brings nothing, the run is not counted and
    // the timer starts again.
    EXPECT_FLOAT_EQ(first.timer, 0.0f);
    EXPECT_EQ(first.cyclesDone, 0);
    EXPECT_TRUE(g->records.empty());
    // The second entry waited for this tick.
    g->execute();
    const Ship::Shipment& skipped = Ship::of(station)->shipments[1];
    // The entry is marked as having done all its 2 cycles, which finishes it, whereas the missing
    // set above keeps its count at 0 and is tried again.
    EXPECT_EQ(skipped.cyclesDone, skipped.numCycles) << "a name outside the world is never sent";
}

TEST_F(TradeTest, AConvoyComesInDocksAndLeaves) {
    Entity* a = ship(OWN, Ship::FIGHTER, 0.5f * station->getRadius());
    Ship::of(a)->blood = 100.0f;
    Ship::of(station)->trade.maxBlood = -1.0f;
    TradeRecord* r = convoy({a});
    r->appeared = true;
    r->timer = 0.05f;
    g->records.push_back(r);
    g->started = true;
    g->execute();
    EXPECT_EQ(r->state, 1) << "shown and flying in";
    EXPECT_TRUE(a->isDrawable());
    // The limit of 80 ticks makes a convoy that never arrives fail the next expectation instead of
    // hanging the test.
    for (int i = 0; i < 80 && r->state == 1; ++i)
        g->execute();
    EXPECT_EQ(r->state, 2) << "near its station, docking";
    // Docking is set by hand, so the next tick can deliver. With no blood limit the whole 100
    // moves from the ship to the party, which starts from 0.
    Ship::of(a)->dockState = 1;
    match->players[OWN].bloodAmount = 0.0f;
    g->execute();
    EXPECT_EQ(r->state, 5) << "delivered, leaving";
    EXPECT_FLOAT_EQ(match->players[OWN].bloodAmount, 100.0f);
    EXPECT_FLOAT_EQ(Ship::of(a)->blood, 0.0f);
    Ship::of(a)->dockState = 5;
    g->execute();
    EXPECT_EQ(r->state, 9) << "idle in space: gone";
    // State 9 only marks the record as finished; it leaves the list one tick later.
    g->execute();
    EXPECT_TRUE(g->records.empty());
}

TEST_F(TradeTest, AnAttackedConvoyDefendsItselfOnlyWhenArmed) {
    writeArsenal();
    loadTables();
    const int laser = Attribute::getWeaponIndex("laser");
    // The index is valid only once the tables are loaded, and it subscripts weaponRecords below,
    // so a negative one has to end the test here.
    ASSERT_GE(laser, 0);
    struct Case {
        const char* name;
        bool armed;
        int attacker;
        int state;
    } cases[] = {
        {"armed, by a hostile: it defends", true, ENEMY, 7},
        {"unarmed: it flies on", false, ENEMY, 1},
        {"armed, hit by a friend: it flies on", true, FRIEND, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Entity* attacker = ship(c.attacker, Ship::FIGHTER, 500.0f);
        Entity* escort = behaving(2000.0f);
        Entity* carrier = behaving(2050.0f);
        // The inventory gene makes this ship the one with goods. It never gets a weapon; the armed
        // flag concerns the escort alone.
        Ship::of(carrier)->inventory = new DNA(-1);
        Ship::of(carrier)->inventory->addGene(new Gene(ATTRIBUTE_ABILITY, Attribute::ARMOR, 1));
        if (c.armed)
            Ship::of(escort)->weaponRecords[laser].present = 1;
        // A harmless hit from the attacker: the behaviour notes who it was.
        for (Entity* e : {escort, carrier}) {
            Ship::of(e)->maxHitPoints = Ship::of(e)->hitPoints = 100.0f;
            Message::Parameter words[Message::NUM_PARAMETERS] = {};
            // Zero damage keeps the ships whole while the message still names the attacker and its
            // party. The behaviour has to think once before lastAttacker() is checked, because the
            // goal's reaction depends on it.
            words[0].setFloat(0.0f);
            words[3].setInt(c.attacker);
            words[4].setInt(-1);
            e->receiveMessage(new Message(attacker->getHandle(), 6, now(), words, 0));
            ShipScript::of(e)->think();
            ASSERT_EQ(ShipScript::of(e)->lastAttacker(), attacker->getHandle());
        }
        TradeRecord* r = convoy({escort, carrier});
        r->appeared = true;
        // Starting in flight, with the goal already started, lets a single execute() decide
        // between defending (7) and flying on (1).
        r->state = 1;
        r->timer = 5.0f;
        g->records = {r};
        g->started = true;
        g->execute();
        EXPECT_EQ(r->state, c.state);
        if (c.state == 7) {
            Goal* d = s->findGoal(r->defenceGoal);
            ASSERT_NE(d, nullptr) << "the convoy's defence";
            EXPECT_TRUE(d->squad.units.isMember(escort->getHandle()));
            EXPECT_FALSE(d->squad.units.isMember(carrier->getHandle())) << "the goods stay out of the fight";
            EXPECT_TRUE(d->alwaysEngaged);
            Handle region = r->defenceRegion;
            EXPECT_NE(world->getEntity(region), nullptr);
            // Removed so that the next case starts without a defence left over from this one.
            s->removeGoal(r->defenceGoal);
        }
        // The test frees the records itself and then clears the list, so the goal, which outlives
        // the pass, keeps no pointers to deleted records.
        for (TradeRecord* old : g->records)
            delete old;
        g->records.clear();
    }
}

} // namespace
