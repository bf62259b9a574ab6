// Genetics, healing and upgrades of a computer party's fleet.
#include "StrategistFixture.h"

#include "core/Gene.h"

#include <algorithm>

namespace {

// Runs the goals that care for a computer party's fleet: upgrading, healing, selling old genes and
// copying those of others. Each goal is built on the stack and called directly, without being
// added to the strategist's list, so a test sees the effect of one goal alone. Results are read
// from the strategist's records and from the orders waiting at a ship, which codes() collects.
// Ships do not act on these orders here, so a test sets by hand what a ship would have done.
class FleetCareTest : public StrategistTest {
protected:
    void SetUp() override {
        s = strategist();
        s->myTurn = true;
        for (float& t : s->upgradeThresholds)
            t = 1000.0f;
    }
    // Returns the second parameter of each waiting order, sorted so that a test does not depend on
    // the order of sending. Reading also frees the messages, so a second call returns only what
    // was sent since.
    std::vector<int> codes(Entity* e) {
        std::vector<int> out;
        for (const Message* m : orders(e))
            out.push_back(m->parameters[1].getInt());
        e->freeMessages();
        std::sort(out.begin(), out.end());
        return out;
    }
    Strategist* s = nullptr;
};

TEST_F(FleetCareTest, KeepInitialBuysTheUpgradesOfTheType) {
    UpgradeFleetGoal g(s, 1);
    Entity* done = ship(OWN, Ship::LABORATORY, 0);
    Ship::of(done)->upgradeFlags = Ship::UPGRADE_LAB_HARVEST | Ship::UPGRADE_PRODUCE_HEAVY;
    Entity* lab = ship(OWN, Ship::LABORATORY, 100);
    Ship::of(lab)->upgradeFlags = Ship::UPGRADE_LAB_HARVEST;
    Entity* growing = ship(OWN, Ship::LABORATORY, 200);
    Ship::of(growing)->lifeState = Ship::BEING_CREATED;
    const int both = Ship::UPGRADE_LAB_HARVEST | Ship::UPGRADE_PRODUCE_HEAVY;
    // Three stages side by side: one ship has both upgrades, one lacks the heavy production, and
    // one is still being created.
    s->pendingUpgrades = {{done->getHandle(), both}, {lab->getHandle(), both}, {growing->getHandle(), both}};
    s->resources = 1500.0f;
    g.execute();
    ASSERT_EQ(s->pendingUpgrades.size(), 2u) << "a ship with all its upgrades drops out at once";
    // The first entry is now the laboratory's, since the finished ship's entry is gone. Having
    // been ordered does not remove an entry; it keeps the upgrade still missing.
    EXPECT_EQ(s->pendingUpgrades[0].flags, int(Ship::UPGRADE_PRODUCE_HEAVY)) << "what it has is cleared";
    EXPECT_EQ(codes(lab), (std::vector<int>{29}));
    ASSERT_EQ(s->upgradingShips.size(), 1u);
    EXPECT_EQ(s->upgradingShips[0].ship, lab->getHandle());
    EXPECT_TRUE(codes(growing).empty()) << "only a complete ship upgrades";
    // The upgrade queue is empty: the record ends at the next check, and a
    // ship in upgrade is not ordered twice.
    Ship::of(lab)->upgradeQueue.push_back(Ship::UpgradeEntry());
    g.execute();
    EXPECT_TRUE(codes(lab).empty());
    Ship::of(lab)->upgradeQueue.clear();
    g.checkUpgrades();
    EXPECT_TRUE(s->upgradingShips.empty());
}

TEST_F(FleetCareTest, FreeUpgradesHoldProductionForTheLaboratory) {
    UpgradeFleetGoal g(s, 2);
    Entity* lab = ship(OWN, Ship::LABORATORY, 0);
    Entity* mother = ship(OWN, Ship::MOTHERSHIP, 100);
    struct Case {
        // 1000 equals the threshold from SetUp() and is already enough. At 500 nothing is ordered,
        // yet production is held all the same, so that the party can save up.
        float resources;
        bool ordered;
    } cases[] = {{500.0f, false}, {1000.0f, true}};
    for (const Case& c : cases) {
        s->resources = c.resources;
        // A ship with a record here counts as being in upgrade, so each case starts without
        // records.
        s->upgradingShips.clear();
        g.upgrade();
        EXPECT_FALSE(s->productionAllowed);
        EXPECT_EQ(codes(lab).size(), c.ordered ? 1u : 0u);
        EXPECT_EQ(codes(mother).size(), c.ordered ? 1u : 0u);
    }
}

TEST_F(FleetCareTest, HealingAPatientBelowItsMark) {
    HealFleetGoal g(s, 1);
    Entity* worker = ship(OWN, Ship::RESERVOIR, 0);
    Ship::of(worker)->blood = 50.0f;
    Entity* hurt = ship(OWN, Ship::FIGHTER, 100);
    Ship::of(hurt)->maxHitPoints = 100.0f;
    Ship::of(hurt)->hitPoints = 80.0f;
    s->workerShips.add(worker->getHandle());
    s->resources = 5000.0f;
    g.execute();
    EXPECT_TRUE(g.patient.isDummy()) << "0.8 is not below 0.78";
    EXPECT_TRUE(codes(worker).size() <= 1u);
    Ship::of(hurt)->hitPoints = 70.0f;
    // Adds the worker again, in case the first run has already taken it out of the set as healer.
    s->workerShips.add(worker->getHandle());
    g.execute();
    EXPECT_EQ(g.patient, hurt->getHandle());
    EXPECT_EQ(g.healer, worker->getHandle());
    // A healer leaves the worker set while it has the job, so it is not given other work from
    // there.
    EXPECT_FALSE(s->workerShips.isMember(worker->getHandle()));
    EXPECT_EQ(codes(worker), (std::vector<int>{10, 21})) << "Follow the patient, Heal on";
    // Kept up to 0.95 of its hit points, let go above.
    Ship::of(hurt)->hitPoints = 95.0f;
    // Two marks keep the goal from wavering: healing starts below 0.78 and ends above 0.95. At 95
    // of 100 the patient stays, at 96 it is let go.
    g.execute();
    EXPECT_EQ(g.patient, hurt->getHandle());
    Ship::of(hurt)->hitPoints = 96.0f;
    worker->freeMessages();
    g.execute();
    EXPECT_TRUE(g.patient.isDummy());
    EXPECT_TRUE(g.healer.isDummy());
    EXPECT_TRUE(s->workerShips.isMember(worker->getHandle())) << "back in its role set";
}

TEST_F(FleetCareTest, APoorPartyHealsOnlyNearItsMaintenanceLimit) {
    HealFleetGoal g(s, 1);
    Entity* worker = ship(OWN, Ship::RESERVOIR, 0);
    Ship::of(worker)->blood = 50.0f;
    Entity* hurt = ship(OWN, Ship::FIGHTER, 100);
    Ship::of(hurt)->maxHitPoints = 100.0f;
    Ship::of(hurt)->hitPoints = 10.0f;
    // Set directly and not through workerShips, so the party has a healer but no other worker to
    // choose from.
    g.healer = worker->getHandle();
    s->resources = 100.0f;
    Player& p = match->players[OWN];
    p.maintenanceLimit = 100;
    p.maintenance = 50;
    g.execute();
    EXPECT_TRUE(g.healer.isDummy()) << "poor, without workers and room: the healer goes";
    // The run before has cleared the healer, so it is put back. With 90 of 100 maintenance used
    // there is little room for new ships, and the same poor party now heals.
    g.healer = worker->getHandle();
    p.maintenance = 90;
    g.execute();
    EXPECT_EQ(g.healer, worker->getHandle());
    EXPECT_EQ(g.patient, hurt->getHandle());
}

TEST_F(FleetCareTest, PoolGenesAreSoldEightyTicksAfterTheyCame) {
    GeneticEngineerGoal g(s, 1);
    Player& p = match->players[OWN];
    tickTo(1000);
    auto* old = new Gene(ATTRIBUTE_ABILITY, 1, 2);
    p.genePool->addGene(old);
    old->state = 2;
    // Exactly 80 ticks old at tick 1000, so it is sold; the other is 79 and stays. State and tick
    // are set after adding, so adding cannot overwrite them.
    old->creationTick = 1000 - 80;
    auto* fresh = new Gene(ATTRIBUTE_ABILITY, 2, 2);
    p.genePool->addGene(fresh);
    fresh->state = 2;
    fresh->creationTick = 1000 - 79;
    const int before = p.genePool->getSize();
    g.sellOldGenes();
    EXPECT_EQ(p.genePool->getSize(), before - 1);
    EXPECT_FALSE(p.genePool->contains(old));
    EXPECT_TRUE(p.genePool->contains(fresh));
}

TEST_F(FleetCareTest, StealingCopiesTheStrongerGenesOfOpenPools) {
    GeneticEngineerGoal g(s, 2);
    auto pool = [&](int party, int level) {
        auto* gene = new Gene(ATTRIBUTE_ABILITY, Attribute::ARMOR, level);
        gene->state = Gene::STABLE;
        match->players[party].genePool->addGene(gene);
    };
    // The party's own level 1 is the measure: of the level 3 and level 1 genes put in the other
    // pool, only the 3 is stronger.
    pool(OWN, 1);
    struct Case {
        const char* name;
        int party;
        int state;
        int attitude;
        bool copied;
    } cases[] = {
        {"a human's pool", ENEMY, Player::HUMAN, Player::HOSTILE, true},
        {"a hostile computer's pool", ENEMY, Player::COMPUTER, Player::HOSTILE, false},
        {"a friendly computer's pool", FRIEND, Player::COMPUTER, Player::FRIENDLY, true},
        {"a closed slot", FRIEND, Player::CLOSED, Player::FRIENDLY, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both pools are emptied, so a copy can come only from the party of this case.
        for (int q : {ENEMY, FRIEND})
            match->players[q].genePool->clear();
        // Copies arrive as blueprints and not in the gene pool, so the party's own level stays 1
        // from case to case.
        match->players[OWN].blueprints->clear();
        match->players[c.party].state = c.state;
        // What counts is the other party's attitude towards this one. A hostile human's pool is
        // still open, a hostile computer's is not.
        match->players[c.party].attitude[OWN] = c.attitude;
        pool(c.party, 3);
        pool(c.party, 1); // not stronger
        g.execute();
        ASSERT_EQ(match->players[OWN].blueprints->getSize(), c.copied ? 1 : 0);
        if (c.copied) {
            EXPECT_EQ(int(match->players[OWN].blueprints->getGene(0)->level), 3);
        }
        match->players[c.party].state = Player::CLOSED;
    }
}

} // namespace
