#include "BuiltinFixture.h"

#include "foundation/CfgVar.h"
#include "foundation/Config.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

namespace {

class FlowControl : public BuiltinFixture {
protected:
    // Loads the actions and runs ticks until the script has nothing active
    // or the limit is reached; answers the ticks run.
    int run(Sequence& s, const std::string& actions, int limit = 100) {
        if (!loadSequence(s, "flow.seq", header() + actions))
            return -1;
        int ticks = 0;
        do {
            tick(s);
            ++ticks;
        } while (ticks < limit && activeCount(s) > 0);
        return ticks;
    }
    static int activeCount(const Sequence& s) {
        int n = 0;
        for (const Action* a : s.actions)
            n += a && a->active;
        return n;
    }
    // Runs each case's actions from tick 0 and compares what they logged.
    template <class Cases> void expectLogs(const Cases& cases) {
        for (const auto& k : cases) {
            logged.clear();
            Framework::framework->tickCount = 0;
            setGlobal(COUNT, 0);
            Sequence s(nullptr);
            run(s, k.actions, 20);
            EXPECT_EQ(logged, k.expected) << k.actions;
        }
    }
    // IntSum into count: counts its own starts.
    static std::string counter(int id, int then = -1) {
        return act(Act(id).then(then).toGlobal(COUNT), f("IntSum", g(COUNT) + c("1")));
    }
};

TEST_F(FlowControl, DelaysFinishInTheirTick) {
    struct Case {
        const char* duration;
        std::vector<std::string> expected;
    };
    // 1.0 s over the float tick length is 14.9999992 ticks: 14.
    const Case cases[] = {
        {"0.05", {"then@0", "next@0"}}, {"0.0", {"then@0", "next@0"}}, {"1.0", {"next@0", "then@14"}},
        {"2.0", {"next@0", "then@29"}}, {"-1.0", {"next@0"}},
    };
    for (const Case& k : cases) {
        logged.clear();
        Framework::framework->tickCount = 0;
        Sequence s(nullptr);
        run(s,
            act(Act(0).then(1).next(2), f("Delay", c(k.duration))) + act(Act(1), log("then")) +
                act(Act(2), log("next")),
            40);
        EXPECT_EQ(logged, k.expected) << k.duration;
    }
}

TEST_F(FlowControl, TactRepeatsOnItsPeriod) {
    struct Case {
        const char* period;
        const char* loops;
        std::vector<std::string> expected;
        bool activeAfter;
    };
    const Case cases[] = {
        {"1.0", "1", {"tick@0"}, false},
        {"1.0", "3", {"tick@0", "tick@15", "tick@30"}, false},
        {"0.0", "0", {"tick@0", "tick@0", "tick@1", "tick@2"}, true},
    };
    for (const Case& k : cases) {
        logged.clear();
        Framework::framework->tickCount = 0;
        Sequence s(nullptr);
        const int ticks =
            run(s, act(Act(0).then(1), f("Tact", c(k.period) + c(k.loops))) + act(Act(1), log("tick")),
                k.activeAfter ? 3 : 40);
        EXPECT_EQ(logged, k.expected) << k.period << " " << k.loops;
        EXPECT_EQ(s.findAction(0)->active, k.activeAfter);
        if (!k.activeAfter) {
            EXPECT_LT(ticks, 40);
        }
    }
}

TEST_F(FlowControl, BranchesAndWaits) {
    struct Case {
        std::string actions;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        // IfElse: thenAction or nextAction, never both.
        {act(Act(0).then(1).next(2), f("IfElse", c("true"))) + act(Act(1), log("then")) +
             act(Act(2), log("else")),
         {"then@0"}},
        {act(Act(0).then(1).next(2), f("IfElse", c("false"))) + act(Act(1), log("then")) +
             act(Act(2), log("else")),
         {"else@0"}},
        {act(Act(0).then(1), f("IfElse", c("false"))) + act(Act(1), log("then")), {}},
        // If with a false condition still starts nextAction.
        {act(Act(0).then(1).next(2), f("If", c("false"))) + act(Act(1), log("then")) +
             act(Act(2), log("next")),
         {"next@0"}},
        // A jump starts its target, then its own successors.
        {act(Act(0).then(1), f("Jump", c("2"))) + act(Act(1), log("then")) + act(Act(2), log("target")),
         {"target@0", "then@0"}},
        // WaitUntil on a count that a Tact raises each tick.
        {act(Act(0).next(1), f("WaitUntil", f("IntGreater", g(COUNT) + c("2")))) +
             act(Act(1).then(2), f("Tact", c("0.0") + c("5"))) + counter(2) + act(Act(3), log("done")),
         {}},
        // WaitAction ends in the tick the action it waits for ends.
        {act(Act(0).then(3).next(1), f("Delay", c("0.2"))) + act(Act(1).then(2), f("WaitAction", c("0"))) +
             act(Act(2), log("over")) + act(Act(3), log("delay")),
         {"delay@3", "over@3"}},
    };
    expectLogs(cases);
}

TEST_F(FlowControl, WheneverBecomesTrueTriggersOnEachRise) {
    // The flag is true, false, true over three ticks.
    Sequence s(nullptr);
    ASSERT_TRUE(loadSequence(s, "flow.seq",
                             header() + act(Act(0).then(1), f("WheneverBecomesTrue", g(FLAG))) +
                                 act(Act(1), log("rise"))));
    for (int v : {1, 0, 1, 1}) {
        setGlobal<int32_t>(FLAG, v);
        tick(s);
    }
    EXPECT_EQ(logged, (std::vector<std::string>{"rise@0", "rise@2"}));
    EXPECT_TRUE(s.findAction(0)->active);
}

TEST_F(FlowControl, WhileLoopsWithinOneTickAndHoldsARunawayLoopOver) {
    // Counts to 5 in the first tick, then starts nextAction.
    Sequence s(nullptr);
    run(s,
        act(Act(0).then(1).next(2), f("While", f("IntLesser", g(COUNT) + c("5")))) + counter(1) +
            act(Act(2), log("after")),
        5);
    EXPECT_EQ(global<int32_t>(COUNT), 5);
    EXPECT_EQ(logged, (std::vector<std::string>{"after@0"}));

    // False at once: only nextAction.
    logged.clear();
    Framework::framework->tickCount = 0;
    Sequence quiet(nullptr);
    run(quiet,
        act(Act(0).then(1).next(2), f("While", c("false"))) + act(Act(1), log("body")) +
            act(Act(2), log("after")),
        5);
    EXPECT_EQ(logged, (std::vector<std::string>{"after@0"}));

    // A condition that holds for 25000 starts is cut at 10000 a tick,
    // reported with the script's name, and goes on in the next ticks;
    // nextAction starts once it ends.
    logged.clear();
    setGlobal(COUNT, 0);
    Framework::framework->tickCount = 0;
    Action::numErrors = 0;
    Sequence runaway(nullptr);
    std::snprintf(runaway.fileName, sizeof runaway.fileName, "runaway.seq");
    ASSERT_TRUE(loadSequence(
        runaway, "runaway.seq",
        header() + act(Act(0).then(1).next(2), f("While", f("IntLesser", g(COUNT) + c("25000")))) +
            counter(1) + act(Act(2), log("after"))));
    std::vector<int> counts;
    for (int t = 0; t < 4; ++t) {
        tick(runaway);
        counts.push_back(global<int32_t>(COUNT));
    }
    EXPECT_EQ(counts, (std::vector<int>{10000, 20000, 25000, 25000}));
    EXPECT_EQ(logged, (std::vector<std::string>{"after@2"}));
    ASSERT_EQ(Action::numErrors, 2);
    EXPECT_NE(std::string(Action::errorMessages[0]).find("While in runaway.seq still true after 10000 loops"),
              std::string::npos)
        << Action::errorMessages[0];
    EXPECT_FALSE(runaway.findAction(0)->active);
}

TEST_F(FlowControl, StopActionStopsOthersAndNeverItself) {
    struct Case {
        std::string actions;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        // Stopping a waiting WaitUntil whose condition holds starts its thenAction.
        {act(Act(0).then(1).next(2), f("WaitUntil", f("IntGreater", g(COUNT) + c("0")))) +
             act(Act(1), log("until")) + counter(2, 3) + act(Act(3), f("StopAction", c("0"))),
         {"until@0"}},
        // A Delay stopped does not start its thenAction.
        {act(Act(0).then(1).next(2), f("Delay", c("1.0"))) + act(Act(1), log("delay")) +
             act(Act(2).then(3), f("StopAction", c("0"))) + act(Act(3), log("stopped")),
         {"stopped@0"}},
        // Its own id: no shut-down call into itself, its successors start.
        {act(Act(0).then(1), f("StopAction", c("0"))) + act(Act(1), log("then")), {"then@0"}},
        // An id of no action only closes.
        {act(Act(0).then(1), f("StopAction", c("9"))) + act(Act(1), log("then")), {"then@0"}},
    };
    expectLogs(cases);
}

TEST_F(FlowControl, PlaySequenceRunsAChildAndEndSequenceEndsIt) {
    tree.write("worlds/w/sequences/child.seq", header() + act(Act(0).then(1), f("Delay", c("0.2"))) +
                                                   act(Act(1).then(2), f("EndSequence", "")) +
                                                   act(Act(2), log("child end")));
    ASSERT_GE(elementValue(Type::SEQUENCE, "child"), 0);
    Sequence s(nullptr);
    ASSERT_TRUE(loadSequence(s, "parent.seq",
                             header() + act(Act(0).then(1), f("PlaySequence", c("child"))) +
                                 act(Act(1), log("parent"))));
    int ticks = 0;
    while (s.findAction(0)->active || ticks == 0) {
        tick(s);
        if (++ticks > 20)
            break;
    }
    EXPECT_EQ(logged, (std::vector<std::string>{"child end@4", "parent@5"}));

    // No such element: reported, and the script goes on at once.
    logged.clear();
    Action::numErrors = 0;
    addGlobal(16, "missing", Type::SEQUENCE);
    setGlobal<int32_t>(16, 9999);
    Sequence bad(nullptr);
    ASSERT_TRUE(
        loadSequence(bad, "bad.seq",
                     header() + act(Act(0).then(1), f("PlaySequence", g(16))) + act(Act(1), log("parent"))));
    tick(bad);
    EXPECT_EQ(errors(), "act 0, PlaySequence: CANNOT_CREATE_SEQUENCE;");
    EXPECT_EQ(logged.size(), 1u);
}

} // namespace

namespace {

class Runaways : public FlowControl {};

TEST_F(Runaways, AnActionStartingItselfEndsTheScriptWithTheInterpretersError) {
    // Values of no size never grow the data stack, so only the depth of
    // nested starts stops them: once it would pass the bound the script ends.
    const std::string valueless = "e\n0\n";
    struct Case {
        const char* what;
        std::string actions;
    };
    const Case cases[] = {
        {"then itself", act(Act(1).then(1), valueless)},
        {"then and next itself", act(Act(1).then(1).next(1), valueless)},
        {"through an If", act(Act(1).then(2), f("If", c("true"))) + act(Act(2).then(1), valueless)},
    };
    for (const Case& k : cases) {
        Action::numErrors = 0;
        Sequence s(nullptr);
        // The root starts the runaway.
        ASSERT_TRUE(loadSequence(s, "self.seq", header() + act(Act(0).then(1), log("go")) + k.actions))
            << k.what << Action::compileError;
        tick(s);
        EXPECT_TRUE(s.failed) << k.what;
        EXPECT_FALSE(s.running) << k.what;
        EXPECT_EQ(activeCount(s), 0) << k.what;
        EXPECT_NE(errors().find("stack overflow"), std::string::npos) << k.what << errors();
        tick(s); // nothing runs any more
    }
}

TEST_F(Runaways, AScriptPlayingItselfTwiceStopsAtTheSequenceLimit) {
    Framework::framework->config->add(CfgVar("sequenceLimit", 20), false);
    tree.write("worlds/w/sequences/twice.seq", header() + act(Act(0).next(1), f("PlaySequence", c("twice"))) +
                                                   act(Act(1), f("PlaySequence", c("twice"))));
    ASSERT_GE(elementValue(Type::SEQUENCE, "twice"), 0);
    Action::numErrors = 0;
    Sequence s(nullptr);
    ASSERT_TRUE(loadSequence(s, "start.seq", header() + act(Act(0), f("PlaySequence", c("twice")))));
    // Refused plays finish, so the tree collapses again; its peak is the limit.
    int peak = 0;
    for (int t = 0; t < 16; ++t) {
        tick(s);
        peak = std::max(peak, Sequence::count());
    }
    EXPECT_EQ(peak, 20);
    EXPECT_NE(errors().find("more than 20 sequences playing; refused"), std::string::npos) << errors();
    Framework::framework->config->remove("sequenceLimit");
}

TEST_F(Runaways, NestedLoopsShareOneBudgetOfStartsATick) {
    // Without a shared budget the inner loop's bound multiplies by the
    // outer loop's: a million starts in the first tick.
    Action::numErrors = 0;
    setGlobal(COUNT, 0);
    Sequence s(nullptr);
    std::snprintf(s.fileName, sizeof s.fileName, "nested.seq");
    ASSERT_TRUE(loadSequence(
        s, "nested.seq",
        header() + act(Act(0).then(1), f("While", f("IntLesser", g(COUNT) + c("1000000")))) +
            act(Act(1).then(2), f("While", f("IntLesser", g(COUNT) + c("1000000")))) + counter(2)));
    tick(s);
    const int first = global<int32_t>(COUNT);
    EXPECT_GT(first, 0);
    EXPECT_LE(first, int(Sequence::MAX_LOOP_STARTS));
    EXPECT_NE(std::string(Action::errorMessages[0]).find("While in nested.seq still true after 10000 loops"),
              std::string::npos);
    tick(s);
    EXPECT_GT(global<int32_t>(COUNT), first) << "the loops go on next tick";
    EXPECT_LE(global<int32_t>(COUNT), 2 * int(Sequence::MAX_LOOP_STARTS));
    EXPECT_TRUE(s.running);
}

} // namespace
