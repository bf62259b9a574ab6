/*
 * Runs small scripts through loading, compiling and the interpreter, and checks what they leave
 * behind. Each test writes actions as text, loads them into a Sequence and calls update once per
 * tick. Results are read from the global variables, from the logged texts and from the static
 * error list and stack pointer of Action. Two tests fill in event data or compiled code by hand to
 * reach states that script text alone would not give.
 */
#include "ScriptRunFixture.h"

#include "script/Action.h"
#include "script/Func.h"
#include "script/ParamInfo.h"
#include "script/Sequence.h"
#include "script/Type.h"
#include "script/VariableList.h"
#include "script/Variable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Stays -1 until the handler has run; then it holds 0 or 1, the outcome of the comparison.
int32_t standout = -1;

// OutstandingShips as far as its third late argument: gives it the values
// 2 and 3 for its sub-parameters and records what it evaluates to.
void outstandingHandler(Action* a, void*, void* params) {
    const Func* f = Func::getFunc(Func::getFuncId("OutstandingShips"));
    // The size of the first three parameters is the byte offset of the fourth, the late condition,
    // which consists of 4-byte words and needs no padding before it.
    const int at = Type::calcStructureSize(f->params, 3);
    char* condition = static_cast<char*>(params) + at;
    const float attrib = 2.0f, aggreg = 3.0f;
    // Layout from the condition's start: result at 0, code position at 4, then its sub-parameters
    // attrib at 8 and aggreg at 12. They must be filled in before the expression is evaluated.
    std::memcpy(condition + 8, &attrib, 4);
    std::memcpy(condition + 12, &aggreg, 4);
    int32_t position;
    // The evaluation gets the address of a copy, so the position kept in the parameter block can
    // serve for another evaluation.
    std::memcpy(&position, condition + 4, 4);
    a->evaluateExpression(&position, condition, Action::EVALUATE, nullptr);
    std::memcpy(&standout, condition, 4);
}

class Interpreter : public ScriptRunFixture {
protected:
    // These ids are the ones the script texts use after "g" and in toGlobal: 3 is a Bool, 4 an Int
    // and 5 a Float.
    void SetUp() override {
        ScriptRunFixture::SetUp();
        addGlobal(3, "flag", Type::BOOL);
        addGlobal(4, "count", Type::INT);
        addGlobal(5, "speed", Type::FLOAT);
    }

    // Copies raw bytes, so T must have the size of the variable's value. A Bool is read as
    // int32_t, not as bool.
    template <class T> T global(int id) {
        T v;
        std::memcpy(&v, Sequence::globals()->getVariable(id)->getValue(), sizeof v);
        return v;
    }
    template <class T> void setGlobal(int id, T v) {
        std::memcpy(Sequence::globals()->getVariable(id)->getValue(), &v, sizeof v);
    }

    // Script text of a call: "f" and the name open it, each argument is a kind letter followed by
    // its value ("c" for a constant, "g" for a global), and ")" closes it.
    static std::string log(const char* text) { return "f\nLog(\nc\n\"" + std::string(text) + "\"\n)\n"; }
    static const char* header() { return "variables\nend\nactions\n"; }
};

// An expression ends in the update that starts it: 2.0 + 1.5 = 3.5 goes into global 5, and both
// successors log in that same update, the then action first.
TEST_F(Interpreter, ExpressionAssignsThenStartsBothSuccessors) {
    setGlobal(5, 2.0f);
    Sequence s(nullptr);
    ASSERT_TRUE(loadSequence(s, "sum.seq",
                             std::string(header()) +
                                 act(Act(0).then(1).next(2).toGlobal(5), "f\nSum(\ng\n5\nc\n1.500000\n)\n") +
                                 act(Act(1), log("then")) + act(Act(2), log("next"))));
    s.update();
    EXPECT_FLOAT_EQ(global<float>(5), 3.5f);
    EXPECT_EQ(logged, (std::vector<std::string>{"then", "next"}));
    EXPECT_FALSE(s.findAction(0)->active);
    // Everything pushed during the update has been popped again.
    EXPECT_EQ(Action::sp, 0);
}

TEST_F(Interpreter, ValueActionsCopyIntoTheResult) {
    struct Case {
        const char* body;
        int result;
        int expected;
    } cases[] = {
        {"c\n41\n", 4, 41},
        {"g\n4\n", 4, 7},
        {"f\nIntSum(\ng\n4\nc\n-10\n)\n", 4, -3},
        {"f\nAnd(\nc\ntrue\nf\nNot(\ng\n3\n)\n)\n", 3, 1},
        {"f\nAnd(\ng\n3\nf\nAttack(\n)\n)\n", 3, 0}, // never evaluates its second argument
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        // Both globals are set anew in each round, since a case writes its result into one of
        // them. With count at 7, IntSum gives 7 - 10 = -3; with flag at 0, And(true, Not(flag))
        // gives 1.
        setGlobal<int32_t>(4, 7);
        setGlobal<int32_t>(3, 0);
        Sequence s(nullptr);
        std::string text = std::string(header()) + act(Act(0).toGlobal(c.result), c.body);
        if (std::strstr(c.body, "Attack")) {
            // The unit order cannot be an argument: the compile refuses it.
            ASSERT_TRUE(loadSequence(s, "value.seq", text));
            // Loading succeeds although the action does not compile; the refusal shows only in its
            // invalid flag.
            EXPECT_TRUE(s.findAction(0)->invalid);
            continue;
        }
        ASSERT_TRUE(loadSequence(s, "value.seq", text));
        s.update();
        EXPECT_EQ(global<int32_t>(c.result), c.expected);
        // A finished action may leave its slot in the active list, marked -1.
        EXPECT_TRUE(s.activeList.empty() || s.activeList[0] == -1);
    }
}

TEST_F(Interpreter, LatentFunctionSpansTicksAndRestartsFresh) {
    Sequence s(nullptr);
    // Delay 0.2 s (3 ticks); its next action runs beside it at once, its
    // then action when it ends.
    ASSERT_TRUE(loadSequence(s, "wait.seq",
                             std::string(header()) +
                                 act(Act(0).then(1).next(2), "f\nDelay(\nc\n0.200000\n)\n") +
                                 act(Act(1), log("done")) + act(Act(2), log("beside"))));
    s.update();
    EXPECT_EQ(logged, (std::vector<std::string>{"beside"}));
    Action* delay = s.findAction(0);
    EXPECT_TRUE(delay->active);
    // The starting update counts as 1, so ending at 4 means three further updates: 0.2 s at 1/15 s
    // each. The limit of 10 keeps a delay that never ends from hanging the test.
    int ticks = 1;
    while (delay->active && ticks < 10) {
        s.update();
        ++ticks;
    }
    EXPECT_EQ(ticks, 4);
    EXPECT_EQ(logged, (std::vector<std::string>{"beside", "done"}));
    float kept;
    // The evaluated argument is still in the parameter block after the action has ended.
    std::memcpy(&kept, delay->params, 4);
    EXPECT_FLOAT_EQ(kept, 0.2f);

    // Started again, its locals are reset and it waits the full time anew:
    // three ticks, the first counted by the starting call.
    logged.clear();
    // Starting runs the function at once, without an update: its first local, the ticks left, is
    // already at 2 and the next action has logged.
    s.startAction(0);
    int32_t left;
    std::memcpy(&left, delay->locals, 4);
    EXPECT_EQ(left, 2);
    EXPECT_EQ(logged, (std::vector<std::string>{"beside"}));
}

// Counts the updates after the starting one until the then action logs. 0.1 s is 1.5 ticks and
// gives 1; a delay of zero ends within the starting update and gives 0.
TEST_F(Interpreter, DelayWaitsItsDurationInWholeTicksCutDown) {
    // Ticks of 1/15 s; a duration between two ticks is cut down to the
    // lower (1.0 / (1/15) is just below 15 in floats).
    struct Case {
        const char* duration;
        int ticks; // after the starting call
    } cases[] = {{"0.000000", 0}, {"0.100000", 1}, {"0.200000", 3}, {"1.000000", 14}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.duration);
        logged.clear();
        Sequence s(nullptr);
        ASSERT_TRUE(
            loadSequence(s, "delay.seq",
                         std::string(header()) +
                             act(Act(0).then(1), "f\nDelay(\nc\n" + std::string(c.duration) + "\n)\n") +
                             act(Act(1), log("done"))));
        s.update();
        int ticks = 0;
        while (logged.empty() && ticks < 30) {
            s.update();
            ++ticks;
        }
        EXPECT_EQ(ticks, c.ticks);
    }
}

// The delay of 1 s outlasts these calls, so an entry left over from the first start would still be
// in the active list and make the count 2.
TEST_F(Interpreter, ReactivatingAnActiveActionStopsItFirst) {
    Sequence s(nullptr);
    ASSERT_TRUE(
        loadSequence(s, "again.seq", std::string(header()) + act(Act(0), "f\nDelay(\nc\n1.000000\n)\n")));
    s.update();
    s.startAction(0);
    s.update();
    int entries = 0;
    for (int id : s.activeList)
        entries += id == 0;
    EXPECT_EQ(entries, 1);
}

TEST_F(Interpreter, ParameterNodesReadLateSubParameters) {
    // The late sub-parameters are numbered over the whole expression:
    // ship 0, attributes 1, attrib 2, aggreg 3; they sit behind a
    // collection argument and the collection result.
    Func::registerPtr("OutstandingShips", outstandingHandler);
    // The last argument makes this a collection of ships, as the function's first parameter needs.
    addGlobal(6, "fleet", Type::getTypeId("Ship"), 1);
    struct Case {
        int first;
        int second;
        int32_t expected;
    } cases[] = {{2, 3, 1}, {3, 2, 0}};
    // The handler sets attrib to 2 and aggreg to 3. Nodes 2 and 3 compare 2 < 3 and give 1;
    // swapped, 3 < 2 gives 0. A wrong offset would break at least one of the two.
    for (const Case& c : cases) {
        standout = -1;
        Sequence s(nullptr);
        const std::string body = "f\nOutstandingShips(\ng\n6\nc\n1.0\nc\n0.0\nf\nFloatLesser(\np\n" +
                                 std::to_string(c.first) + "\np\n" + std::to_string(c.second) + "\n)\n)\n";
        ASSERT_TRUE(loadSequence(s, "late.seq", std::string(header()) + act(Act(0), body)));
        // An invalid action would not reach the handler, and standout would stay -1 without
        // telling why.
        ASSERT_FALSE(s.findAction(0)->invalid);
        s.update();
        EXPECT_EQ(standout, c.expected) << c.first << " < " << c.second;
    }
}

TEST_F(Interpreter, EventDataNodesReadTheWaitsLastOccurrence) {
    Sequence s(nullptr);
    // Action 1 reads field 2 ("value") of the OrderDone data of wait 0;
    // action 2 only names 0 as a successor, so 1 is the root.
    ASSERT_TRUE(loadSequence(s, "event.seq",
                             std::string(header()) + act(Act(0), "f\nWaitOrderDone(\nc\ntrue\nc\ntrue\n)\n") +
                                 act(Act(1).eventSource(0).toGlobal(4), "e\n2\n") +
                                 act(Act(2).then(0), log("never"))));
    // Preparing by hand creates the event data before the first update, so that a value can be put
    // there without the wait having run.
    for (Action* a : s.actions)
        a->prepareForRuntime();
    Action* wait = s.findAction(0);
    ASSERT_NE(wait->eventData, nullptr);
    const int32_t value = 77;
    // Field 2 lies at byte 8, behind two 4-byte words.
    std::memcpy(static_cast<char*>(wait->eventData) + 8, &value, 4);
    // Preparing has turned the field number 2 of the script text into the byte offset 8.
    EXPECT_EQ(s.findAction(1)->code[1], 8);
    s.update();
    EXPECT_EQ(global<int32_t>(4), 77);
    EXPECT_TRUE(logged.empty());
}

// Twelve reports with alternating errors: reports 0 and 9 must sit in slots 0 and 9. The last two
// are dropped, yet reportError still returns true for them. In the message the file name loses
// just its final extension.
TEST_F(Interpreter, ErrorListKeepsTheFirstTen) {
    Sequence s(nullptr);
    std::snprintf(s.fileName, sizeof s.fileName, "%s", "mission.one.seq");
    Action a(4, -1, -1, -1, -1, false, 0, nullptr, &s, nullptr, "", nullptr);
    for (int i = 0; i < 12; ++i)
        EXPECT_TRUE(a.reportError(58, i % 2 ? Func::DIVIDE_BY_ZERO : Func::NONEXISTANT_ENTITY));
    EXPECT_EQ(Action::numErrors, 10);
    EXPECT_STREQ(Action::errorMessages[0], "error in mission.one, act 4, Quotient: NONEXISTANT_ENTITY");
    EXPECT_STREQ(Action::errorMessages[9], "error in mission.one, act 4, Quotient: DIVIDE_BY_ZERO");
}

TEST_F(Interpreter, UnboundStatementFailsClearly) {
    // The game module binds some of the statements; here one is left unbound.
    Func::registerPtr("GameOver", nullptr);
    Sequence s(nullptr);
    std::snprintf(s.fileName, sizeof s.fileName, "%s", "unbound.seq");
    ASSERT_TRUE(loadSequence(s, "unbound.seq",
                             std::string(header()) + act(Act(0).then(1), "f\nGameOver(\n)\n") +
                                 act(Act(1), log("after"))));
    s.update();
    // The action stops without starting its successor, so "after" is not logged, and one error
    // names the sequence, the action and the function.
    EXPECT_FALSE(s.findAction(0)->active);
    EXPECT_TRUE(logged.empty());
    ASSERT_EQ(Action::numErrors, 1);
    EXPECT_STREQ(Action::errorMessages[0], "seq unbound.seq, act 0, function GameOver has no handler");
}

TEST_F(Interpreter, StackOverflowFailsTheActionInsteadOfWritingPastIt) {
    // Code deeper than the stack holds, built by hand (the compiler would
    // refuse such nesting).
    const int depth = 5000;
    std::vector<int32_t> words;
    // Each level is a pair of words, function marker and id, so the innermost argument, global 3,
    // comes after 10,000 words.
    for (int i = 0; i < depth; ++i) {
        words.push_back(Action::FUNCTION);
        words.push_back(85); // Not
    }
    words.push_back(Action::GLOBAL);
    words.push_back(3);
    int32_t* code = new int32_t[words.size()];
    std::memcpy(code, words.data(), words.size() * 4);
    Sequence s(nullptr);
    // The code size is given in bytes: 10,002 words make 40,008.
    Action* a =
        new Action(0, -1, -1, -1, -1, false, int(words.size() * 4), code, &s, new VariableList, "", nullptr);
    s.addAction(a);
    s.update();
    EXPECT_FALSE(a->active);
    ASSERT_GE(Action::numErrors, 1);
    // The sequence was not loaded from a file, so its name in the message is empty.
    EXPECT_STREQ(Action::errorMessages[0], "seq , act 0, stack overflow");
    // The failure must also unwind the stack, or the next action would start on top of what this
    // one left.
    EXPECT_EQ(Action::sp, 0);
}

} // namespace
