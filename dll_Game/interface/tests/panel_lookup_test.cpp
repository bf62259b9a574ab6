// The lookups over the items and the gene tooltips the screen makes.
#include "PanelsFixture.h"

#include "LuaChecks.h"
#include "core/Attribute.h"
#include "core/DNA.h"
#include "core/Gene.h"
#include "core/Ship.h"
#include "world/Entity.h"

using namespace MsGUI;

TEST_F(PanelsTest, PlayersAndShipsAreFoundByIdAndHandle) {
    Entity* mine = plainShip(0);
    Entity* theirs = plainShip(1);
    tick();
    pass();
    EXPECT_TRUE(gui->GetPlayerInfo(0));
    EXPECT_FALSE(gui->GetPlayerInfo(7));
    // Starts at a value no lookup returns, so each check shows that FindShip wrote it: 1, then 0,
    // then -1 for a handle that belongs to no ship.
    int player = 99;
    const MShipInfo* s = gui->FindShip(theirs->getHandle(), player);
    ASSERT_TRUE(s);
    EXPECT_EQ(player, 1);
    EXPECT_EQ(s->ship, theirs->getHandle());
    EXPECT_EQ(gui->FindShip(mine->getHandle(), player)->ship, mine->getHandle());
    EXPECT_EQ(player, 0);
    EXPECT_FALSE(gui->FindShip(Handle(77, 12345), player));
    EXPECT_EQ(player, -1);
}

TEST_F(PanelsTest, GenesAreFoundInPoolShipsAndBlueprints) {
    Entity* first = plainShip(0);
    Entity* second = plainShip(0);
    Entity* foreign = plainShip(1);
    tick();
    Player& me = state->players[0];
    // The pooled gene and the first blueprint agree in kind, index and level but are separate
    // objects with ids of their own. This lets the laboratory cases tell whether the blueprint or
    // the pool gene was answered.
    Gene* pooled = new Gene(ATTRIBUTE_WEAPON, 1, 2);
    Gene* blueprint = new Gene(ATTRIBUTE_WEAPON, 1, 2);
    Gene* otherBlueprint = new Gene(ATTRIBUTE_ABILITY, 0, 1);
    Gene* carried = new Gene(ATTRIBUTE_ABILITY, 4, 3);
    Gene* theirs = new Gene(ATTRIBUTE_ABILITY, 5, 1);
    me.genePool->addGene(pooled);
    me.blueprints->addGene(blueprint);
    me.blueprints->addGene(otherBlueprint);
    // The first ship carries a gene as well, so the search has to go on past a ship that has genes
    // but not the wanted one.
    shipOf(first)->genes->addGene(new Gene(ATTRIBUTE_ABILITY, 1, 1));
    shipOf(second)->genes->addGene(carried);
    shipOf(foreign)->genes->addGene(theirs);
    tick();

    struct Case {
        const char* what;
        int id, whereIn;
        Gene* answer;
        int whereOut;
    };
    // The second argument goes both ways. Entering with 0 searches pool and ships and then the
    // blueprints, and leaves 1 if it got as far as the blueprints, found or not. Entering with 1
    // or 2 looks for a blueprint only; a pool gene's id is answered with the blueprint of the same
    // kind and index.
    const Case cases[] = {
        {"the ships: a pool gene", pooled->id, 0, pooled, 0},
        {"the ships: a gene of the second ship", carried->id, 0, carried, 0},
        {"the ships: a blueprint", otherBlueprint->id, 0, otherBlueprint, 1},
        {"the ships: nowhere", 424242, 0, nullptr, 1},
        {"the lab: a pool gene answers its blueprint", pooled->id, 1, blueprint, 1},
        {"the lab: a blueprint", otherBlueprint->id, 2, otherBlueprint, 1},
        {"the lab: a ship's gene is no blueprint", carried->id, 1, nullptr, 1},
    };
    for (const Case& c : cases) {
        int where = c.whereIn;
        EXPECT_EQ(gui->FindGene(c.id, where), c.answer) << c.what;
        EXPECT_EQ(where, c.whereOut) << c.what;
    }
    // FindGene2 takes the player's id instead of using the active player. Another player's gene is
    // found only under that player, and -1 finds nothing.
    EXPECT_EQ(gui->FindGene2(theirs->id, 1), theirs);
    EXPECT_EQ(gui->FindGene2(blueprint->id, 0), blueprint);
    EXPECT_EQ(gui->FindGene2(carried->id, 0), carried);
    EXPECT_FALSE(gui->FindGene2(theirs->id, 0));
    EXPECT_FALSE(gui->FindGene2(pooled->id, -1));

    // Without an active player FindGene has nowhere to look, even for a gene that was found a
    // moment ago.
    gui->SetActivePlayerID(-1);
    int where = 0;
    EXPECT_FALSE(gui->FindGene(pooled->id, where));
}

TEST_F(PanelsTest, GeneTooltipsAreMadeOncePerKindAndIndexByTheScreen) {
    const char* lines[] = {"Laser", "burns \"hot\""};
    Attribute::weaponInfos[0]->tooltip.setLines(lines, 2);
    Gene a(ATTRIBUTE_WEAPON, 0, 1);
    Gene b(ATTRIBUTE_WEAPON, 0, 3); // same kind and index, other level
    Gene c(ATTRIBUTE_WEAPON, 1, 1);
    MBaseControl* tipA = gui->GetGeneTooltip(&a);
    ASSERT_TRUE(tipA) << alerts();
    // The first tooltip is the template control itself; the next different gene gets another
    // control.
    EXPECT_EQ(tipA, info(GENE_TOOLTIP_TEMPLATE));
    EXPECT_EQ(gui->GetGeneTooltip(&b), tipA);
    MBaseControl* tipC = gui->GetGeneTooltip(&c);
    ASSERT_TRUE(tipC);
    EXPECT_NE(tipC, tipA);
    // Three genes were asked for but the script ran twice, because the second gene shares kind and
    // index with the first and was answered with its control.
    EXPECT_EQ(luachecks::number("getn(tooltipTexts)"), 2);
    EXPECT_EQ(luachecks::text("tooltipTexts[1]"), "Laser\nburns \"hot\"");
    EXPECT_EQ(luachecks::number("tooltipWidths[1]"), 300);
    // No tooltip text: no control.
    Gene modifier(ATTRIBUTE_MODIFIER, 0, 1);
    EXPECT_FALSE(gui->GetGeneTooltip(&modifier));
    EXPECT_FALSE(gui->GetGeneTooltip(nullptr));
    // A control the GUI removed is made anew.
    mgui->RemoveControl(tipC->GetID());
    mgui->CollectGarbage();
    EXPECT_TRUE(gui->GetGeneTooltip(&c));
    EXPECT_EQ(luachecks::number("getn(tooltipTexts)"), 3);
}

TEST_F(PanelsTest, ATooltipTextOfADownloadedWorldArrivesAsTextAndNeverRuns) {
    // Each text would end a different way of writing a Lua string: the first a plain quoted one,
    // the second one in long brackets, the third one where quotes are escaped but backslashes are
    // not.
    const char* hostile[] = {"\"); pwned = 1; x = (\"", "]] pwned = 2 --[[", "\\\" .. pwn() .. \""};
    for (int i = 0; i < 3; ++i)
        Attribute::weaponInfos[i]->tooltip.setLines(&hostile[i], 1);
    for (int i = 0; i < 3; ++i) {
        Gene g(ATTRIBUTE_WEAPON, i, 1);
        EXPECT_TRUE(gui->GetGeneTooltip(&g)) << i << alerts();
        // Lua tables count from 1, so the text of weapon 0 is entry 1. It must arrive character
        // for character, with nothing escaped or cut.
        EXPECT_EQ(luachecks::text("tooltipTexts[" + std::to_string(i + 1) + "]"), hostile[i]);
    }
    // The first two texts would set this variable if any part of them ran, so it must still be
    // nil.
    EXPECT_EQ(luachecks::text("tostring(pwned)"), "nil");
}

TEST_F(PanelsTest, WithoutTheScreensFunctionOrWhenItFailsThereIsNoTooltip) {
    Gene g(ATTRIBUTE_WEAPON, 0, 1);
    luachecks::run("labCreateGeneTooltipControl = nil");
    EXPECT_FALSE(gui->GetGeneTooltip(&g));
    // Now the function exists but raises an error; that has to end in a null tooltip and not reach
    // the caller.
    luachecks::run("function labCreateGeneTooltipControl(text, width) error('no room') end");
    EXPECT_FALSE(gui->GetGeneTooltip(&g));
    // A function that registers nothing new makes no tooltip either.
    luachecks::run("function labCreateGeneTooltipControl(text, width) end");
    EXPECT_FALSE(gui->GetGeneTooltip(&g));
    // The failing calls were intended, so the alerts are emptied and not left for whoever reads
    // them next.
    luachecks::alerts().clear();
}
