// The unit orders: one local order message per existing recipient, then the
// wait for every recipient's OrderDone of this action.
#include "ScriptLibFixture.h"

#include "framework/Framework.h"
#include "script/Action.h"
#include "script/Sequence.h"
#include "script/Type.h"
#include "script/VCollection.h"
#include "script/Variable.h"
#include "script/VariableList.h"
#include "script/builtins/BuiltinSteps.h"
#include "core/Order.h"
#include "core/OrderValue.h"
#include "world/Entity.h"
#include "world/Message.h"
#include "world/Messenger.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Gives unit orders from loaded sequences and follows them both ways, out as messages to the
// recipients and back as reports. An order action sends its messages, then stays active, listening
// for events of type 7 and counting down in its first local. The tests stand in for the units by
// injecting such reports with report(), and update() lets the action take them in. At zero the
// action ends, its listener goes and the follow-up action starts.
enum { G_SHIPS = 1, G_TARGET = 2 };

class UnitOrderTest : public ScriptLibTest {
protected:
    void SetUp() override {
        ScriptLibTest::SetUp();
        Order::initTemplateOrders();
        addGlobal(G_SHIPS, "ships", Type::ENTITY, 1);
        addGlobal(G_TARGET, "target", Type::ENTITY);
        owner = spawn();
        for (Entity*& e : ships)
            e = spawn();
        target = spawn();
        setGlobal(G_TARGET, target->getHandle());
        VCollection* list = collection();
        for (Entity* e : ships)
            steps::addCopy(list, &e->getHandle());
        // one recipient that no longer exists
        const Handle gone(-1, 987654);
        // The handle is a local that ends with SetUp, so the collection has to keep a copy. It
        // shows that missing recipients are neither ordered nor waited for.
        steps::addCopy(list, &gone);
    }
    void TearDown() override {
        Order::shutdown();
        ScriptLibTest::TearDown();
    }
    VCollection* collection() {
        return static_cast<VCollection*>(Sequence::globals()->getVariable(G_SHIPS)->getValue());
    }
    // The order messages an entity holds, oldest first.
    std::vector<const Message*> orders(Entity* e) {
        std::vector<const Message*> out;
        for (const Message* m = e->getMessages(); m; m = m->next)
            if (m->type == 3)
                out.insert(out.begin(), m);
        return out;
    }
    // Builds the report of a unit: status, action id, then slot and id of the executor and of the
    // commander. The words go into a zeroed block of NUM_PARAMETERS, so the words after the
    // seventh are 0.
    void report(Entity* executor, int actionId, int status, const Handle& commander) {
        const int32_t w[7] = {1,
                              status,
                              actionId,
                              executor->getHandle().getIndex(),
                              executor->getHandle().getId(),
                              commander.getIndex(),
                              commander.getId()};
        int32_t block[Message::NUM_PARAMETERS] = {};
        std::memcpy(block, w, sizeof w);
        Framework::framework->messenger->injectEvent(7, block, Framework::framework->tickCount);
    }
    bool listening() const { return Framework::framework->messenger->hasListeners(7); }

    Entity* owner = nullptr;
    Entity* ships[2] = {};
    Entity* target = nullptr;
};

TEST_F(UnitOrderTest, EachExistingRecipientGetsOneLocalOrderMessage) {
    Sequence s(owner);
    ASSERT_TRUE(loadSequence(s, "attack.seq",
                             std::string(header()) +
                                 act(Act(0).then(1).next(2), call("Attack", g(G_TARGET) + g(G_SHIPS))) +
                                 act(Act(1), log("done")) + act(Act(2), log("beside"))));
    s.update();
    // next(2) started its action beside the order, but then(1) waits for the order's end, so
    // "done" is missing.
    EXPECT_EQ(logged, (std::vector<std::string>{"beside"}));
    for (Entity* e : ships) {
        std::vector<const Message*> got = orders(e);
        ASSERT_EQ(got.size(), 1u);
        const Message& m = *got[0];
        EXPECT_EQ(m.sender.getId(), owner->getHandle().getId());
        EXPECT_EQ(m.tickNo, Framework::framework->tickCount + 1);
        EXPECT_EQ(m.party, -1);
        EXPECT_EQ(m.parameters[0].getInt(), 0); // the action's id
        const OrderValue* v = reinterpret_cast<const OrderValue*>(&m.parameters[1]);
        EXPECT_EQ(v->templateOrder, 0);
        EXPECT_TRUE(v->hasValues);
        // The values begin with the target's handle, slot first, so words[1] is the id.
        int32_t words[2];
        std::memcpy(words, v->values, sizeof words);
        EXPECT_EQ(words[1], target->getHandle().getId());
    }
    EXPECT_TRUE(orders(target).empty());
    // The first local counts the reports still awaited: 2 and not 3, as the missing recipient is
    // left out.
    EXPECT_EQ(steps::get<int32_t>(s.findAction(0)->locals, 0), 2);
    EXPECT_TRUE(listening());
}

TEST_F(UnitOrderTest, TheWaitCountsThisActionsReportsOnlyAndEndsAtTheLast) {
    Sequence s(owner);
    ASSERT_TRUE(loadSequence(s, "stop.seq",
                             std::string(header()) + act(Act(0).then(1), call("Stop", g(G_SHIPS))) +
                                 act(Act(1), log("done")) + act(Act(2), log("other"))));
    s.update();
    Action* stop = s.findAction(0);
    ASSERT_TRUE(stop->active);
    const Handle commander = owner->getHandle();
    // another action of this script, another commander, a status that ends nothing
    report(ships[0], 2, 0, commander);
    report(ships[0], 0, 0, Handle(5, 4242));
    report(ships[0], 0, 5, commander);
    // the commander's slot is not compared
    report(ships[0], 0, 4, Handle(77, commander.getId()));
    s.update();
    EXPECT_TRUE(stop->active);
    // Of the four reports the last alone passed the tests on action, commander id and status,
    // which takes the count from 2 to 1.
    EXPECT_EQ(steps::get<int32_t>(stop->locals, 0), 1);
    EXPECT_TRUE(logged.empty());
    // the same recipient again counts again
    report(ships[0], 0, 1, commander);
    s.update();
    // Reports are counted, not matched to recipients: ships[1] has sent none, yet the wait is
    // over.
    EXPECT_FALSE(stop->active);
    EXPECT_EQ(logged, (std::vector<std::string>{"done"}));
    EXPECT_FALSE(listening());
}

TEST_F(UnitOrderTest, AStoppedOrderLeavesNoListenerAndAnEmptyCollectionEndsAtOnce) {
    Sequence s(owner);
    ASSERT_TRUE(loadSequence(s, "hold.seq",
                             std::string(header()) + act(Act(0).then(1), call("HoldPosition", g(G_SHIPS))) +
                                 act(Act(1), log("done"))));
    s.update();
    EXPECT_TRUE(listening());
    // Stopping the action drops its listener and does not start action 1, as a normal end would.
    s.shutDownAllActions();
    EXPECT_FALSE(listening());
    EXPECT_TRUE(logged.empty());

    collection()->clear();
    s.startAction(0);
    // With nobody to wait for, the action still stays active until the next update, which ends it
    // and runs action 1 in the same pass.
    EXPECT_TRUE(s.findAction(0)->active);
    s.update();
    EXPECT_FALSE(s.findAction(0)->active);
    EXPECT_EQ(logged, (std::vector<std::string>{"done"}));
    EXPECT_FALSE(listening());
}

TEST_F(UnitOrderTest, CreateUnitCarriesItsNameAndTheRecipientsFollowIt) {
    Sequence s(owner);
    ASSERT_TRUE(
        loadSequence(s, "create.seq",
                     std::string(header()) + act(Act(0), call("CreateUnit", c("\"hunter\"") + g(G_SHIPS)))));
    s.update();
    for (Entity* e : ships) {
        std::vector<const Message*> got = orders(e);
        ASSERT_EQ(got.size(), 1u);
        const OrderValue* v = reinterpret_cast<const OrderValue*>(&got[0]->parameters[1]);
        EXPECT_EQ(v->templateOrder, 24);
        // The text lies in the order's value words themselves, closed by a zero, so it can be read
        // in place. The quotes belong to the script constant and are not stored.
        EXPECT_STREQ(reinterpret_cast<const char*>(v->values), "hunter");
    }
}

} // namespace
