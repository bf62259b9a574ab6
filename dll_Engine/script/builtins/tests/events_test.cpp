/*
 * Checks script calls that post events to the framework's messenger and calls that wait for them.
 * Scripts are loaded into a Sequence and ticked by hand, while the test plays the other side: it
 * injects OrderDone events between ticks, registers as a listener and polls what was posted. A
 * wait holds a listener registration from its start until it finishes or is stopped, so the tests
 * watch hasListeners next to the log, whose entries read "text@tick". Registrations belong to the
 * shared messenger and have to be cleared between looped cases.
 */
#include "BuiltinFixture.h"

#include "script/Event.h"
#include "world/Message.h"
#include "world/Messenger.h"

#include <gtest/gtest.h>

namespace {

// Global 17 a Party, 18 an EntityType.
class Events : public BuiltinFixture {
protected:
    enum { PARTY = 17, KIND = 18 };

    void SetUp() override {
        BuiltinFixture::SetUp();
        addGlobal(PARTY, "party", Type::getTypeId("Party"));
        addGlobal(KIND, "kind", Type::getTypeId("EntityType"));
        Framework::framework->tickCount = 0;
    }
    Messenger* messenger() { return Framework::framework->messenger; }

    // An OrderDone for the next tick.
    void orderDone(int orderType, int value) {
        // The ints follow the event's fields: order type, status, value, then -1 where the
        // executor and commander go.
        int32_t data[8] = {orderType, 0, value, -1, -1, -1, -1, -1};
        // Stamped with the count as it stands between two ticks, so the event has to be injected
        // after one tick and before the one meant to see it.
        messenger()->injectEvent(Event::ORDER_DONE, data, Framework::framework->getTickCount());
    }
};

TEST_F(Events, PostingCommandsPostOnlyToListenersAndFinishNextTick) {
    // A WaitSkip listening: it sees the Skip in the next tick, when Skip's
    // thenAction starts too.
    Sequence s(nullptr);
    // "p", 0 reads parameter 0 of the tested event, here the bool that Skip posts, as the
    // condition of the wait. Action 0 has to start before action 2, so that a listener exists when
    // Skip posts.
    ASSERT_TRUE(loadSequence(s, "post.seq",
                             header() + act(Act(0).then(1).next(2), f("WaitSkip", "p\n0\n" + c("false"))) +
                                 act(Act(1), log("seen")) + act(Act(2).then(3), f("Skip", c("true"))) +
                                 act(Act(3), log("skip done"))));
    tick(s);
    // The event is posted in tick 0, but the wait does not see it within that tick.
    EXPECT_TRUE(logged.empty());
    tick(s);
    // The wait may trigger again, so this extra tick shows that the same event is not delivered
    // twice.
    tick(s);
    EXPECT_EQ(logged, (std::vector<std::string>{"seen@1", "skip done@1"}));

    // Nobody listens: nothing is posted, and it still finishes a tick later.
    logged.clear();
    Framework::framework->tickCount = 0;
    Sequence alone(nullptr);
    ASSERT_TRUE(loadSequence(alone, "alone.seq",
                             header() + act(Act(0).then(1), f("UnitActivity", c("true"))) +
                                 act(Act(1), log("done"))));
    tick(alone);
    EXPECT_EQ(messenger()->getQueuedCount(57), 0);
    tick(alone);
    EXPECT_EQ(logged, (std::vector<std::string>{"done@1"}));
}

// Three events arrive in one tick with the values 5, 11 and 12. Without triggerOnce the wait
// rejects 5, fires for 11 and 12 and stays active. With it, 11 ends the wait and 12 is no longer
// taken, so the kept value is 11.
TEST_F(Events, WaitsTestEveryOccurrenceOfTheirTick) {
    struct Case {
        const char* triggerOnce;
        std::vector<std::string> expected;
        int32_t lastValue;
        bool activeAfter;
    };
    const Case cases[] = {
        {"false", {"done@1", "done@1"}, 12, true},
        {"true", {"done@1"}, 11, false},
    };
    for (const Case& k : cases) {
        logged.clear();
        Framework::framework->tickCount = 0;
        Sequence s(nullptr);
        // Accepts OrderDones whose value is above 10.
        ASSERT_TRUE(
            loadSequence(s, "wait.seq",
                         header() +
                             act(Act(0).then(1),
                                 f("WaitOrderDone", f("IntGreater", "p\n2\n" + c("10")) + c(k.triggerOnce))) +
                             act(Act(1), log("done"))));
        // Starts the wait, which has to be listening before the orders are injected.
        tick(s);
        orderDone(41, 5);
        orderDone(41, 11);
        orderDone(41, 12);
        tick(s);
        // Seen in their tick only.
        tick(s);
        EXPECT_EQ(logged, k.expected) << k.triggerOnce;
        Action* wait = s.findAction(0);
        int32_t value;
        // The value is the third int of the kept event, so it lies 8 bytes in. memcpy reads it
        // without assuming a type for the raw block.
        std::memcpy(&value, static_cast<char*>(wait->eventData) + 8, 4);
        EXPECT_EQ(value, k.lastValue);
        EXPECT_EQ(wait->active, k.activeAfter);
        EXPECT_EQ(messenger()->hasListeners(Event::ORDER_DONE), k.activeAfter);
        // The waits that stay active leave a registration behind. The loop takes off as many as
        // there are, so the next case starts with no listener.
        s.deleteActions();
        while (messenger()->hasListeners(Event::ORDER_DONE))
            messenger()->unregisterListener(Event::ORDER_DONE);
    }
}

TEST_F(Events, EventFieldsAreTypedWhenTheActionCompiles) {
    // The fields of OrderDone: orderType, status, value, executor (a ship),
    // commander (an entity). An entity read where an Int goes is refused.
    const std::string wait = act(Act(0).then(1), f("WaitOrderDone", c("true") + c("true")));
    // COUNT is an Int, so field 2, the value, fits. Fields 3 and 4 are a ship and an entity, and
    // field 9 lies past the five fields OrderDone has.
    struct Case {
        const char* field;
        bool compiles;
    } cases[] = {{"2", true}, {"4", false}, {"3", false}, {"9", false}};
    for (const Case& k : cases) {
        Sequence s(nullptr);
        ASSERT_TRUE(loadSequence(
            s, "typed.seq",
            header() + wait +
                act(Act(1).eventSource(0).toGlobal(COUNT), "e\n" + std::string(k.field) + "\n")));
        // A field of the wrong type does not stop the load. The action is there but marked
        // invalid, so it has to be found before the flag is read.
        ASSERT_NE(s.findAction(1), nullptr);
        EXPECT_EQ(!s.findAction(1)->invalid, k.compiles) << k.field << " " << Action::compileError;
        s.deleteActions();
        while (messenger()->hasListeners(Event::ORDER_DONE))
            messenger()->unregisterListener(Event::ORDER_DONE);
    }
}

TEST_F(Events, EntityWaitsReportAMissingTargetEveryTick) {
    // No entity has this handle. The wait reports that in each tick it runs and stays active, so
    // it neither finishes nor starts its then action.
    setHandle(ENTITY, -1, 4242);
    Sequence s(nullptr);
    ASSERT_TRUE(
        loadSequence(s, "range.seq",
                     header() +
                         act(Act(0).then(1), f("WaitEntityEnteredRange",
                                               g(ENTITY) + g(KIND) + c("10.0") + c("true") + c("false"))) +
                         act(Act(1), log("entered"))));
    tick(s);
    tick(s);
    EXPECT_EQ(errors(), "act 0, WaitEntityEnteredRange: NONEXISTANT_ENTITY;"
                        "act 0, WaitEntityEnteredRange: NONEXISTANT_ENTITY;");
    EXPECT_TRUE(s.findAction(0)->active);
    EXPECT_TRUE(logged.empty());
}

TEST_F(Events, InterfaceOrdersPostAndLatentOnesWaitForTheirAnswer) {
    // No listener for the fade: it finishes at once, holding no OrderDone.
    Sequence s(nullptr);
    const std::string fade = f("FadeScreen", g(PARTY) + c("1.0") + c("2.0"));
    ASSERT_TRUE(loadSequence(s, "fade.seq",
                             header() + act(Act(0).then(1).next(2), fade) + act(Act(1), log("faded")) +
                                 act(Act(2), log("next"))));
    tick(s);
    // With nobody to answer, the fade finishes in its first tick, and its then action logs before
    // its next action.
    EXPECT_EQ(logged, (std::vector<std::string>{"faded@0", "next@0"}));
    EXPECT_FALSE(messenger()->hasListeners(Event::ORDER_DONE));

    // With the interface listening it posts with its action id and waits
    // for the OrderDone of that order and id.
    logged.clear();
    // The test takes the interface's place. 41 is both the event the fade is posted as and the
    // order type its answer has to carry.
    messenger()->registerListener(41);
    Framework::framework->tickCount = 0;
    Sequence waiting(nullptr);
    ASSERT_TRUE(loadSequence(waiting, "fade2.seq",
                             header() + act(Act(12).then(1).next(2), fade) + act(Act(1), log("faded")) +
                                 act(Act(2), log("next"))));
    tick(waiting);
    EXPECT_EQ(messenger()->getQueuedCount(41), 1);
    EXPECT_TRUE(messenger()->hasListeners(Event::ORDER_DONE));
    // The posted event has to be polled before its parameters can be read from the collection.
    // Parameter 0 is 12, the id of the action that posted it.
    ASSERT_EQ(messenger()->pollEvent(41), 1);
    EXPECT_EQ(messenger()->getEventCollection()[0]->parameters[0].getInt(), 12);
    // Two answers that match by half: the right order with another id, then another order with the
    // right id. The fade has to ignore both.
    orderDone(41, 13);
    orderDone(39, 12);
    tick(waiting);
    EXPECT_EQ(logged, (std::vector<std::string>{"next@0"}));
    // Order and id both match now, so the fade finishes in tick 2 and gives up its registration.
    orderDone(41, 12);
    tick(waiting);
    EXPECT_EQ(logged, (std::vector<std::string>{"next@0", "faded@2"}));
    EXPECT_FALSE(messenger()->hasListeners(Event::ORDER_DONE));

    // Stopped while it waits: the registration goes, nothing starts.
    logged.clear();
    // The listener for 41 is still registered from above, so this fade waits as well and is
    // stopped before an answer comes.
    Sequence stopped(nullptr);
    ASSERT_TRUE(loadSequence(stopped, "fade3.seq",
                             header() + act(Act(12).then(1), fade) + act(Act(1), log("faded"))));
    tick(stopped);
    EXPECT_TRUE(messenger()->hasListeners(Event::ORDER_DONE));
    stopped.shutDownAllActions();
    EXPECT_FALSE(messenger()->hasListeners(Event::ORDER_DONE));
    EXPECT_TRUE(logged.empty());

    // An instant order's block is its event's data, the whole string included.
    messenger()->registerListener(38);
    Sequence objective(nullptr);
    ASSERT_TRUE(loadSequence(objective, "objective.seq",
                             header() + act(Act(0), f("SetObjective", g(PARTY) + c("\"Hold the gate\"")))));
    tick(objective);
    ASSERT_EQ(messenger()->pollEvent(38), 1);
    // The party fills parameter 0 and the text starts at parameter 1, running on through the block
    // up to its closing null. It is therefore read as a C string and not as one parameter.
    EXPECT_STREQ(reinterpret_cast<const char*>(&messenger()->getEventCollection()[0]->parameters[1]),
                 "Hold the gate");
}

} // namespace
