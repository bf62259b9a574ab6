// Gene drop rules: the chance steps toward its target with every counted
// drop, equal genes share one rule, and random numbers are drawn only from
// the framework's generator and only when a roll is needed.
#include "WorldFixture.h"

#include "foundation/Random.h"
#include "core/MGeneDropRule.h"
#include "core/DNA.h"

#include <vector>

namespace {

class GeneDropRuleTest : public WorldFixture {
protected:
    // The generator the rules draw from, so seeding it decides their rolls and its usage count
    // shows whether they rolled.
    Random& random() { return *sim.fw().random; }
    // Read before and after a call and compared as a difference, so earlier draws do not matter.
    int draws() { return random().getUsageL(); }
    // Seeds the generator so that the next rolls (1 to 100) are at most the
    // given limits, one by one.
    void seedForRolls(const std::vector<int>& limits) {
        // Tries seeds in rising order on a separate generator, so the search uses up no draws of
        // the framework's and finds the same seed on every run. Limits of 10, 23, 36 and 50 fit
        // about one seed in 240. A limit of 0 can never fit, as the lowest roll is 1.
        for (uint64_t seed = 1; seed < 1000000; ++seed) {
            Random probe(seed);
            bool fits = true;
            for (int limit : limits)
                fits = fits && probe.genLong(100) + 1 <= limit;
            if (fits) {
                random().setSeed(seed);
                return;
            }
        }
        FAIL() << "no seed found";
    }
    MCore::MSmartPtr<Gene> gene(int index, int level) {
        return MCore::MSmartPtr<Gene>(new Gene(ATTRIBUTE_ABILITY, index, level));
    }
};

TEST_F(GeneDropRuleTest, ChanceStepsTowardItsTarget) {
    struct Case {
        // Each drop lowers count first, then moves chance by its distance to target divided by the
        // drops left. For 90, 30, 3 that is 90 - 60 / 2 = 60, then 60 - 30 / 1 = 30. The last drop
        // leaves nothing to divide by and sets chance to 0.
        int chance, target, count;
        std::vector<int> chances; // after each drop
    } cases[] = {
        {90, 30, 3, {60, 30, 0}},
        {10, 50, 4, {23, 36, 50, 0}}, // rising: 10 - (-40) / 3, truncated toward zero
        {50, 50, 2, {50, 0}},
    };
    for (const Case& c : cases) {
        MGame::MGeneRule rule(gene(0, 1).get(), c.chance, c.target, c.count);
        std::vector<int> limits;
        int chance = c.chance;
        for (int next : c.chances) {
            // Stores the chance in force before each drop, which is the limit its roll must meet:
            // 90, 60, 30 in the first case. The final 0 is never stored.
            limits.push_back(chance);
            chance = next;
        }
        seedForRolls(limits);
        for (size_t i = 0; i < c.chances.size(); ++i) {
            ASSERT_TRUE(rule.DropGene()) << c.chance << " drop " << i;
            EXPECT_EQ(rule.chance, c.chances[i]) << c.chance << " drop " << i;
            EXPECT_EQ(rule.count, c.count - int(i) - 1);
        }
        int before = draws();
        EXPECT_FALSE(rule.DropGene()) << "after the last allowed drop the gene never drops";
        EXPECT_EQ(draws(), before) << "a count of 0 draws nothing";
    }
}

TEST_F(GeneDropRuleTest, CertainAndImpossibleRules) {
    // Each target lies at the opposite end from its chance, so any step taken in spite of the
    // unlimited count of -1 would show. Certain results still cost a draw, hence 400 for 200
    // rounds of two rules.
    MGame::MGeneRule always(gene(0, 1).get(), 100, 0, -1);
    MGame::MGeneRule never(gene(1, 1).get(), 0, 100, -1);
    int before = draws();
    for (int i = 0; i < 200; ++i) {
        EXPECT_TRUE(always.DropGene());
        EXPECT_FALSE(never.DropGene());
    }
    EXPECT_EQ(draws() - before, 400) << "one draw each";
    EXPECT_EQ(always.chance, 100) << "an unlimited rule does not change";
    EXPECT_EQ(always.count, -1);
}

TEST_F(GeneDropRuleTest, RulesAreOrderedByGeneAndReplacedForEqualGenes) {
    MGame::MGeneDropRule rules;
    auto speed = gene(Attribute::SPEED, 2);
    // A separate object with equal values, to show that rules are matched by what the gene is and
    // not by its address.
    auto sameSpeed = gene(Attribute::SPEED, 2);
    auto armor = gene(Attribute::ARMOR, 2);
    auto strongerSpeed = gene(Attribute::SPEED, 3);
    rules.AddRule(speed.get(), 100, 100, -1);
    rules.AddRule(armor.get(), 100, 100, -1);
    // A null gene is ignored and adds no rule.
    rules.AddRule(nullptr, 0, 0, 0);
    EXPECT_EQ(rules.getNumRules(), 2);
    rules.AddRule(sameSpeed.get(), 100, 100, 0); // replaces the first, count included
    EXPECT_EQ(rules.getNumRules(), 2);
    int before = draws();
    EXPECT_FALSE(rules.DropGene(speed.get()));
    EXPECT_EQ(draws(), before);
    EXPECT_TRUE(rules.DropGene(armor.get()));
    EXPECT_EQ(draws(), before + 1);
    before = draws();
    EXPECT_TRUE(rules.DropGene(strongerSpeed.get())) << "another level has no rule";
    EXPECT_EQ(draws(), before) << "a gene without a rule draws nothing";
    MGame::MGeneDropRule copy(rules);
    rules.Clear();
    EXPECT_EQ(rules.getNumRules(), 0);
    EXPECT_TRUE(rules.DropGene(speed.get()));
    // The copied speed rule still has its count of 0 and refuses, while the cleared set lets the
    // same gene drop.
    EXPECT_FALSE(copy.DropGene(speed.get())) << "a copy keeps its rules";
}

// A destroyed ship's genes pass through the match's rules.
TEST_F(GeneDropRuleTest, TheDnaKeepsOnlyWhatDrops) {
    auto kept = gene(Attribute::SPEED, 1);
    // A count of 0 blocks this gene outright, so the result does not depend on the seed.
    state->geneDropRules.AddRule(gene(Attribute::ARMOR, 2).get(), 0, 0, 0);
    DNA dna;
    dna.addGene(new Gene(ATTRIBUTE_ABILITY, Attribute::ARMOR, 2));
    dna.addGene(kept.get());
    dna.addGene(new Gene(ATTRIBUTE_ABILITY, Attribute::ARMOR, 2));
    dna.ApplyDroppingRule();
    ASSERT_EQ(dna.getSize(), 1);
    // The survivor moves up to index 0 and is the same object, not a copy.
    EXPECT_EQ(dna.getGene(0), kept.get());
}

} // namespace
