// The gene dispatches: player commands as networked events, the sale of a
// ship's gene as an order.
#include "InterfaceFixture.h"

#include "session/GlobalMessages.h"
#include "session/Player.h"
#include "ships/Gene.h"
#include "ships/Ship.h"
#include "world/Entity.h"
#include "world/Messenger.h"

#include <gtest/gtest.h>

using namespace MsGUI;

namespace {

class GeneDispatchTest : public InterfaceTest {
protected:
    // The words of that event due now, or empty.
    std::vector<int32_t> eventWords(int id) {
        std::vector<int32_t> out;
        if (fw->messenger->pollEvent(id) > 0) {
            const Message* m = fw->messenger->getEventCollection()[0];
            out = {m->parameters[0].getInt(), m->parameters[1].getInt()};
        }
        fw->messenger->clearResultEvents();
        return out;
    }
};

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
    orders->DispatchProduceGene(nullptr);
    tick();
    EXPECT_EQ(eventWords(58), (std::vector<int32_t>{0, 77}));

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
    orders->SetStackOrder(1);
    orders->DispatchSellGene(s->getHandle(), &gene);
    orders->DispatchSellGene(Handle(-1, 99999), &gene);
    orders->DispatchSellGene(s->getHandle(), nullptr);
    const auto recs = records();
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_EQ(recs[0]->type, 3);
    EXPECT_EQ(recs[0]->count, 5);
    const int32_t expected[] = {-1, 40, 5, 2, 0};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(recs[0]->parameters[i].getInt(), expected[i]);
}

} // namespace

namespace {

TEST_F(GeneDispatchTest, DismissingAnAllyTellsItsComputerPlayerAndTheTriggers) {
    fw->messenger->registerListener(26);
    Entity* controller = unit(1, {});
    tick();
    state->players[1].controller = controller->getHandle();
    orders->DispatchOrderDISMISS(1);
    const auto recs = records();
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_EQ(recs[0]->receiver.getId(), controller->getHandle().getId());
    EXPECT_EQ(recs[0]->type, 49);
    EXPECT_EQ(recs[0]->count, 5);
    EXPECT_EQ(recs[0]->parameters[1].getInt(), 0) << "the local player";
    tick();
    EXPECT_EQ(eventWords(26), (std::vector<int32_t>{0, 1}));
    orders->DispatchOrderDISMISS(-3);
    orders->DispatchOrderDISMISS(100000);
    EXPECT_EQ(records().size(), 1u) << "no such party";
    fw->messenger->unregisterListener(26);
}

} // namespace
