/*
 * Evaluates one expression at a time into a global and compares the result as text. The global's
 * id selects both the type the expression has to give and the way value prints it. Errors are
 * counted apart from results, so a call that falls back to 0 or an empty text can be told from one
 * that really computed it. Tests that check errors in a loop therefore clear the count before each
 * evaluation.
 */
#include "BuiltinFixture.h"

#include "foundation/Random.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

class Expressions : public BuiltinFixture {
protected:
    // The value the expression leaves in global id, as text.
    std::string value(int id, const std::string& body) {
        // A body that does not compile comes back as a text that equals no expected value, so the
        // failed comparison prints the compiler's message.
        if (!evaluate(id, body))
            return "<no compile: " + Action::compileError + ">";
        char out[64];
        switch (id) {
        case FLAG:
            return global<int32_t>(FLAG) ? "true" : "false";
        case COUNT:
            return std::to_string(global<int32_t>(COUNT));
        case NUMBER:
            // Nine significant digits tell any two floats apart, and %g still prints whole numbers
            // short, such as "5". A negative zero would print as "-0", so an expected "0" checks
            // the sign too.
            std::snprintf(out, sizeof out, "%.9g", double(global<float>(NUMBER)));
            return out;
        // Any id that is not FLAG, COUNT or NUMBER is read as the text global.
        default:
            return text();
        }
    }
};

// The id has to suit the body's result type, and expected is written the way value prints that
// type.
struct Case {
    int id;
    std::string body;
    std::string expected;
};

// The table fixes the edge cases. Floats turn to Int towards zero (-2.7 gives -2) and stop at the
// largest Int (1e20). Parsing skips leading spaces and ends at the first character that does not
// fit, so "  -42abc" gives -42. IntSum wraps around past the largest Int. "TRUE" counts as true,
// but "1", "yes" and "trueish" do not.
TEST_F(Expressions, ComputeTheirValues) {
    // Joined these make 400 characters, of which the result keeps 255: the 200 a's and the first
    // 55 b's.
    const std::string s200(200, 'a'), t200(200, 'b');
    // FloatEqual allows a small difference: 0.0000005 apart still counts as equal, 0.0000015 does
    // not. Normalising a zero vector gives zeros and no division by 0. The distance case differs
    // by (0, 3, 4), so it gives 5.
    const Case cases[] = {
        {COUNT, f("IntFromFloat", c("-2.7")), "-2"},
        {COUNT, f("IntFromFloat", c("1e20")), "2147483647"},
        {COUNT, f("IntFromString", c("\"  -42abc\"")), "-42"},
        {COUNT, f("IntFromString", c("\"abc\"")), "0"},
        {NUMBER, f("FloatFromString", c("\" 1.5e2x\"")), "150"},
        {NUMBER, f("FloatFromString", c("\"inf\"")), "0"},
        {NUMBER, f("FloatFromInt", c("-3")), "-3"},
        {TEXT, f("StringFromFloat", c("1.5")), "1.500000"},
        {TEXT, f("StringFromInt", c("-7")), "-7"},
        {TEXT, f("StringFromBool", c("true")), "true"},
        {FLAG, f("BoolFromString", c("\"TRUE\"")), "true"},
        {FLAG, f("BoolFromString", c("\"1\"")), "false"},
        {FLAG, f("BoolFromString", c("\"yes\"")), "false"},
        {FLAG, f("BoolFromString", c("\"trueish\"")), "false"},
        {FLAG, f("StringEqual", c("\"Ab\"") + c("\"ab\"")), "false"},
        {FLAG, f("FloatEqual", c("0.1") + c("0.1000005")), "true"},
        {FLAG, f("FloatEqual", c("0.1") + c("0.1000015")), "false"},
        {FLAG, f("IntGreater", c("-1") + c("-2")), "true"},
        {FLAG, f("IntEqual", c("5") + c("5")), "true"},
        {FLAG, f("FloatGreater", c("1.0") + c("1.0")), "false"},
        {FLAG, f("Or", c("false") + f("Not", c("false"))), "true"},
        {COUNT, f("IntSum", c("2147483647") + c("1")), "-2147483648"},
        {COUNT, f("IntProduct", c("-3") + c("7")), "-21"},
        {COUNT, f("IntMinus", c("5")), "-5"},
        {NUMBER, f("Quotient", c("1.0") + c("4.0")), "0.25"},
        {NUMBER, f("FloatAbs", c("-2.5")), "2.5"},
        {NUMBER, f("VectorNorm", f("VectorFromComponents", c("3.0") + c("4.0") + c("0.0"))), "5"},
        {NUMBER,
         f("ComponentY", f("VectorNormalized", f("VectorFromComponents", c("0.0") + c("2.0") + c("0.0")))),
         "1"},
        {NUMBER, f("ComponentX", f("VectorNormalized", f("VectorZero", ""))), "0"},
        {NUMBER,
         f("PointToPointDistance", f("VectorFromComponents", c("1.0") + c("1.0") + c("1.0")) +
                                       f("VectorFromComponents", c("1.0") + c("4.0") + c("5.0"))),
         "5"},
        {NUMBER,
         f("ComponentZ",
           f("VectorScaled", f("VectorFromComponents", c("1.0") + c("2.0") + c("3.0")) + c("2.0"))),
         "6"},
        {TEXT, f("StringConcat3", c("\"a\"") + c("\"b\"") + c("\"c\"")), "abc"},
        {TEXT, f("StringConcat", c("\"" + s200 + "\"") + c("\"" + t200 + "\"")),
         (s200 + t200).substr(0, 255)},
    };
    for (const Case& k : cases) {
        Action::numErrors = 0;
        EXPECT_EQ(value(k.id, k.body), k.expected) << k.body;
        // No body in the table may report an error, not even where the input has no number in it,
        // as with "abc".
        EXPECT_EQ(Action::numErrors, 0) << k.body;
    }
}

TEST_F(Expressions, QuotientByZeroReportsAndGivesZero) {
    // Both zeros compare equal to 0, so both have to be caught.
    for (const char* zero : {"0.0", "-0.0"}) {
        Action::numErrors = 0;
        // Starts from 9 so that the 0 found afterwards must have been written by the action.
        setGlobal(NUMBER, 9.0f);
        EXPECT_EQ(value(NUMBER, f("Quotient", c("1.0") + c(zero))), "0");
        EXPECT_EQ(errors(), "act 0, Quotient: DIVIDE_BY_ZERO;");
    }
}

TEST_F(Expressions, AndAndOrEvaluateTheSecondOnlyWhenItDecides) {
    // The quotient reports an error and gives 0, which equals 0.0, so this operand is true and
    // costs one error. The error count thus tells whether it was evaluated.
    const std::string failing = f("FloatEqual", f("Quotient", c("1.0") + c("0.0")) + c("0.0"));
    const Case cases[] = {
        {FLAG, f("And", c("false") + failing), "false"},
        {FLAG, f("Or", c("true") + failing), "true"},
        {FLAG, f("And", c("true") + failing), "true"},
        {FLAG, f("Or", c("false") + failing), "true"},
    };
    // Matches cases by index. In the first two the first operand settles the result and the second
    // is skipped. In the last two it has to run.
    const int errorsExpected[] = {0, 0, 1, 1};
    for (int i = 0; i < 4; ++i) {
        Action::numErrors = 0;
        EXPECT_EQ(value(cases[i].id, cases[i].body), cases[i].expected) << cases[i].body;
        EXPECT_EQ(Action::numErrors, errorsExpected[i]) << cases[i].body;
    }
}

TEST_F(Expressions, RandomNumbersComeFromTheEngineGeneratorInOrder) {
    Random* random = Framework::framework->random;
    random->setSeed(1234);
    // A second generator with the same seed foretells the draws, provided both are asked in the
    // same order.
    Random expected(1234);
    ASSERT_TRUE(evaluate(COUNT, f("RandomInt", c("10"))));
    EXPECT_EQ(global<int32_t>(COUNT), expected.genLong(10));
    ASSERT_TRUE(evaluate(NUMBER, f("RandomFloat", c("2.0"))));
    EXPECT_EQ(global<float>(NUMBER), expected.genFloat(2.0f));
    // A vector draws x, y, z with the negated range: each with its own sign.
    ASSERT_TRUE(evaluate(NUMBER, f("ComponentZ", f("VectorRandom", c("3.0")))));
    float v[3];
    expected.genVec(-3.0f, v);
    EXPECT_EQ(global<float>(NUMBER), v[2]);
    // Equal seeds at the end show that the script calls drew exactly as often as the reference,
    // including the x and y that ComponentZ throws away.
    EXPECT_EQ(random->getSeed(), expected.getSeed());

    // A range of 0 is defined: 0, one step of the generator, no error.
    const int used = random->getUsage();
    // The preset 5 shows that the 0 is really assigned. The generator still moves on one step, so
    // the draws that follow do not depend on the range being 0.
    setGlobal(COUNT, 5);
    ASSERT_TRUE(evaluate(COUNT, f("RandomInt", c("0"))));
    EXPECT_EQ(global<int32_t>(COUNT), 0);
    EXPECT_EQ(random->getUsage(), used + 1);
    EXPECT_EQ(Action::numErrors, 0);
}

TEST_F(Expressions, GameTimeCountsTicks) {
    // The engine runs 15 ticks a second, so tick 15 is 1.0 s.
    Framework::framework->tickCount = 15;
    ASSERT_TRUE(evaluate(NUMBER, f("GameTime", "")));
    EXPECT_EQ(global<float>(NUMBER), 1.0f);
}

TEST_F(Expressions, EntityQueriesReportMissingEntities) {
    Entity* e = spawnEntity("scout");
    ASSERT_NE(e, nullptr);
    const Handle h = e->getHandle();
    setHandle(ENTITY, h.getIndex(), h.getId());
    // The same id under another slot index is the same entity to EntityEqual.
    setHandle(ENTITY2, h.getIndex() + 5, h.getId());
    const Case present[] = {
        {FLAG, f("EntityExists", g(ENTITY)), "true"},
        {FLAG, f("EntityEqual", g(ENTITY) + g(ENTITY2)), "true"},
        {TEXT, f("InstanceName", g(ENTITY)), "scout"},
        {FLAG, f("OwnerOfEntityIs", g(ENTITY) + c("2")), "true"},
        {FLAG, f("TypeOfEntityIs", g(ENTITY) + c("16777216")), "true"},
        {NUMBER, f("EntityToEntityDistance", g(ENTITY) + g(ENTITY)), "0"},
    };
    for (const Case& k : present) {
        Action::numErrors = 0;
        EXPECT_EQ(value(k.id, k.body), k.expected) << k.body;
        EXPECT_EQ(Action::numErrors, 0) << k.body;
    }

    // From here ENTITY names nothing, while ENTITY2 still has the id of the living scout.
    setHandle(ENTITY, -1, 999);
    const Case missing[] = {
        {FLAG, f("EntityExists", g(ENTITY)), "false"},
        {TEXT, f("InstanceName", g(ENTITY)), ""},
        {FLAG, f("OwnerOfEntityIs", g(ENTITY) + c("2")), "false"},
        {NUMBER, f("EntityRadius", g(ENTITY)), "0"},
    };
    // Matches missing by index. The first text is empty because asking whether an entity exists is
    // a valid question about a missing one.
    const char* const errorTexts[] = {"", "act 0, InstanceName: NONEXISTANT_ENTITY;",
                                      "act 0, OwnerOfEntityIs: NONEXISTANT_ENTITY;",
                                      "act 0, EntityRadius: NONEXISTANT_ENTITY;"};
    for (int i = 0; i < 4; ++i) {
        Action::numErrors = 0;
        // With 7 in place beforehand, a result of 0 proves that EntityRadius gave a value even
        // though it reported an error.
        setGlobal(NUMBER, 7.0f);
        EXPECT_EQ(value(missing[i].id, missing[i].body), missing[i].expected) << missing[i].body;
        EXPECT_EQ(errors(), errorTexts[i]) << missing[i].body;
    }
    // The distance is left unwritten when an entity is missing: the fresh
    // slot's 0.0 is what the action assigns.
    Action::numErrors = 0;
    setGlobal(NUMBER, 7.0f);
    EXPECT_EQ(value(NUMBER, f("EntityToEntityDistance", g(ENTITY) + g(ENTITY2))), "0");
    // One of the two entities is missing, and that is reported once.
    EXPECT_EQ(errors(), "act 0, EntityToEntityDistance: NONEXISTANT_ENTITY;");
}

} // namespace
