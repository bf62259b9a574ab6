// The gene sets a computer party designs for its ships and hands out through
// each ship's requested genes.
#include "StrategistFixture.h"

#include "foundation/Random.h"
#include "core/Gene.h"
#include "strategist/GoalSupport.h"

#include <map>
#include <memory>

namespace {

// Designs gene sets for ships and follows them until the genes are ordered and received.
// designGeneSet() is tested alone first, with a seed chosen to hit a given row; then come the
// goals that use such designs, which write them into a ship's requestedGenes and send orders for
// the genes the pool can supply. Designs draw on the strategist's genePool, which the tests must
// point at the party's pool. Ships do not carry out orders here, so a gene's arrival is played by
// hand.
enum { RECEIVE_GENE = 42, EXTRACT_GENE = 40 };

// Sets up a small arsenal and the helpers to fill a pool and read a design as names. The weapon
// files must be written before loadTables(), since the genes find their weapons by name in the
// loaded tables.
class GeneDesignTest : public StrategistTest {
protected:
    void SetUp() override {
        // One weapon for each slot of a weapon design.
        write("data/objects/effects/weapon/laser.eff",
              "damage birth {\ntoWhom 0\nparentAgeEffect 0\n"
              "targetDistanceEffect 0\nconsiderArmor yes\namount 10\n}\n");
        // Some weapons share a category and differ only in the second value: cannon and blaster in
        // 0, and shield, cleanse and mender in 4. A design that went by category alone would mix
        // them up.
        const std::map<std::string, std::map<std::string, std::string>> arsenal = {
            {"cannon", {{"category", "0"}, {"carrierType", "2"}}},
            {"blaster", {{"category", "0"}, {"carrierType", "0"}}},
            {"mortar", {{"category", "1"}}},
            {"shield", {{"category", "4"}, {"effectOnWeapons", "1"}}},
            {"booster", {{"category", "3"}}},
            {"cripple", {{"category", "2"}}},
            {"cleanse", {{"category", "4"}, {"effectOnWeapons", "8"}}},
            {"mender", {{"category", "4"}, {"effectOnHP", "32"}}},
        };
        for (const auto& w : arsenal)
            write("data/objects/weapons/" + w.first + ".wpn", weaponFile("laser", w.first.c_str(), w.second));
        loadTables();
        s = strategist();
        s->myTurn = true;
    }
    Gene* poolGene(AttributeType type, int index, int level) {
        auto* g = new Gene(type, index, level);
        g->state = Gene::STABLE;
        match->players[OWN].genePool->addGene(g);
        return g;
    }
    // Adds one gene of each kind to what the pool already holds, so a test that fills it again
    // must clear it first. Leaving out the cannon forces a design to fall back on the other gun.
    void fillPool(bool withCannon = true) {
        for (const char* name :
             {"cannon", "blaster", "mortar", "shield", "booster", "cripple", "cleanse", "mender"})
            if (withCannon || std::string(name) != "cannon")
                poolGene(ATTRIBUTE_WEAPON, Attribute::getWeaponIndex(name), 2);
        poolGene(ATTRIBUTE_ABILITY, Attribute::ARMOR, 2);
        poolGene(ATTRIBUTE_ABILITY, Attribute::HARVESTING, 3);
        s->genePool = match->players[OWN].genePool;
    }
    static std::string nameOf(const Gene* g) {
        if (g->type == ATTRIBUTE_ABILITY)
            return g->index == Attribute::ARMOR        ? "armor"
                   : g->index == Attribute::HARVESTING ? "harvest"
                                                       : "?";
        for (const char* name :
             {"cannon", "blaster", "mortar", "shield", "booster", "cripple", "cleanse", "mender"})
            if (Attribute::getWeaponIndex(name) == g->index)
                return name;
        return "?";
    }
    // A null DNA gives an empty list, the same as a DNA without genes.
    static std::vector<std::string> names(const DNA* d) {
        std::vector<std::string> out;
        for (int i = 0; d && i < d->getSize(); ++i)
            out.push_back(nameOf(d->getGene(i)));
        return out;
    }
    // A seed whose first genLong(10) is the row.
    static uint64_t seedForRow(int row) {
        // Tries seeds from 1 upwards, without a limit, so the row must be one that genLong(10) can
        // return. It works because a design draws its row first: a new Random with the same seed
        // repeats that draw.
        for (uint64_t seed = 1;; ++seed) {
            Random probe(seed);
            if (probe.genLong(10) == row)
                return seed;
        }
    }
    Strategist* s = nullptr;
};

TEST_F(GeneDesignTest, WeaponDesignsFollowTheRowOfTheCapacity) {
    struct Case {
        const char* name;
        int capacity;
        int category;
        int row;
        bool cannon;
        std::vector<std::string> genes;
    } cases[] = {
        {"small, row 1", 3, Ship::FIGHTER, 1, true, {"cannon", "cannon", "shield"}},
        {"small, row 6: slot 1 for slot 0", 3, Ship::FIGHTER, 6, true, {"blaster", "blaster", "shield"}},
        {"small without a sub-kind 2 gun", 3, Ship::FIGHTER, 4, false, {"blaster", "blaster", "booster"}},
        {"medium, row 2", 5, Ship::FIGHTER, 2, true, {"cannon", "cannon", "cannon", "booster", "cleanse"}},
        {"large, row 3",
         6,
         Ship::FIGHTER,
         3,
         true,
         {"cannon", "cannon", "cannon", "cannon", "cripple", "booster"}},
        {"a station fills up with artillery",
         8,
         Ship::STATION,
         0,
         true,
         {"cannon", "cannon", "cannon", "cannon", "cripple", "cleanse", "mortar", "mortar"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the cannon of an earlier case would still be there for the case that must
        // do without it.
        match->players[OWN].genePool->clear();
        fillPool(c.cannon);
        Entity* e = ship(OWN, c.category, 0);
        // The capacity picks the size of the design: 3 is small, 5 medium and 6 large. The station
        // with 8 gets the six genes of its row, four cannons, cripple and cleanse, and fills the
        // last two places with mortars.
        Ship::of(e)->maxGenes = c.capacity;
        Random random(seedForRow(c.row));
        // The caller owns the returned DNA. Flag 8 asks for weapons; the next test adds 2, which
        // puts harvesting genes in front.
        std::unique_ptr<DNA> d(strategist::designGeneSet(s->genePool, e, 8, &random));
        EXPECT_EQ(names(d.get()), c.genes);
    }
}

TEST_F(GeneDesignTest, ABigFighterGetsArmourThenADrawnSupportGene) {
    fillPool();
    Entity* e = ship(OWN, Ship::FIGHTER, 0);
    Ship::of(e)->maxGenes = 8;
    const uint64_t seed = seedForRow(0);
    Random probe(seed);
    // Throws away the row draw, so that the next draw matches the design's second one.
    probe.genLong(10);
    const int k = probe.genLong(4);
    Random random(seed);
    std::unique_ptr<DNA> d(strategist::designGeneSet(s->genePool, e, 8 | 2, &random));
    // Four values for three genes: 2 and 3 both give cleanse.
    const std::string support = k == 0 ? "booster" : k == 1 ? "cripple" : "cleanse";
    // Two harvesting genes and the six of the row make 8, the full capacity, so neither armour nor
    // the support gene finds room.
    EXPECT_EQ(names(d.get()), (std::vector<std::string>{"harvest", "harvest", "cannon", "cannon", "cannon",
                                                        "cannon", "cripple", "cleanse"}))
        << "the ability genes come first and the weapons stop when it is full";
    Ship::of(e)->maxGenes = 10;
    // The first design has used up draws, so a new generator with the same seed is needed to get
    // the same row and support gene again.
    Random again(seed);
    d.reset(strategist::designGeneSet(s->genePool, e, 8, &again));
    ASSERT_EQ(d->getSize(), 10);
    // With 10 places and no harvesting genes the row fills places 0 to 5, armour follows at 6 and
    // the drawn gene at 7.
    EXPECT_EQ(nameOf(d->getGene(6)), "armor");
    EXPECT_EQ(nameOf(d->getGene(7)), support) << "the second draw picks the support gene";
}

TEST_F(GeneDesignTest, TheFreeStyleHandsEachReservedShipItsOwnDesign) {
    poolGene(ATTRIBUTE_ABILITY, Attribute::HARVESTING, 3);
    s->genePool = match->players[OWN].genePool;
    ProduceUnitsGoal g(s, 3);
    auto* u = new UnitInfo();
    u->prototype = "ship";
    u->designFlags = 2;
    s->unitTypes.push_back(u);
    Entity* e = ship(OWN, Ship::RESERVOIR, 0);
    Ship* sh = Ship::of(e);
    // The ship holds its DNA by raw pointer, so the old one is deleted before one with two places
    // takes over.
    delete sh->genes;
    sh->genes = new DNA(2);
    u->reserved.add(e->getHandle());
    g.equipNewShips();
    EXPECT_FALSE(s->productionAllowed) << "a ship waits for its genes";
    ASSERT_NE(u->dna, nullptr);
    EXPECT_EQ(names(u->dna), (std::vector<std::string>{"harvest", "harvest"}));
    EXPECT_EQ(u->designFlags, 256) << "the design is done";
    EXPECT_EQ(names(sh->requestedGenes), (std::vector<std::string>{"harvest", "harvest"}));
    // Two genes are requested but the pool has one, so one order goes out and the second request
    // stays open.
    EXPECT_EQ(orderCodes(e), (std::vector<int>{RECEIVE_GENE})) << "the pool's one gene, handed once";
    EXPECT_EQ(g.handedGenes().getSize(), 1);
    // The gene arrives: struck off, the other still asked for, no new design.
    sh->genes->addGene(new Gene(ATTRIBUTE_ABILITY, Attribute::HARVESTING, 3));
    sh->strikeOffRequested(sh->genes->getGene(0));
    EXPECT_EQ(sh->requestedGenes->getSize(), 1);
    g.equipNewShips();
    // Still one: a second run must not fill the request up again from the design, or the ship
    // would ask for more genes than it has places.
    EXPECT_EQ(sh->requestedGenes->getSize(), 1);
    EXPECT_TRUE(u->reserved.isMember(e->getHandle()));
    // Its DNA is full: it leaves the reserved ships and production goes on.
    sh->genes->addGene(new Gene(ATTRIBUTE_ABILITY, Attribute::HARVESTING, 3));
    sh->strikeOffRequested(sh->genes->getGene(1));
    g.equipNewShips();
    EXPECT_FALSE(u->reserved.isMember(e->getHandle()));
    // The run before let the ship go; production is checked after a further run, which finds no
    // reserved ship waiting.
    g.equipNewShips();
    EXPECT_TRUE(s->productionAllowed);
}

TEST_F(GeneDesignTest, PlanningAsksEachKindOfShipForItsGenes) {
    fillPool();
    GeneticEngineerGoal g(s, 1);
    struct Case {
        const char* name;
        int category;
        int material;
        int tick;
        // What must be requested with three places and row 0. The worker and the laboratory ask
        // for two genes and leave a place open; the fighter fills all three.
        std::vector<std::string> requested;
    } cases[] = {
        {"a worker: two harvesting genes", Ship::RESERVOIR, Ship::ORGANID, 100, {"harvest", "harvest"}},
        {"a fighter early in the match: nothing", Ship::FIGHTER, Ship::ORGANID, 100, {}},
        {"a fighter after ten seconds: weapons",
         Ship::FIGHTER,
         Ship::ORGANID,
         200,
         {"cannon", "cannon", "cannon"}},
        {"a laboratory: crippler and de-crippler",
         Ship::LABORATORY,
         Ship::ORGANID,
         200,
         {"cleanse", "cripple"}},
        {"a metal worker: left alone", Ship::RESERVOIR, Ship::METAL, 200, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases are sorted by tick, because one match runs through all of them.
        tickTo(c.tick);
        Entity* e = ship(OWN, c.category, 0);
        Ship* sh = Ship::of(e);
        sh->technology = c.material;
        sh->maxGenes = 3;
        // planGenes() draws from the framework's generator, so it is seeded again before each
        // call; the planning before has moved it on.
        sim.fw().random->setSeed(seedForRow(0));
        g.planGenes();
        // Unlike equipNewShips(), planning genes for ships already in service does not hold
        // production.
        EXPECT_TRUE(s->productionAllowed);
        EXPECT_EQ(names(sh->requestedGenes), c.requested);
        // Takes the ship out of the party, so the next case plans for its own ship alone.
        match->players[OWN].shipsList.remove(e->getHandle(), true);
        e->freeMessages();
    }
    // A station with room: two perception genes and weapons (the pool has no
    // perception gene, so weapons alone); a request waiting is not redesigned.
    Entity* st = ship(OWN, Ship::STATION, 0);
    Ship::of(st)->maxGenes = 3;
    s->stations.add(st->getHandle());
    Ship::of(st)->requestedGenes->addGene(new Gene(ATTRIBUTE_WEAPON, Attribute::getWeaponIndex("mortar"), 2));
    g.planGenes();
    EXPECT_EQ(names(Ship::of(st)->requestedGenes), (std::vector<std::string>{"mortar"}));
    // The mortar asked for earlier is in the pool, so the waiting request is served even though no
    // new design is made.
    EXPECT_EQ(orderCodes(st), (std::vector<int>{RECEIVE_GENE}));
}

TEST_F(GeneDesignTest, AFullShipQueuesTheStrongerGeneItGivesUpItsWeakerOneFor) {
    Entity* e = ship(OWN, Ship::FIGHTER, 0);
    Ship* sh = Ship::of(e);
    delete sh->genes;
    // One place, filled at once by the level 1 gene, so the level 3 gene in the pool can come in
    // only after that one has left.
    sh->genes = new DNA(1);
    auto* weak = new Gene(ATTRIBUTE_ABILITY, Attribute::ARMOR, 1);
    weak->state = Gene::STABLE;
    sh->genes->addGene(weak);
    poolGene(ATTRIBUTE_ABILITY, Attribute::ARMOR, 3);
    s->genePool = match->players[OWN].genePool;
    GeneticEngineerGoal g(s, 1);
    g.improveGenes();
    EXPECT_EQ(orderCodes(e), (std::vector<int>{EXTRACT_GENE})) << "no room: only the weak gene goes";
    ASSERT_EQ(sh->requestedGenes->getSize(), 1);
    // The stronger gene is noted as a request and not yet ordered: the receive order has to wait
    // until the extraction has made room.
    EXPECT_EQ(int(sh->requestedGenes->getGene(0)->level), 3);
}

} // namespace
