// The words of every unit order, their receivers, kinds and delays, and the
// order state of the buttons.
#include "InterfaceFixture.h"
#include "foundation/FloatBits.h"
#include "interface/MCursor3d.h"

#include "net/ClientSession.h"
#include "net/Session.h"
#include "core/Gene.h"
#include "core/Ship.h"
#include "world/Entity.h"
#include "world/Messenger.h"
#include "world/WorldHooks.h"
#include "graphics/physics/SimClock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

using namespace MsGUI;

namespace {

// Issues orders through the dispatcher and reads back what leaves it: replay records in single
// play, or calls of the world hooks when a session is set. The fixture keeps two ships of player 0
// as the selection and one ship of player 1 as the target; which buttons a ship has decides which
// orders it accepts. A record's words start with the waiter, here -1, then the order's code, its
// arguments and a closing word. Tests that dispatch more than once clear the replay in between or
// count the records of all dispatches together.
class DispatcherTest : public InterfaceTest {
protected:
    void SetUp() override {
        InterfaceTest::SetUp();
        // The names become the ship's buttons in this order, so heal is button 2 of the first
        // panel; a test below disables it by that index. The second ship can move and nothing
        // else.
        a = unit(0, {"move", "store", "heal"}, 0.0f, 0.0f);
        b = unit(0, {"move"}, 50.0f, 0.0f);
        enemy = unit(1, {}, 0.0f, 100.0f);
        tick();
        selection = groupOf({a, b});
        target = groupOf({enemy});
    }
    // Reads the words as integers whatever they hold, so a coordinate comes out as its bit pattern
    // and needs f() to become a float again.
    std::vector<int32_t> wordsOf(const OrderReplay::Data* d) const {
        std::vector<int32_t> out;
        for (int i = 0; i < d->count; ++i)
            out.push_back(d->parameters[i].getInt());
        return out;
    }
    Entity* a = nullptr;
    Entity* b = nullptr;
    Entity* enemy = nullptr;
    Group selection;
    Group target;
};

// Reinterprets the bits of a word and does not convert its value, as the coordinates of a move
// travel inside integer words.
float f(int32_t bits) {
    return FloatBits::toFloat(bits);
}

TEST_F(DispatcherTest, EveryDispatchOfTheTableMakesItsWords) {
    // A target takes two words, the handle's index first and its id second.
    const Handle t = enemy->getHandle();
    struct Case {
        const char* name;
        std::function<void(MGameOrderDispatcher*, Group*, Group*)> dispatch;
        // 2 means that both ships get the order, 1 that it goes to the first member of the
        // selection alone.
        int receivers;
        std::vector<int32_t> head; // the words after the waiter
        // Counts the waiter too, so it is one more than the size of head: stop has the head {1, 0}
        // and a count of 3.
        int count;
    };
    const std::vector<Case> cases = {
        {"stop", [](auto* d, Group* g, Group*) { d->DispatchOrderSTOP(g); }, 2, {1, 0}, 3},
        {"hold fire", [](auto* d, Group* g, Group*) { d->DispatchOrderHOLD_FIRE(g, 1); }, 2, {23, 1, 0}, 4},
        {"hold position", [](auto* d, Group* g, Group*) { d->DispatchOrderHOLD_POSITION(g); }, 2, {22, 0}, 3},
        {"abort production",
         [](auto* d, Group* g, Group*) { d->DispatchOrderABORT_PRODUCTION(g); },
         2,
         {27, 0},
         3},
        {"upgrade", [](auto* d, Group* g, Group*) { d->DispatchOrderUPGRADE(g, 4, 1); }, 1, {29, 4, 1, 0}, 5},
        {"ability",
         [](auto* d, Group* g, Group*) { d->DispatchOrderBUILT_IN_ABILITY_NO_TARGET(g, 2); },
         1,
         {37, 2, 0},
         4},
        {"special",
         [](auto* d, Group* g, Group*) { d->DispatchOrderFIRE_SPECIAL_NO_TARGET(g, 3); },
         1,
         {17, 3, 0},
         4},
        {"guard",
         [](auto* d, Group* g, Group* x) { d->DispatchOrderGUARD(g, x); },
         2,
         {12, t.getIndex(), t.getId(), 0},
         5},
        {"follow",
         [](auto* d, Group* g, Group* x) { d->DispatchOrderFOLLOW(g, x); },
         2,
         {10, t.getIndex(), t.getId(), 0, 0},
         6},
        {"move to entity",
         [](auto* d, Group* g, Group* x) { d->DispatchOrderMOVE_TO_ENTITY(g, x); },
         2,
         {3, t.getIndex(), t.getId(), 0},
         5},
        {"attack",
         [](auto* d, Group* g, Group* x) { d->DispatchOrderATTACK(g, x); },
         2,
         {0, t.getIndex(), t.getId(), 0},
         5},
        {"harvest",
         [](auto* d, Group* g, Group* x) { d->DispatchOrderHARVEST(g, x); },
         2,
         {19, t.getIndex(), t.getId(), 0},
         5},
        {"invade",
         [](auto* d, Group* g, Group* x) { d->DispatchOrderINVADE(g, x); },
         1,
         {26, t.getIndex(), t.getId(), 0},
         5},
        {"ability at",
         [](auto* d, Group* g, Group* x) { d->DispatchOrderBUILT_IN_ABILITY(g, x, 5); },
         1,
         {36, 5, t.getIndex(), t.getId(), 0},
         6},
        {"special at",
         [](auto* d, Group* g, Group* x) { d->DispatchOrderFIRE_SPECIAL_AT_ENTITY(g, x, 6); },
         1,
         {15, 6, t.getIndex(), t.getId(), 0},
         6},
    };
    // Runs the whole table twice, because the stack setting must change the record's type from 3
    // to 4 and leave the words as they are.
    for (int stack : {0, 1})
        for (const Case& c : cases) {
            // Without this the records of the previous case would be counted again.
            fw->orderReplay->clear();
            orders->SetStackOrder(stack);
            c.dispatch(orders, &selection, &target);
            const auto recs = records();
            ASSERT_EQ(int(recs.size()), c.receivers) << c.name;
            for (int i = 0; i < c.receivers; ++i) {
                // Record i belongs to member i of the selection, so the order of the receivers is
                // checked along with their number.
                const OrderReplay::Data* d = recs[std::size_t(i)];
                EXPECT_EQ(d->receiver.getId(), selection.getMember(i).getId()) << c.name;
                EXPECT_EQ(d->sender.getId(), -1) << c.name;
                EXPECT_EQ(d->type, stack ? 4 : 3) << c.name;
                EXPECT_EQ(d->count, c.count) << c.name;
                std::vector<int32_t> expected{-1};
                expected.insert(expected.end(), c.head.begin(), c.head.end());
                EXPECT_EQ(wordsOf(d), expected) << c.name;
            }
        }
}

TEST_F(DispatcherTest, NamesTakeSixtyFourWordsAndLongerOnesAreRefused) {
    orders->DispatchOrderCREATE_UNIT(&selection, "dart");
    orders->DispatchOrderCREATE_UNIT_FROM_TARGET(&selection, &target, "dart");
    // 64 words of four bytes hold 256 characters including the terminator: 256 letters need one
    // byte more and are refused, while 255 fill the space exactly.
    orders->DispatchOrderCREATE_UNIT(&selection, std::string(256, 'x').c_str());
    orders->DispatchOrderCREATE_UNIT(&selection, std::string(255, 'x').c_str());
    const auto recs = records();
    ASSERT_EQ(recs.size(), 3u) << "a 256-character name has no room for its terminator";
    // Word 0 is the waiter, 1 the code, 2 to 65 the name and 66 the closing word, which makes 67.
    EXPECT_EQ(recs[0]->count, 67);
    EXPECT_EQ(recs[0]->parameters[1].getInt(), 24);
    EXPECT_STREQ(reinterpret_cast<const char*>(&recs[0]->parameters[2]), "dart");
    // The last word of the name. It must be zero after a short name, so that no stale bytes enter
    // the record.
    EXPECT_EQ(recs[0]->parameters[65].getInt(), 0);
    // The target's index and id and one more word follow the name at 66 to 68, and the closing
    // word at 69 makes 70.
    EXPECT_EQ(recs[1]->count, 70);
    EXPECT_EQ(recs[1]->parameters[66].getInt(), enemy->getHandle().getIndex());
    EXPECT_EQ(recs[1]->parameters[67].getInt(), enemy->getHandle().getId());
    EXPECT_EQ(recs[1]->parameters[68].getInt(), 0) << "uinfo id";
    EXPECT_EQ(recs[2]->count, 67);
}

TEST_F(DispatcherTest, StoreAndHealGoToEachAcceptingShip) {
    orders->DispatchOrderSTORE(&selection);
    orders->DispatchOrderHEAL(&selection, 1);
    const auto recs = records();
    ASSERT_EQ(recs.size(), 2u) << "only the first ship has Store and Heal";
    EXPECT_EQ(recs[0]->receiver.getId(), a->getHandle().getId());
    EXPECT_EQ(wordsOf(recs[0]), (std::vector<int32_t>{-1, 20, 0}));
    EXPECT_EQ(wordsOf(recs[1]), (std::vector<int32_t>{-1, 21, 1, 0}));
    // Button 2 is heal, the third name given to this ship in SetUp. The ship itself stays in the
    // group, so the button's state alone turns the order away.
    shipOf(a)->orderPanels[0].buttons[2].enabled = false;
    fw->orderReplay->clear();
    orders->DispatchOrderHEAL(&selection, 1);
    EXPECT_TRUE(records().empty()) << "a disabled button accepts nothing";
}

TEST_F(DispatcherTest, HealPlaysTheHealingResponseOfTheFirstAcceptingShipOnce) {
    const int first = sound->getPrototype("unit_responses/first_healing", 8);
    const int second = sound->getPrototype("unit_responses/second_healing", 8);
    shipOf(a)->responseSounds[MGameOrderDispatcher::RESPONSE_HEALING] = first;
    shipOf(b)->responseSounds[MGameOrderDispatcher::RESPONSE_HEALING] = second;
    // The ship without a heal button comes first, so taking the response from the first member
    // would play the wrong sound.
    Group reversed = groupOf({b, a});
    orders->DispatchOrderHEAL(&reversed, 0);
    EXPECT_EQ(sound->playing(first), 0) << "switching off plays nothing";
    orders->DispatchOrderHEAL(&reversed, 1);
    EXPECT_EQ(sound->playing(first), 1) << "b has no heal button";
    EXPECT_EQ(sound->playing(second), 0);
}

TEST_F(DispatcherTest, AMoveSendsEachAcceptingShipItsOwnPoint) {
    Entity* c = unit(0, {"move"}, -50.0f, 0.0f);
    // Has a button, but not the one for moving, so it shows that the order's own button is looked
    // for.
    Entity* idle = unit(0, {"store"}, 20.0f, 0.0f);
    Entity* rock = spawn("solid", 0, nullptr);
    tick();
    Group group = groupOf({a, b, c, idle, rock});
    // A new cursor starts confirming: run its countdown out first.
    for (int i = 0; i < 10; ++i)
        gui->GetMoveCursor()->advance();
    EXPECT_EQ(gui->GetMoveConfirmCountdown(), 0);
    orders->DispatchOrderMOVE(&group, MMath::MVector3(0.0f, 0.0f, 500.0f));
    EXPECT_EQ(gui->GetMoveConfirmCountdown(), 6) << "the cursor confirms the move";
    const auto recs = records();
    ASSERT_EQ(recs.size(), 3u) << "the ship without a move button and the solid are skipped";
    std::vector<float> xs;
    for (const OrderReplay::Data* d : recs) {
        EXPECT_NE(d->receiver.getId(), idle->getHandle().getId());
        // Waiter, code 5, then x, y and z in words 2 to 4, and a closing word.
        EXPECT_EQ(d->count, 6);
        EXPECT_EQ(d->parameters[1].getInt(), 5);
        // The ships get places around the clicked point, so z may differ from 500 by up to 60,
        // while y must stay exactly on the plane.
        EXPECT_NEAR(f(d->parameters[4].getInt()), 500.0f, 60.0f);
        EXPECT_EQ(f(d->parameters[3].getInt()), 0.0f);
        EXPECT_EQ(d->parameters[5].getInt(), 0);
        xs.push_back(f(d->parameters[2].getInt()));
    }
    // Compared in pairs, since no two ships may be sent to the same x.
    EXPECT_NE(xs[0], xs[1]);
    EXPECT_NE(xs[1], xs[2]);
    EXPECT_NE(xs[0], xs[2]);
}

TEST_F(DispatcherTest, TheDelayIsOneInSinglePlay) {
    // Read before the dispatch, as the record must carry the tick at which the order was given and
    // not the tick of its delivery.
    const int now = SimClock::tickCount();
    orders->DispatchOrderSTOP(&selection);
    ASSERT_FALSE(records().empty());
    // Recorded at the current tick; delivered one later.
    EXPECT_EQ(records()[0]->tickNo, now);
    EXPECT_EQ(MGameOrderDispatcher::orderDelay(), 1);
}

// What the session is handed in a network game.
struct Sent {
    // One order as the hook received it. The words are left out; the test needs no more than their
    // count.
    int type;
    int tickNo;
    int count;
};
// The hook lambdas capture nothing, so they reach the list through this function. It lasts for the
// whole program and has to be cleared before use.
std::vector<Sent>& sentOrders() {
    static std::vector<Sent> sent;
    return sent;
}
std::vector<int>& sentEvents() {
    static std::vector<int> sent;
    return sent;
}

// In a network game every order and the player's events go through the
// session, the orders stamped the session's delay ahead.
TEST_F(DispatcherTest, InANetworkGameOrdersAndEventsGoThroughTheSession) {
    // The hooks are global. A copy is kept and put back at the end, or later tests would go on
    // sending into these lists.
    const WorldHooks kept = worldHooks();
    worldHooks().sendOrder = [](const Handle&, const Handle&, int type, int tickNo, void*, int count) {
        sentOrders().push_back({type, tickNo, count});
        return true;
    };
    worldHooks().sendEvent = [](int id, const void*, unsigned, int) {
        sentEvents().push_back(id);
        return true;
    };
    sentOrders().clear();
    sentEvents().clear();
    ClientSession session(0, 0, 0, false, nullptr, nullptr, nullptr);
    // From here on the dispatcher takes the network path. The pointer is cleared again before the
    // local session goes out of scope.
    fw->session = &session;
    for (int id : {16, 25, 26})
        fw->messenger->registerListener(id);
    Entity* controller = unit(1, {});
    Entity* lab = unit(0, {});
    tick();
    // Player 0 gets a laboratory and plenty of blood before the gene calls below.
    shipOf(lab)->category = Ship::LABORATORY;
    state->players[0].shipsList.add(lab->getHandle());
    state->players[0].bloodAmount = 1e9f;
    state->players[1].controller = controller->getHandle();
    orders->SetAssistantID(1);

    const int now = SimClock::tickCount();
    EXPECT_EQ(MGameOrderDispatcher::orderDelay(), Session::TickDelay);
    orders->SetStackOrder(1);
    orders->DispatchOrderSTOP(&selection);
    Gene gene;
    gene.id = 4;
    orders->DispatchSellGene(a->getHandle(), &gene);
    // The stop gives one order for each of the two ships, at 0 and 1, and the gene sold from a
    // ship gives the third, at 2.
    ASSERT_EQ(sentOrders().size(), 3u);
    for (const Sent& o : sentOrders())
        EXPECT_EQ(o.tickNo, now + Session::TickDelay);
    EXPECT_EQ(sentOrders()[0].type, 4);
    EXPECT_EQ(sentOrders()[0].count, 3);
    EXPECT_EQ(sentOrders()[2].type, 3) << "a gene order never queues";
    EXPECT_TRUE(records().empty()) << "nothing is recorded for a replay";

    Group own = groupOf({a});
    gui->SetPlayerSelection(own, 0);
    orders->DispatchOrderASSIST(&target);
    orders->DispatchOrderDISMISS(1);
    // Called without a ship's handle, these overloads add to the events, whereas the overload with
    // a handle above added an order.
    orders->DispatchSellGene(&gene);
    orders->DispatchProduceGene(&gene);
    // The ids are compared in the order they were sent, so a missing, repeated or additional event
    // fails as well.
    EXPECT_EQ(sentEvents(), (std::vector<int>{16, 25, 26, 59, 58}));

    for (int id : {16, 25, 26})
        fw->messenger->unregisterListener(id);
    fw->session = nullptr;
    worldHooks() = kept;
}

TEST_F(DispatcherTest, OrderStatesWithAndWithoutASelection) {
    // These states need selected ships; asked for without any, the dispatcher falls back to state
    // 0.
    for (int st : {1, 2, 3, 4, 5, 8}) {
        orders->SetOrderState(st, ATTACK_ORDER_BUTTON);
        EXPECT_EQ(orders->GetOrderState(), 0) << "no selection, state " << st;
    }
    for (int st : {6, 7}) {
        orders->SetOrderState(st, ATTACK_ORDER_BUTTON);
        EXPECT_EQ(orders->GetOrderState(), st) << "kept without a selection";
    }
    Group own = groupOf({a});
    gui->SetPlayerSelection(own, 0);
    // With a ship selected, all eight states are taken as asked, including those refused above.
    for (int st : {1, 2, 3, 4, 5, 6, 7, 8}) {
        orders->SetOrderState(st, ATTACK_ORDER_BUTTON);
        EXPECT_EQ(orders->GetOrderState(), st);
    }
    orders->SetOrderState(0, 0);
    EXPECT_EQ(orders->GetOrderState(), 0);
}

TEST_F(DispatcherTest, ImmediateButtonsIssueTheirOrderToGroupZero) {
    Group own = groupOf({a});
    gui->SetPlayerSelection(own, 0);
    struct Case {
        int button;
        // A single ship is selected, so a button gives at most one record. For an upgrade the
        // words after code 29 are its kind and the abort flag: aborting the laboratory is 29, 2,
        // 1.
        std::vector<int32_t> words; // empty: no order
    };
    const std::vector<Case> cases = {
        {STORE_ORDER_BUTTON, {-1, 20, 0}},
        {HEAL_ORDER_BUTTON, {-1, 21, 0, 0}},
        {TECHNO_HEAL_ORDER_BUTTON, {-1, 21, 0, 0}},
        {STOP_ORDER_BUTTON, {-1, 1, 0}},
        {HOLD_FIRE_ORDER_BUTTON, {-1, 23, 0, 0}},
        {HOLD_POSITION_ORDER_BUTTON, {-1, 22, 0}},
        {ABORT_CREATION_ORDER_BUTTON, {-1, 27, 0}},
        {UPGRADE_PRODUCE_MOTHERSHIP_ORDER_BUTTON, {-1, 29, 4, 0, 0}},
        {ABORT_UPGRADE_PRODUCE_MOTHER_SHIP_ORDER_BUTTON, {-1, 29, 4, 1, 0}},
        {UPGRADE_PRODUCE_LAB_ORDER_BUTTON, {-1, 29, 2, 0, 0}},
        {ABORT_UPGRADE_PRODUCE_LAB_ORDER_BUTTON, {-1, 29, 2, 1, 0}},
        {UPGRADE_STORE_BLOOD_ORDER_BUTTON, {-1, 29, 1, 0, 0}},
        {ABORT_STORE_BLOOD_ORDER_BUTTON, {-1, 29, 1, 1, 0}},
        {ATTACK_ORDER_BUTTON, {}},
        {PRODUCE_ORDER_BUTTON, {}},
    };
    for (const Case& c : cases) {
        fw->orderReplay->clear();
        // Starts from a state other than 0, so that the check after the button proves the state
        // was reset and not merely untouched.
        orders->SetOrderState(2, ATTACK_ORDER_BUTTON);
        orders->SetOrderState(-1, c.button);
        EXPECT_EQ(orders->GetOrderState(), 0) << c.button;
        const auto recs = records();
        if (c.words.empty()) {
            EXPECT_TRUE(recs.empty()) << c.button;
            continue;
        }
        ASSERT_EQ(recs.size(), 1u) << c.button;
        EXPECT_EQ(wordsOf(recs[0]), c.words) << c.button;
    }
    // Filled in by the call. The produce button sends no order, so the open menu and its producer
    // are the visible effect.
    Handle producer;
    EXPECT_EQ(gui->GetProduceMenu(producer), 1) << "the produce button opens the menu";
    EXPECT_EQ(producer.getId(), a->getHandle().getId());
}

TEST_F(DispatcherTest, OutOfPlayNothingLeaves) {
    // The stop is otherwise the same as in the tests above; the game's state alone holds it back.
    flow->gameState = GameFlow::LOADING;
    orders->DispatchOrderSTOP(&selection);
    EXPECT_TRUE(records().empty());
}

TEST_F(DispatcherTest, TheButtonsAcceptedOrders) {
    // 5 is the code of a move and 20 that of storing. A handle that finds no ship is answered with
    // 0, like a missing button.
    EXPECT_EQ(orders->AcceptsOrder(5, a->getHandle()), 1);
    EXPECT_EQ(orders->AcceptsOrder(20, b->getHandle()), 0);
    EXPECT_EQ(orders->AcceptsOrder(5, Handle(-1, 99999)), 0);
    EXPECT_EQ(orders->AcceptsOrderButton(STORE_ORDER_BUTTON, a->getHandle()), 1);
    EXPECT_EQ(orders->AcceptsOrderButton(STORE_ORDER_BUTTON, b->getHandle()), 0);
    EXPECT_EQ(orders->AcceptsOrderButton(MOVE_ORDER_BUTTON, b->getHandle()), 1);
}

TEST_F(DispatcherTest, TheSelectionDisplayOrder) {
    Entity* fighter = unit(0, {});
    Entity* station = unit(0, {});
    Entity* lab = unit(0, {});
    Entity* mother = unit(0, {});
    tick();
    shipOf(station)->category = Ship::STATION;
    shipOf(lab)->category = Ship::LABORATORY;
    shipOf(mother)->category = Ship::MOTHERSHIP;
    Group g = groupOf({fighter, station, lab, mother});
    // The sort hands over raw pointers to handles, hence the casts. From fighter, station,
    // laboratory, mothership it must make station, mothership, laboratory, fighter.
    g.sort([](const void* x, const void* y) {
        return CompareSelectionOrder(*static_cast<const Handle*>(x), *static_cast<const Handle*>(y));
    });
    ASSERT_EQ(g.getSize(), 4);
    EXPECT_EQ(g.getMember(0).getId(), station->getHandle().getId());
    EXPECT_EQ(g.getMember(1).getId(), mother->getHandle().getId());
    EXPECT_EQ(g.getMember(2).getId(), lab->getHandle().getId());
    EXPECT_EQ(g.getMember(3).getId(), fighter->getHandle().getId());
    // With a handle that finds no ship the two compare as equal.
    EXPECT_EQ(CompareSelectionOrder(a->getHandle(), Handle(-1, 99999)), 0);
}

TEST_F(DispatcherTest, ADisabledShipGivesNoResponse) {
    const int attack = sound->getPrototype("unit_responses/a_attack", 8);
    shipOf(a)->responseSounds[MGameOrderDispatcher::RESPONSE_ATTACK] = attack;
    shipOf(a)->disabled = true;
    orders->DispatchOrderATTACK(&selection, &target);
    EXPECT_EQ(sound->playing(attack), 0);
    // Counted before the second attack, so these are the two records of the first one, the
    // disabled ship's among them.
    EXPECT_EQ(records().size(), 2u) << "the order still goes";
    shipOf(a)->disabled = false;
    orders->DispatchOrderATTACK(&selection, &target);
    EXPECT_EQ(sound->playing(attack), 1);
}

} // namespace
