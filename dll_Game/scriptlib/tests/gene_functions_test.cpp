// The gene functions: genes given to and taken from ships and parties'
// pools, and the readings, each handing out copies.
#include "ScriptShipFixture.h"

#include "core/Weapon.h"
#include "core/Attribute.h"

#include <gtest/gtest.h>

namespace {

// Ids of the script globals that SetUp creates; the tests use them both to fill arguments and to
// name the variable that receives a result.
enum {
    G_GENES = 1,
    G_SHIP = 2,
    G_PARTY = 3,
    G_INT = 4,
    G_OUT = 5,
    G_GENE = 6,
    G_FLAG = 7,
    G_SHIPS = 8,
    G_ATTRIBUTE = 9
};
enum { PARTY_TYPE = Type::FIRST_GAME_TYPE + 10 };

// Each test builds a call as script text with f, g, p and c, runs it with a target global or -1
// for none, and compares the returned error text, which is empty on success.
class GeneFunctionsTest : public ScriptShipTest {
protected:
    // The base SetUp has to come first, since the globals are added to what it prepares. The
    // globals given a trailing 1 are the ones the tests use as collections.
    void SetUp() override {
        ScriptShipTest::SetUp();
        addGlobal(G_GENES, "genes", GENE_TYPE, 1);
        addGlobal(G_SHIP, "ship", SHIP_TYPE_ID);
        addGlobal(G_PARTY, "party", PARTY_TYPE);
        addGlobal(G_INT, "n", Type::INT);
        addGlobal(G_OUT, "out", GENE_TYPE, 1);
        addGlobal(G_GENE, "gene", GENE_TYPE);
        addGlobal(G_FLAG, "flag", Type::BOOL);
        addGlobal(G_SHIPS, "ships", SHIP_TYPE_ID, 1);
        addGlobal(G_ATTRIBUTE, "attribute", Type::FIRST_GAME_TYPE + 13);
    }
    // The index comes first here and the type last, unlike the Gene constructor, so that ability
    // genes can leave the type out.
    static Gene gene(int index, int level, AttributeType type = ATTRIBUTE_ABILITY) {
        return Gene(type, index, level);
    }
    // Writes the bytes straight into the variable's storage, so the variable must have the layout
    // of GeneValue. The value is zeroed first, leaving no stray bytes outside the gene.
    void setGene(const GeneRecord& g) {
        GeneValue v{};
        v.gene = g;
        std::memcpy(Sequence::globals()->getVariable(G_GENE)->getValue(), &v, sizeof v);
    }
    // The condition "the late gene equals the global gene".
    static std::string isTheGene() { return f("GeneEqual", p(0) + g(G_GENE)); }
};

TEST_F(GeneFunctionsTest, GivenGenesStopAtAFullShipAndArriveAtOnceOrGrowIn) {
    Entity* e = ship();
    Ship* s = of(e);
    delete s->genes;
    // Five slots with four filled below leave room for exactly one more gene. The old DNA is
    // deleted first because the ship's pointer is overwritten.
    s->genes = new DNA(5);
    for (int i = 0; i < 4; ++i)
        s->genes->addGene(new Gene(gene(Attribute::SPEED, 1)));
    setHandle(G_SHIP, e);
    for (int level : {2, 3, 4})
        putGene(G_GENES, gene(Attribute::PERCEPTION, level));

    // one of three fits; given at once, it adds 50 hit points a level
    EXPECT_EQ(run(-1, f("GiveGenesToShip", g(G_GENES) + g(G_SHIP) + yes())), "");
    // Four genes plus the first of the list make five. The kept gene has level 2, so the list is
    // taken in order and levels 3 and 4 are dropped without an error.
    ASSERT_EQ(s->genes->getSize(), 5);
    const Gene* added = s->genes->getGene(4);
    EXPECT_EQ(added->index, int(Attribute::PERCEPTION));
    EXPECT_EQ(added->state, Gene::STABLE);
    EXPECT_FLOAT_EQ(added->currentLevel, 2.0f);
    // Level 2 at 50 points each adds 100, which brings the ship from 300 to 400.
    EXPECT_FLOAT_EQ(s->hitPoints, 400.0f);
    EXPECT_EQ(s->geneTransfer.transit, 0);

    // over time: arriving at current level 0, counted in transfer
    delete s->genes;
    // With -1 in place of a slot count, all three genes go in.
    s->genes = new DNA(-1);
    EXPECT_EQ(run(-1, f("GiveGenesToShip", g(G_GENES) + g(G_SHIP) + no())), "");
    ASSERT_EQ(s->genes->getSize(), 3);
    for (int i = 0; i < 3; ++i) {
        const Gene* gi = s->genes->getGene(i);
        EXPECT_EQ(gi->state, Gene::ARRIVING);
        EXPECT_EQ(gi->transferKind, Gene::TO_GENE_POOL);
        // The target stays in level, here 2, 3 and 4, while currentLevel starts at 0 and climbs
        // towards it.
        EXPECT_FLOAT_EQ(gi->currentLevel, 0.0f);
        EXPECT_FLOAT_EQ(gi->level, float(2 + i));
    }
    EXPECT_EQ(s->geneTransfer.transit, 3);
    // Genes still at current level 0 have added no hit points yet.
    EXPECT_FLOAT_EQ(s->hitPoints, 400.0f);
    // the genetics update grows them in
    for (int tick = 0; tick < 5000 && s->geneTransfer.transit > 0; ++tick)
        s->update();
    // The loop above gives up after 5000 ticks, so genes that never finish growing fail here and
    // do not hang the test.
    EXPECT_EQ(s->geneTransfer.transit, 0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(s->genes->getGene(i)->state, Gene::STABLE);
        EXPECT_FLOAT_EQ(s->genes->getGene(i)->currentLevel, float(2 + i));
    }
    // the given list keeps its own genes
    EXPECT_NE(s->genes->getGene(0)->id, geneIn(G_GENES, 0).id);

    setHandle(G_SHIP, nullptr);
    EXPECT_EQ(run(-1, f("GiveGenesToShip", g(G_GENES) + g(G_SHIP) + yes())),
              "GiveGenesToShip: NONEXISTANT_ENTITY;");
}

// The levels 1, 3, 3, 2, 3 put matches for level 3 at positions 1, 2 and 4: two neighbours and one
// at the end.
TEST_F(GeneFunctionsTest, RemovedGenesVanishWithTheirNeighboursOrLeaveOverTime) {
    Entity* e = ship();
    Ship* s = of(e);
    setHandle(G_SHIP, e);
    for (int level : {1, 3, 3, 2, 3})
        s->genes->addGene(new Gene(gene(Attribute::STEALTH, level)));
    setGene(gene(Attribute::STEALTH, 3));

    // Without the immediate flag the genes only change state. They stay in the DNA, so its size
    // remains 5, and the three leaving ones are counted in transit.
    EXPECT_EQ(run(-1, f("RemoveGenesOfShip", g(G_SHIP) + isTheGene() + no())), "");
    ASSERT_EQ(s->genes->getSize(), 5);
    for (int i : {1, 2, 4}) {
        EXPECT_EQ(s->genes->getGene(i)->state, Gene::LEAVING) << i;
        EXPECT_EQ(s->genes->getGene(i)->transferKind, Gene::TO_SELL_BASKET) << i;
    }
    EXPECT_EQ(s->genes->getGene(0)->state, Gene::STABLE);
    EXPECT_EQ(s->geneTransfer.transit, 3);

    // neighbours both go: the position is tested again after a removal
    EXPECT_EQ(run(-1, f("RemoveGenesOfShip", g(G_SHIP) + isTheGene() + yes())), "");
    ASSERT_EQ(s->genes->getSize(), 2);
    EXPECT_FLOAT_EQ(s->genes->getGene(0)->level, 1.0f);
    EXPECT_FLOAT_EQ(s->genes->getGene(1)->level, 2.0f);

    setHandle(G_SHIP, nullptr);
    EXPECT_EQ(run(-1, f("RemoveGenesOfShip", g(G_SHIP) + isTheGene() + yes())),
              "RemoveGenesOfShip: NONEXISTANT_ENTITY;");
}

TEST_F(GeneFunctionsTest, PartyPoolsTakeCopiesAndRefuseInvalidParties) {
    putGene(G_GENES, gene(Attribute::ARMOR, 2));
    putGene(G_GENES, gene(Attribute::SPEED, 4));
    setInt(G_PARTY, COMPUTER);
    EXPECT_EQ(run(-1, f("GiveGenesToParty", g(G_GENES) + g(G_PARTY))), "");
    Player& p = state->players[COMPUTER];
    // Giving genes fills two stores: the gene pool, and the blueprints for kinds that can be one.
    EXPECT_EQ(p.genePool->getSize(), 2);
    EXPECT_EQ(p.blueprints->getSize(), 2);
    EXPECT_EQ(run(-1, f("GiveBlueprintsToParty", g(G_GENES) + g(G_PARTY))), "");
    EXPECT_EQ(p.genePool->getSize(), 2);
    EXPECT_EQ(p.blueprints->getSize(), 2) << "a blueprint already held is not added twice";

    EXPECT_EQ(run(G_INT, f("NumGenesInPool", g(G_PARTY))), "");
    EXPECT_EQ(intOf(G_INT), 2);
    EXPECT_EQ(run(G_OUT, f("GenePoolOfParty", g(G_PARTY))), "");
    ASSERT_EQ(list(G_OUT)->getSize(), 2);
    EXPECT_EQ(geneIn(G_OUT, 1).index, int(Attribute::SPEED));
    // The reading returns genes with ids of their own, so changing the result does not touch the
    // pool.
    EXPECT_NE(geneIn(G_OUT, 1).id, p.genePool->getGene(1)->id) << "a copy";

    // with no items the removals take what the condition names
    EXPECT_EQ(run(-1, f("RemoveGenesOfPartyButNotItems", g(G_PARTY) + c("true"))), "");
    EXPECT_EQ(p.genePool->getSize(), 0);
    EXPECT_EQ(p.blueprints->getSize(), 2);
    EXPECT_EQ(run(-1, f("RemoveBlueprintsOfParty", g(G_PARTY) + c("true"))), "");
    EXPECT_EQ(p.blueprints->getSize(), 0);

    // parties that are no parties: below 0, beyond the table, closed
    struct Case {
        int32_t party;
        const char* error;
    } cases[] = {{-1, "NOT_A_PARTY"}, {256, "NOT_A_PARTY"}, {7, "NONEXISTANT_PARTY"}};
    // Both -1 and 256 fall outside the party table, while 7 is inside it but not open, hence the
    // different error.
    for (const Case& k : cases) {
        setInt(G_PARTY, k.party);
        const std::string e = std::string(": ") + k.error + ";";
        EXPECT_EQ(run(-1, f("GiveGenesToParty", g(G_GENES) + g(G_PARTY))), "GiveGenesToParty" + e) << k.party;
        EXPECT_EQ(run(-1, f("RemoveGenesOfParty", g(G_PARTY) + c("true"))), "RemoveGenesOfParty" + e);
        // The 99 makes sure that the 0 read below was written by this run and is not left from
        // before.
        setInt(G_INT, 99);
        run(G_INT, f("NumBlueprintsInPool", g(G_PARTY)));
        EXPECT_EQ(intOf(G_INT), 0);
        run(G_OUT, f("BlueprintPoolOfParty", g(G_PARTY)));
        // The variable still held the two genes of the earlier reading on the first pass, so an
        // empty list shows it was replaced.
        EXPECT_EQ(list(G_OUT)->getSize(), 0);
    }
}

// Builds a weapon flagged as an item from data files, then checks which removals spare it and that
// it never enters the blueprints.
TEST_F(GeneFunctionsTest, ItemGenesStayInThePool) {
    tree.write("data/objects/effects/shot.eff", "damage birth {\ntoWhom 0\nparentAgeEffect 0\n"
                                                "targetDistanceEffect 0\nconsiderArmor yes\namount 10\n}\n");
    std::string block;
    // Every weapon field is written out, with isItem as yes and the rest as 0, so the definition
    // follows the field list if that grows.
    for (const char* name : Weapon::fieldNames)
        block += std::string(name) + (std::string(name) == "isItem" ? " yes\n" : " 0\n");
    tree.write("data/objects/weapons/mine.wpn",
               "fireEffect shot\nicon global m.dds\nname Mine\ntooltip A mine\n" + block);
    // The order matters for the lookup: the attributes are set up, the three tables are read from
    // the files written above, and only then is the weapon found by name.
    Attribute::initialize();
    const int tables[] = {Attribute::EFFECT_DEFINITION_TYPE_ID, Attribute::WEAPON_TYPE_ID,
                          Attribute::MODIFIER_TYPE_ID};
    Type::initEnumerations(true, 3, tables);
    Attribute::initAdditionalWeaponInfo();
    const int mine = Attribute::getWeaponIndex("mine");
    // A negative index would mean the weapon was not loaded, and the genes below would be built on
    // it.
    ASSERT_GE(mine, 0);
    ASSERT_TRUE(Attribute::isItem(ATTRIBUTE_WEAPON, mine));

    Player& p = state->players[HUMAN];
    p.genePool->addGene(new Gene(gene(mine, 2, ATTRIBUTE_WEAPON)));
    p.genePool->addGene(new Gene(gene(Attribute::SPEED, 2)));
    setInt(G_PARTY, HUMAN);
    EXPECT_EQ(run(-1, f("RemoveGenesOfPartyButNotItems", g(G_PARTY) + c("true"))), "");
    // Of the item and the speed gene only the item is left, although the condition matched both.
    ASSERT_EQ(p.genePool->getSize(), 1);
    EXPECT_EQ(p.genePool->getGene(0)->index, mine);
    // an item is no blueprint
    putGene(G_GENES, gene(mine, 2, ATTRIBUTE_WEAPON));
    EXPECT_EQ(run(-1, f("GiveGenesToParty", g(G_GENES) + g(G_PARTY))), "");
    // The item that was kept plus the one just given make two, and the blueprints stay empty.
    EXPECT_EQ(p.genePool->getSize(), 2);
    EXPECT_EQ(p.blueprints->getSize(), 0);
    // This variant has no exception for items and empties the pool.
    EXPECT_EQ(run(-1, f("RemoveGenesOfParty", g(G_PARTY) + c("true"))), "");
    EXPECT_EQ(p.genePool->getSize(), 0);
    Attribute::uninitialize();
}

TEST_F(GeneFunctionsTest, ReadingsOfShipsAndGenes) {
    Entity* e = ship();
    Ship* s = of(e);
    delete s->genes;
    // Six slots with two genes keep the two counts apart: 2 genes, 6 slots.
    s->genes = new DNA(6);
    s->genes->addGene(new Gene(gene(Attribute::SPEED, 2)));
    s->genes->addGene(new Gene(gene(Attribute::ARMOR, 3)));
    setHandle(G_SHIP, e);

    run(G_INT, f("NumGenesInShip", g(G_SHIP)));
    EXPECT_EQ(intOf(G_INT), 2);
    run(G_INT, f("NumGeneSlotsInShip", g(G_SHIP)));
    EXPECT_EQ(intOf(G_INT), 6);
    run(G_OUT, f("GenesOfShip", g(G_SHIP)));
    ASSERT_EQ(list(G_OUT)->getSize(), 2);
    EXPECT_EQ(geneIn(G_OUT, 1).index, int(Attribute::ARMOR));
    EXPECT_NE(geneIn(G_OUT, 1).id, s->genes->getGene(1)->id);
    run(G_FLAG, f("IsMutating", g(G_SHIP)));
    EXPECT_EQ(intOf(G_FLAG), 0);
    // Setting the state by hand is enough: one gene that is not stable makes the ship count as
    // mutating.
    s->genes->getGene(1)->state = Gene::ARRIVING;
    run(G_FLAG, f("IsMutating", g(G_SHIP)));
    EXPECT_EQ(intOf(G_FLAG), 1);

    // a missing ship: 0, an empty collection, no result for IsMutating
    setHandle(G_SHIP, nullptr);
    EXPECT_EQ(run(G_INT, f("NumGenesInShip", g(G_SHIP))), "NumGenesInShip: NONEXISTANT_ENTITY;");
    EXPECT_EQ(intOf(G_INT), 0);
    // The previous call left 0, so a different value is needed to see that this one writes its own
    // 0.
    setInt(G_INT, 5);
    EXPECT_EQ(run(G_INT, f("NumGeneSlotsInShip", g(G_SHIP))), "NumGeneSlotsInShip: NONEXISTANT_ENTITY;");
    EXPECT_EQ(intOf(G_INT), 0);
    EXPECT_EQ(run(G_OUT, f("GenesOfShip", g(G_SHIP))), "GenesOfShip: NONEXISTANT_ENTITY;");
    EXPECT_EQ(list(G_OUT)->getSize(), 0);
    // the interpreter's own fresh value stands
    EXPECT_EQ(run(G_FLAG, f("IsMutating", g(G_SHIP))), "IsMutating: NONEXISTANT_ENTITY;");
    EXPECT_EQ(intOf(G_FLAG), 0);

    // the collection readings and the attribute value
    putGene(G_GENES, gene(Attribute::SPEED, 2));
    putGene(G_GENES, gene(Attribute::STEALTH, 5));
    putGene(G_GENES, gene(Attribute::STEALTH, 1));
    setGene(gene(Attribute::STEALTH, 5));
    run(G_FLAG, f("DNAContainsSpecificGene", g(G_GENES) + isTheGene()));
    EXPECT_EQ(intOf(G_FLAG), 1);
    run(G_OUT, f("ChooseGenes", g(G_GENES) + isTheGene()));
    ASSERT_EQ(list(G_OUT)->getSize(), 1);
    EXPECT_FLOAT_EQ(geneIn(G_OUT, 0).level, 5.0f);
    // With an empty collection the condition is never met, giving false and an empty result and no
    // leftover from the run before.
    list(G_GENES)->clear();
    run(G_FLAG, f("DNAContainsSpecificGene", g(G_GENES) + isTheGene()));
    EXPECT_EQ(intOf(G_FLAG), 0);
    run(G_OUT, f("ChooseGenes", g(G_GENES) + isTheGene()));
    EXPECT_EQ(list(G_OUT)->getSize(), 0);
    run(G_OUT, f("DNAFromGene", g(G_GENE)));
    ASSERT_EQ(list(G_OUT)->getSize(), 1);
    EXPECT_EQ(geneIn(G_OUT, 0).index, int(Attribute::STEALTH));

    // The ability gene maps to an attribute of its own, while weapon and modifier genes both read
    // as 9 although they share index 3.
    struct Case {
        Gene gene;
        int32_t value;
    } cases[] = {{gene(Attribute::ARMOR, 1), 5},
                 {gene(3, 1, ATTRIBUTE_WEAPON), 9},
                 {gene(3, 1, ATTRIBUTE_MODIFIER), 9}};
    for (const Case& k : cases) {
        setGene(k.gene);
        EXPECT_EQ(run(G_ATTRIBUTE, f("GeneAttribute", g(G_GENE))), "");
        EXPECT_EQ(intOf(G_ATTRIBUTE), k.value);
    }
}

// The null handle between the two ships is passed over without an error, and the ship after it is
// still raised. The fraction is kept: 2 becomes 3.5 and 1 becomes 2.5.
TEST_F(GeneFunctionsTest, LevelsRiseInEveryShipOfTheCollection) {
    Entity* a = ship();
    Entity* b = ship();
    of(a)->genes->addGene(new Gene(gene(Attribute::SPEED, 2)));
    of(b)->genes->addGene(new Gene(gene(Attribute::ARMOR, 1)));
    put(G_SHIPS, a);
    put(G_SHIPS, nullptr);
    put(G_SHIPS, b);
    EXPECT_EQ(run(-1, f("IncreaseLevelOfGenesInShips", g(G_SHIPS) + c("1.500000"))), "");
    EXPECT_FLOAT_EQ(of(a)->genes->getGene(0)->level, 3.5f);
    EXPECT_FLOAT_EQ(of(b)->genes->getGene(0)->level, 2.5f);
}

} // namespace
