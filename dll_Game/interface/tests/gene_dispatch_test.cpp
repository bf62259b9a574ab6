// The gene dispatches: player commands as networked events, the sale of a
// ship's gene as an order.
#include "InterfaceFixture.h"

#include "core/GlobalMessages.h"
#include "core/Player.h"
#include "core/DNA.h"
#include "core/Gene.h"
#include "core/Ship.h"
#include "world/Entity.h"
#include "world/Messenger.h"

#include <gtest/gtest.h>

using namespace MsGUI;

namespace {

// Checks what the gene dispatches leave behind, by two routes. Production and the quick sale are
// read as events, so those tests register a listener first, dispatch, tick, and then read the
// event's words. A sale from a ship and the transfers are read as recorded orders straight after
// the dispatch, without a tick. Refused calls must leave no trace in either place, and a refused
// transfer may also announce a reason.
class GeneDispatchTest : public InterfaceTest {
protected:
    std::vector<int32_t> eventWords(int id) { return InterfaceTest::eventWords(id, 2); }
};

// The blood is set high so that the laboratory alone decides the first two checks. A laboratory
// counts once a ship of that category is in the party's own list.
TEST_F(GeneDispatchTest, ProductionNeedsALaboratoryAndTheBlood) {
    fw->messenger->registerListener(58);
    Gene gene;
    gene.id = 77;
    Player& me = state->players[0];
    me.bloodAmount = 1e9f;
    orders->DispatchProduceGene(&gene);
    tick();
    EXPECT_TRUE(eventWords(58).empty()) << "no laboratory";

    Entity* lab = unit(0, {});
    tick();
    shipOf(lab)->category = Ship::LABORATORY;
    me.shipsList.add(lab->getHandle());
    orders->DispatchProduceGene(&gene);
    // A null gene adds nothing: the check below still finds the words of one event.
    orders->DispatchProduceGene(nullptr);
    tick();
    EXPECT_EQ(eventWords(58), (std::vector<int32_t>{0, 77}));

    // The laboratory is still listed, so the refusal can come from the blood alone.
    me.bloodAmount = -1.0f;
    orders->DispatchProduceGene(&gene);
    tick();
    EXPECT_TRUE(eventWords(58).empty()) << "not enough blood";
    fw->messenger->unregisterListener(58);
}

// The interface used to stamp the gene itself, from a frame.
TEST_F(GeneDispatchTest, AQuickSaleIsAnEventAndLeavesTheGeneAlone) {
    fw->messenger->registerListener(59);
    Gene gene;
    gene.id = 12;
    // Copied before the dispatch, so that a stamp written during the call or the tick would show
    // as a difference.
    const Gene before = gene;
    orders->DispatchSellGene(&gene);
    tick();
    EXPECT_EQ(eventWords(59), (std::vector<int32_t>{0, 12}));
    EXPECT_EQ(gene.orderTick, before.orderTick);
    EXPECT_EQ(gene.creationTick, before.creationTick);
    fw->messenger->unregisterListener(59);
}

TEST_F(GeneDispatchTest, AShipsGeneGoesToTheSellBasketByAnOrderOfKindThree) {
    Entity* s = unit(0, {});
    tick();
    Gene gene;
    gene.id = 5;
    // Stacking is switched on to show that it does not change the order's kind.
    orders->SetStackOrder(1);
    orders->DispatchSellGene(s->getHandle(), &gene);
    // This handle names no ship; like the null gene below, it must add no record.
    orders->DispatchSellGene(Handle(-1, 99999), &gene);
    orders->DispatchSellGene(s->getHandle(), nullptr);
    const auto recs = records();
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_EQ(recs[0]->type, 3);
    EXPECT_EQ(recs[0]->count, 5);
    // The third word is the gene's id. A transfer to the pool sends the same 40, but has 1 where
    // the sale has 2.
    const int32_t expected[] = {-1, 40, 5, 2, 0};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(recs[0]->parameters[i].getInt(), expected[i]);
}

TEST_F(GeneDispatchTest, TransfersBetweenShipsAndThePool) {
    useTexts({{GM_CANNOT_MUTATE_NOT_ALIVE, "cannot_follow_order/cannot_mutate_not_alive", ""},
              {GM_CANNOT_MUTATE_NOT_ORGANIC, "cannot_follow_order/cannot_mutate_not_organic", ""},
              {GM_CANNOT_PRODUCE_GENE_LACK_SLOT, "cannot_follow_order/cannot_produce_gene_lack_slot", ""},
              {GM_CANNOT_PRODUCE_GENE_LACK_LAB, "cannot_follow_order/cannot_produce_gene_lack_lab", ""},
              {GM_CANNOT_MUTATE_MORPH_DISABLED, "cannot_follow_order/cannot_mutate_morph_disabled", ""}});
    state->activePlayer = 0;
    Entity* a = unit(0, {});
    Entity* b = unit(0, {});
    tick();
    // Reads away what the set-up announced, so that the first case sees its own message.
    announced();
    // A handle that names no ship stands for the pool. The number does not matter: 88888 below
    // counts as the pool too.
    const Handle pool = Handle(-1, 99999);
    const Handle ha = a->getHandle();
    const Handle hb = b->getHandle();
    // What is wrong with the giver (a) or the taker (b).
    enum Flaw { NONE, GIVER_DEAD, TAKER_DEAD, TAKER_METAL, TAKER_FULL, GIVER_LOCKED, TAKER_LOCKED };
    struct Case {
        const char* name;
        Handle from, to;
        int gene;
        Flaw flaw;
        std::vector<int32_t> words; // empty: no order
        const char* message;        // "" none
    };
    // The second word tells the route: 39 ship to ship, 40 ship to pool, 42 pool to ship. Only 39
    // names the taker, by index and id. The gene -2 is a blueprint.
    const std::vector<Case> cases = {
        {"ship to ship", ha, hb, 7, NONE, {-1, 39, 7, hb.getIndex(), hb.getId(), 0}, ""},
        {"to the same ship", ha, ha, 7, NONE, {}, ""},
        {"pool to pool", pool, Handle(-1, 88888), 7, NONE, {}, ""},
        {"a blueprint between ships", ha, hb, -2, NONE, {}, ""},
        {"from a dead ship", ha, hb, 7, GIVER_DEAD, {}, "cannot_mutate_not_alive"},
        {"to a dead ship", ha, hb, 7, TAKER_DEAD, {}, "cannot_mutate_not_alive"},
        {"to a metal ship", ha, hb, 7, TAKER_METAL, {}, "cannot_mutate_not_organic"},
        {"to full genes", ha, hb, 7, TAKER_FULL, {}, "cannot_produce_gene_lack_slot"},
        {"morphing off", ha, hb, 7, GIVER_LOCKED, {}, "cannot_mutate_morph_disabled"},
        {"to the pool", ha, pool, 7, NONE, {-1, 40, 7, 1, 0}, ""},
        {"a blueprint to the pool", ha, pool, -2, NONE, {}, ""},
        {"from the pool", pool, hb, 7, NONE, {-1, 42, 7, 1, 0}, ""},
        {"a blueprint without a laboratory", pool, hb, -2, NONE, {}, "cannot_produce_gene_lack_lab"},
        {"from the pool to a dead ship", pool, hb, 7, TAKER_DEAD, {}, "cannot_mutate_not_alive"},
        {"from the pool, morphing off", pool, hb, 7, TAKER_LOCKED, {}, "cannot_mutate_morph_disabled"},
    };
    orders->SetStackOrder(1);
    for (const Case& c : cases) {
        Ship* x = shipOf(a);
        Ship* y = shipOf(b);
        // Each case starts with fresh genes, so that the full set of one case does not carry over
        // into the next.
        for (Ship* s : {x, y}) {
            delete s->genes;
            s->genes = new DNA(-1);
        }
        // Every flag is assigned in each case, which also undoes the flaw of the case before.
        x->isDead = c.flaw == GIVER_DEAD;
        y->isDead = c.flaw == TAKER_DEAD;
        y->isOrganic = c.flaw != TAKER_METAL;
        x->morphEnabled = c.flaw != GIVER_LOCKED;
        y->morphEnabled = c.flaw != TAKER_LOCKED;
        if (c.flaw == TAKER_FULL) {
            delete y->genes;
            // Made with 0, the genes have no room for even one more; the -1 above leaves room.
            y->genes = new DNA(0);
        }
        fw->orderReplay->clear();
        orders->DispatchTransferGene(c.from, c.to, c.gene);
        const auto recs = records();
        if (c.words.empty()) {
            EXPECT_TRUE(recs.empty()) << c.name;
        } else {
            ASSERT_EQ(recs.size(), 1u) << c.name;
            EXPECT_EQ(recs[0]->type, 3) << c.name << ": gene orders never queue";
            // The giver receives the order, except from the pool, where there is no giving ship
            // and the taker receives it.
            EXPECT_EQ(recs[0]->receiver.getId(), (c.words[1] == 42 ? hb : ha).getId()) << c.name;
            std::vector<int32_t> words;
            for (int i = 0; i < recs[0]->count; ++i)
                words.push_back(recs[0]->parameters[i].getInt());
            EXPECT_EQ(words, c.words) << c.name;
        }
        EXPECT_EQ(announced(), c.message) << c.name;
    }
    // A laboratory lets a blueprint come from the pool.
    shipOf(b)->morphEnabled = true;
    // The last case left b unable to morph, hence the line above. With a laboratory listed, the
    // blueprint refused in the table now passes.
    Entity* lab = unit(0, {});
    tick();
    shipOf(lab)->category = Ship::LABORATORY;
    state->players[0].shipsList.add(lab->getHandle());
    fw->orderReplay->clear();
    orders->DispatchTransferGene(pool, hb, -2);
    ASSERT_EQ(records().size(), 1u);
    EXPECT_EQ(records()[0]->parameters[2].getInt(), -2);
}

} // namespace
