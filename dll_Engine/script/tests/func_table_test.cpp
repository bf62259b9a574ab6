/*
 * Checks the table of script functions after start-up: how a row is found, what a row must
 * contain, what parsed signatures look like and how a handler is bound. The fixture builds the
 * table on top of the script types and takes it down before them. Names lead to ids through
 * getFuncId and ids lead to rows through getFunc; the tests follow that path and compare the rows
 * with figures written out here.
 */
#include "ScriptTypesFixture.h"

#include "script/Event.h"
#include "script/Func.h"
#include "script/Type.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

class FuncTable : public ScriptTypesFixture {
protected:
    // The base set-up comes first because the rows are parsed against the script types, and init
    // fails without them. A fatal assertion here also keeps the test body from running on a table
    // that was not built.
    void SetUp() override {
        ScriptTypesFixture::SetUp();
        ASSERT_TRUE(Func::init()) << Func::initError();
    }
    void TearDown() override {
        // The reverse of SetUp: the table goes while the types it was built from still exist.
        Func::shutdown();
        ScriptTypesFixture::TearDown();
    }
};

// Both handlers report through this counter. They add 1 and 100, so the total tells which one ran:
// 101 means one call of each.
int handlerCalls = 0;
void countingHandler(Action*, void*, void*) {
    ++handlerCalls;
}
void otherHandler(Action*, void*, void*) {
    handlerCalls += 100;
}

TEST_F(FuncTable, LookupsByNameAndId) {
    struct Case {
        const char* name;
        int id;
        int category;
        int kind;
    } cases[] = {
        {"WaitUntil", 0, 0, 2},
        {"SaveGroup", 12, 2, 1},
        {"IntFromEnum", 35, 1, 0},
        {"CollectionWithRemovedEntity", 107, 2, 0},
        {"WaitDiplomaticAnswer", 108, 5, 2},
        {"RespondToLongRangeAttacks", 297, 8, 1},
        {"PrototypeEqual", 298, 1, 0},
        {"UseResourcesOutsideAreasStyleEqual", 367, 1, 0},
        {"Attack", 368, 3, 2},
        {"BeInJumpGate", 406, 3, 2},
        {"ActivateUIElement", 407, 7, 1},
        {"MeasureCameraMovement", 415, 7, 2},
        {"SetGridMode", 416, 7, 1},
        {"Countdown", 424, 7, 2},
        {"DiplomacyAnswerButtons", 425, 7, 1},
        {"Skip", 432, 6, 2},
        {"EnableProduction", 456, 6, 2},
        {"WaitSkip", 457, 9, 2},
        {"WaitEntityEnteredRange", 482, 9, 2},
        {"WaitShipDied", 484, 9, 2},
        {"WaitShipLeftSpecificRegion", 489, 9, 2},
        {"WaitPatrolDetectedEnemy", 516, 9, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Func::getFuncId(c.name), c.id);
        const Func* f = Func::getFunc(c.id);
        EXPECT_STREQ(f->name, c.name);
        EXPECT_EQ(f->category, c.category);
        EXPECT_EQ(f->kind, c.kind);
        // The category decides, not the name: WaitUntil (category 0) and WaitDiplomaticAnswer
        // (category 5) must not count as wait events.
        EXPECT_EQ(f->isWaitEvent(), c.category == 9);
    }
    // Names match by exact case. A miss, an empty name and null give -1, because 0 is a real id,
    // that of WaitUntil.
    EXPECT_EQ(Func::getFuncId("waituntil"), -1);
    EXPECT_EQ(Func::getFuncId("WAITUNTIL"), -1);
    EXPECT_EQ(Func::getFuncId("NoSuchFunction"), -1);
    EXPECT_EQ(Func::getFuncId(""), -1);
    EXPECT_EQ(Func::getFuncId(nullptr), -1);
    EXPECT_STREQ(Func::getCategoryString(9), "Wait_Event");
    EXPECT_STREQ(Func::getErrorString(11), "NONEXISTANT_RELATIVE_ENTITY");
}

// Walks the table by id and checks rules that hold across rows, so a mistyped row shows up even if
// no other test names it.
TEST_F(FuncTable, EveryRowHoldsItsKindsAndTypes) {
    int kinds[3] = {};
    for (int id = 0; id < Func::getNumFunctions(); ++id) {
        const Func* f = Func::getFunc(id);
        ASSERT_TRUE(f->name && f->name[0]) << id;
        ++kinds[f->kind];
        // A collection result keeps its depth in returnCollection, so the return type alone does
        // not settle whether a row gives a value.
        bool isVoid = f->returnType == Type::VOID && f->returnCollection == 0;
        EXPECT_EQ(f->kind != Func::EXPRESSION, isVoid) << f->name;
        // An untyped collection has type id -1 and passes by its collection depth of 1; another
        // parameter without a type fails.
        for (int i = 0; i < f->paramCount; ++i)
            EXPECT_TRUE(f->params[i].typeId >= 0 || f->params[i].collection == 1) << f->name;
        // The description has a placeholder per parameter.
        int marks = 0;
        for (const char* p = f->description; *p; ++p)
            marks += *p == '%';
        // Ids 407 to 431 are exempt from the placeholder count.
        if (id < 407 || id > 431) {
            EXPECT_EQ(marks, f->paramCount) << f->name;
        }
    }
    // 222 + 130 + 165 = 517 rows, that is ids 0 to 516. Adding a row or changing its kind means
    // changing these figures.
    EXPECT_EQ(kinds[Func::EXPRESSION], 222);
    EXPECT_EQ(kinds[Func::INSTANT], 130);
    EXPECT_EQ(kinds[Func::LATENT], 165);
}

TEST_F(FuncTable, SignaturesFromTheFamilies) {
    // Equality of a value type.
    const Func* eq = Func::getFunc(298);
    ASSERT_EQ(eq->paramCount, 2);
    EXPECT_EQ(eq->params[0].typeId, Type::PROTOTYPE);
    EXPECT_STREQ(eq->params[1].name, "value2");
    EXPECT_EQ(eq->returnType, Type::BOOL);
    EXPECT_STREQ(eq->description, "% is %");

    // A unit order ends with the entities and counts its recipients.
    const Func* slow = Func::getFunc(Func::getFuncId("SlowMove"));
    ASSERT_EQ(slow->paramCount, 3);
    EXPECT_EQ(slow->params[0].typeId, Type::POINT);
    EXPECT_EQ(slow->params[1].typeId, Type::FLOAT);
    EXPECT_EQ(slow->params[2].typeId, Type::ENTITY);
    EXPECT_EQ(slow->params[2].collection, 1);
    ASSERT_EQ(slow->localCount, 1);
    EXPECT_STREQ(slow->locals[0].name, "recipientsLeft");
    const Func* upgrade = Func::getFunc(Func::getFuncId("Upgrade"));
    EXPECT_TRUE(upgrade->params[0].fixed);
    // An order without arguments of its own has just the entities.
    EXPECT_EQ(Func::getFunc(Func::getFuncId("Stop"))->paramCount, 1);

    // An interface order drops the request id and describes its event.
    const Func* fade = Func::getFunc(417);
    ASSERT_EQ(fade->paramCount, 3);
    EXPECT_STREQ(fade->params[0].name, "party");
    EXPECT_STREQ(fade->description, "to %: fade screen to % during % seconds");

    // A wait: target, criteria, the late condition over the data, triggerOnce.
    const Func* near = Func::getFunc(482);
    ASSERT_EQ(near->paramCount, 5);
    EXPECT_STREQ(near->params[0].name, "target");
    EXPECT_STREQ(near->params[2].name, "range");
    EXPECT_TRUE(near->params[3].late);
    EXPECT_STREQ(near->params[3].name, "condition");
    ASSERT_EQ(near->params[3].lateCount, 1);
    EXPECT_STREQ(near->params[3].lateParams[0].name, "approachingEntity");
    EXPECT_STREQ(near->params[4].name, "triggerOnce");
    ASSERT_EQ(near->localCount, 1);
    EXPECT_EQ(near->locals[0].collection, 1);
    const Func* died = Func::getFunc(484);
    ASSERT_EQ(died->paramCount, 2);
    // This wait has no target or criteria, so the late condition comes first, with two values of
    // its own.
    EXPECT_EQ(died->params[0].lateCount, 2);
    EXPECT_EQ(died->localCount, 0);

    // Empty locals texts give none.
    EXPECT_EQ(Func::getFunc(0)->localCount, 0);
    EXPECT_EQ(Func::getFunc(2)->localCount, 2);
}

TEST_F(FuncTable, RegisterBindsOneRowAndReplaces) {
    handlerCalls = 0;
    int id = Func::getFuncId("Attack");
    EXPECT_FALSE(Func::getFunc(id)->call(nullptr, nullptr, nullptr)); // unbound: refused, not a crash
    EXPECT_EQ(handlerCalls, 0);
    EXPECT_TRUE(Func::registerPtr("Attack", countingHandler));
    EXPECT_TRUE(Func::getFunc(id)->call(nullptr, nullptr, nullptr));
    EXPECT_EQ(handlerCalls, 1);
    // Binding one name must leave the neighbouring row unbound.
    EXPECT_EQ(Func::getFunc(id + 1)->handler, nullptr);
    // A second registration replaces the first: 1 + 100 = 101. Had both handlers run, the total
    // would be 102.
    EXPECT_TRUE(Func::registerPtr("Attack", otherHandler));
    Func::getFunc(id)->call(nullptr, nullptr, nullptr);
    EXPECT_EQ(handlerCalls, 101);
    EXPECT_FALSE(Func::registerPtr("attack", countingHandler));
    EXPECT_FALSE(Func::registerPtr("NoSuchFunction", countingHandler));
}

TEST_F(FuncTable, StartUpCheckRefusesRowsOfUnknownTypes) {
    // Built before the script types exist, every type text is unknown: the
    // check names the first row, shows it and leaves no half-built table.
    Func::shutdown();
    Type::shutdown();
    // Cleared so that the single box counted below is the one from init.
    boxes.clear();
    EXPECT_FALSE(Func::init());
    EXPECT_EQ(Func::initError(), "script function 0 WaitUntil: unknown type VVoid");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Error: script function 0 WaitUntil: unknown type VVoid");
    EXPECT_EQ(Func::getFuncId("WaitUntil"), -1);
    // After the failed build getFunc still gives a row that can be read, but an empty one with a
    // null name.
    EXPECT_EQ(Func::getFunc(0)->name, nullptr);
    // With the types back, the same init succeeds and drops the old error text. It also leaves
    // types and table built for TearDown.
    ASSERT_TRUE(Type::init());
    EXPECT_TRUE(Func::init());
    EXPECT_TRUE(Func::initError().empty());
}

} // namespace
