// The computer player's objectives and directives: one request each to the
// behaviour script of the party's controller, answered in the same call.
#include "ScriptLibFixture.h"

#include "script/Action.h"
#include "script/Func.h"
#include "script/Sequence.h"
#include "script/Type.h"
#include "script/Variable.h"
#include "script/VariableList.h"
#include "core/GameState.h"
#include "world/Entity.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Numbers of script types, as addGlobal takes them; the next line holds the ids of the globals
// themselves.
enum { PARTY = 42, OBJECTIVE = 33 };
enum { G_PARTY = 1, G_TARGET = 2, G_RESULT = 3, G_OBJECTIVE = 4 };

class AIOrderTest : public ScriptLibTest {
protected:
    void SetUp() override {
        ScriptLibTest::SetUp();
        addGlobal(G_PARTY, "party", PARTY);
        addGlobal(G_TARGET, "target", Type::ENTITY);
        addGlobal(G_RESULT, "result", OBJECTIVE);
        addGlobal(G_OBJECTIVE, "objective", OBJECTIVE);
        // None of the expected answers is 77, so a call that never writes its result cannot pass
        // for one that does.
        setGlobal<int32_t>(G_RESULT, 77);
    }
    // Runs DestroyObject(party, target, 5.5) for that party; its result.
    int32_t destroyObject(int32_t party) {
        // The party is passed through a global and the answer comes back through another, both
        // within the single update below. The action is number 0 of a sequence that has no entity.
        setGlobal<int32_t>(G_PARTY, party);
        Sequence s(nullptr);
        EXPECT_TRUE(loadSequence(s, "objective.seq",
                                 std::string(header()) +
                                     act(Act(0).toGlobal(G_RESULT),
                                         call("DestroyObject", g(G_PARTY) + g(G_TARGET) + c("5.500000")))));
        s.update();
        return global<int32_t>(G_RESULT);
    }
    template <class T> static T at(const RecordingScript::Request& r, int offset) {
        T v{};
        // The negative test comes first because the cast to an unsigned size would turn -1 into a
        // huge number. A short block thus becomes a test failure with a zero value instead of a
        // read past the end.
        if (offset < 0 || std::size_t(offset) + sizeof v > r.params.size()) {
            ADD_FAILURE() << "no parameter at " << offset;
            return v;
        }
        std::memcpy(&v, r.params.data() + offset, sizeof v);
        return v;
    }
};

TEST_F(AIOrderTest, AnObjectiveSendsItsCodeAndACopyOfItsParametersAndReturnsTheAnswer) {
    ASSERT_NE(computerPlayer(3), nullptr);
    Entity* target = spawn();
    setGlobal(G_TARGET, target->getHandle());
    // DestroyObject has code 0 and the recording script answers 100 + code, hence 100.
    EXPECT_EQ(destroyObject(3), 100);
    ASSERT_EQ(RecordingScript::requests.size(), 1u);
    const RecordingScript::Request& r = RecordingScript::requests[0];
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.sender.getId(), -1);
    // The block holds the party at 0, the eight bytes of the target handle from 4 with its id in
    // the second word at 8, and the number at 12.
    EXPECT_EQ(at<int32_t>(r, 0), 3);
    EXPECT_EQ(at<int32_t>(r, 8), target->getHandle().getId());
    EXPECT_FLOAT_EQ(at<float>(r, 12), 5.5f);
    EXPECT_EQ(Action::numErrors, 0);
}

TEST_F(AIOrderTest, WithoutAnAnsweringComputerPlayerAnObjectiveIsMinusOne) {
    // a human party, a party outside the table on both sides and a computer
    // player that refuses; the computer player itself answers with a serial
    EXPECT_EQ(destroyObject(5), -1);
    // These three must be turned away before the party is used as an index, and no request may
    // come of them.
    EXPECT_EQ(destroyObject(256), -1);
    EXPECT_EQ(destroyObject(-7), -1);
    EXPECT_EQ(destroyObject(1 << 30), -1);
    EXPECT_TRUE(RecordingScript::requests.empty());
    computerPlayer(4);
    RecordingScript::refuse = true;
    EXPECT_EQ(destroyObject(4), -1);
    // The refusing script did receive the request; only its answer was dropped in favour of -1.
    EXPECT_EQ(RecordingScript::requests.size(), 1u);
    computerPlayer(6, "Strategist");
    EXPECT_GE(destroyObject(6), 0);
    // a controller that was removed
    state->players[4].controller = Handle(-1, 999999);
    // The handle now names no entity, so nothing is delivered and the count stays at the one
    // refused request. The call to party 6 did not raise it either, as its behaviour is another
    // class.
    EXPECT_EQ(destroyObject(4), -1);
    EXPECT_EQ(RecordingScript::requests.size(), 1u);
    EXPECT_EQ(Action::numErrors, 0);
}

TEST_F(AIOrderTest, DirectivesOfOneTickArriveInOrderAndEndAsStatements) {
    computerPlayer(2);
    setGlobal<int32_t>(G_PARTY, 2);
    setGlobal<int32_t>(G_OBJECTIVE, -1);
    Sequence s(nullptr);
    // Action 0 leads to 2 and 1, and nothing leads to 3, whose log must therefore stay empty. The
    // requests come in the order of actions 0, 2, 1.
    ASSERT_TRUE(loadSequence(
        s, "directives.seq",
        std::string(header()) +
            act(Act(0).then(2).next(1), call("RemoveAIObjective", g(G_PARTY) + g(G_OBJECTIVE))) +
            act(Act(1), call("ObjectivePriority", g(G_PARTY) + g(G_OBJECTIVE) + c("2.500000"))) +
            act(Act(2), call("RemoveAIObjective", g(G_PARTY) + c("12")) + "") + act(Act(3), log("never"))));
    s.update();
    ASSERT_EQ(RecordingScript::requests.size(), 3u);
    EXPECT_EQ(RecordingScript::requests[0].code, 10);
    // The objective follows the four bytes of the party, so it lies at 4, and the priority after
    // it at 8.
    EXPECT_EQ(at<int32_t>(RecordingScript::requests[0], 4), -1);
    // the next action runs when the first has finished, the second successor beside it
    EXPECT_EQ(RecordingScript::requests[1].code, 10);
    EXPECT_EQ(at<int32_t>(RecordingScript::requests[1], 4), 12);
    EXPECT_EQ(RecordingScript::requests[2].code, 12);
    EXPECT_FLOAT_EQ(at<float>(RecordingScript::requests[2], 8), 2.5f);
    for (int id = 0; id < 3; ++id)
        EXPECT_FALSE(s.findAction(id)->active) << id;
    EXPECT_TRUE(logged.empty());
}

TEST_F(AIOrderTest, EveryFunctionSendsItsPlaceAsItsCode) {
    computerPlayer(1);
    // The code is the function's id less 245: id 245 sends 0, id 255 sends 10, which is
    // RemoveAIObjective, and id 297 sends 52.
    for (int id = 245; id <= 297; ++id) {
        const Func* f = Func::getFunc(id);
        SCOPED_TRACE(f->name);
        ASSERT_NE(f->handler, nullptr);
        // Given no memory, newStructure allocates the block and fills in default values. The party
        // is the first parameter, so writing to the start of the block sets it.
        void* params = Type::newStructure(f->params, f->paramCount, nullptr);
        const int32_t party = 1;
        std::memcpy(params, &party, sizeof party);
        int32_t result = 0;
        RecordingScript::requests.clear();
        // An expression works without an action and writes its result. A statement is handed an
        // action to end, so a sequence of one action is loaded just to lend it; that sequence is
        // never updated.
        if (f->kind == Func::EXPRESSION) {
            f->handler(nullptr, &result, params);
            EXPECT_EQ(result, 100 + id - 245);
        } else {
            Sequence s(nullptr);
            ASSERT_TRUE(loadSequence(s, "one.seq", std::string(header()) + act(Act(0), log("x"))));
            f->handler(s.findAction(0), nullptr, params);
        }
        // Freed before the assertion below, which would leave the test early and leak the block.
        Type::deleteStructure(f->params, f->paramCount, params);
        ASSERT_EQ(RecordingScript::requests.size(), 1u);
        EXPECT_EQ(RecordingScript::requests[0].code, id - 245);
    }
}

} // namespace
