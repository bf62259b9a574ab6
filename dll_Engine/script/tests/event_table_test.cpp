/*
 * Checks the table of script events: names to ids, the structures parsed from each event's texts
 * and their sizes. The last test then compares it with the function table, which is built from the
 * same event rows. Event ids are positions that other tables count on, so the tests name them as
 * plain numbers. Func is started only where it is needed and shut down there, while the fixture
 * looks after Event.
 */
#include "ScriptTypesFixture.h"

#include "script/Event.h"
#include "script/Func.h"
#include "script/Type.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class EventTable : public ScriptTypesFixture {
protected:
    void SetUp() override {
        ScriptTypesFixture::SetUp();
        Event::init();
    }
    // Runs in the reverse order of SetUp: the events refer to types by id, so they go before the
    // base fixture is taken down.
    void TearDown() override {
        Event::shutdown();
        ScriptTypesFixture::TearDown();
    }
};

// Names match exactly, case included, so "orderdone" is not found. Unknown, empty and null names
// all give -1.
TEST_F(EventTable, LookupsByName) {
    struct Case {
        const char* name;
        int id;
    } cases[] = {{"ShipDied", 0},
                 {"OrderDone", 7},
                 {"ActivateUIElement", 31},
                 {"Skip", 56},
                 {"EnableProduction", 80},
                 {"EntityEnteredRange", 81},
                 {"ShipEnteredSpecificRegion", 83},
                 {"ShipLeftSpecificRegion", 84},
                 {"orderdone", -1},
                 {"", -1},
                 {"NoSuchEvent", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Event::getEventId(c.name), c.id);
    }
    EXPECT_EQ(Event::getEventId(nullptr), -1);
}

TEST_F(EventTable, DataStructuresAndSizes) {
    // No data at all.
    for (int id : {11, 14, 28, 76}) {
        EXPECT_EQ(Event::getEvent(id)->dataCount, 0) << id;
        EXPECT_EQ(Event::getEvent(id)->dataSize, 0) << id;
    }
    const Event* done = Event::getEvent(7);
    ASSERT_EQ(done->dataCount, 5);
    // Types without a constant in Type are looked up by name. The order of the fields matters, as
    // the size is computed from them in sequence.
    const int types[] = {Type::INT, Type::getTypeId("OrderDoneStatus"), Type::INT, Type::getTypeId("Ship"),
                         Type::ENTITY};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(done->data[i].typeId, types[i]) << i;
    EXPECT_EQ(done->dataSize, Type::calcStructureSize(done->data, 5));
    EXPECT_GT(done->dataSize, 0);
    EXPECT_EQ(Event::getEvent(43)->dataCount, 6);
    // The text has an empty declaration after the party, which must not count as a field.
    EXPECT_EQ(Event::getEvent(36)->dataCount, 1); // "VParty party; ;"

    for (int id = 0; id < Event::COUNT; ++id) {
        const Event* e = Event::getEvent(id);
        // Events from 81 on are the specific ones, tied to a target. All before them must have no
        // target, criteria or state.
        EXPECT_EQ(e->specific, id >= 81 ? 1 : 0) << id;
        EXPECT_LE(e->dataCount, Event::MAX_FIELDS);
        if (id < 81) {
            EXPECT_EQ(e->criteriaCount, 0);
            EXPECT_EQ(e->stateCount, 0);
            EXPECT_EQ(e->targetSize, 0);
        }
    }
    const Event* inRange = Event::getEvent(81);
    EXPECT_EQ(inRange->target[0].typeId, Type::ENTITY);
    EXPECT_EQ(inRange->targetSize, Type::getType(Type::ENTITY)->getSize(0));
    EXPECT_EQ(inRange->criteriaCount, 2);
    EXPECT_EQ(inRange->stateCount, 1);
    // The state is a collection, so the wait can remember several things between polls and not
    // just one.
    EXPECT_EQ(inRange->state[0].collection, 1);
    EXPECT_EQ(Event::getEvent(83)->target[0].typeId, Type::REGION);
    EXPECT_EQ(Event::getEvent(83)->criteriaCount, 0);
}

TEST_F(EventTable, WaitsFindTheirEvents) {
    ASSERT_TRUE(Func::init()) << Func::initError();
    const Func* skip = Func::getFunc(457);
    EXPECT_STREQ(skip->name, "WaitSkip");
    // Adding 4 skips the "Wait" in front of the event's name. The waits start with event 56, so
    // function 457 is WaitSkip.
    EXPECT_EQ(Event::getEventId(skip->name + 4), 56);
    for (int id = 0; id < Func::COUNT; ++id) {
        const Func* f = Func::getFunc(id);
        if (!f->isWaitEvent())
            continue;
        int e = Event::getEventId(f->name + 4);
        ASSERT_GE(e, 0) << f->name;
        // Interface requests have orders instead of waits, so no wait may lead to an event in that
        // range.
        EXPECT_FALSE(e >= Event::FIRST_REQUEST && e < Event::FIRST_COMMAND) << f->name;
        // The condition's late values are the event's data.
        const ParamInfo& condition = f->params[f->paramCount - 2];
        EXPECT_EQ(condition.lateCount, Event::getEvent(e)->dataCount) << f->name;
    }
    // The interface orders and postings follow the events one for one.
    for (int k = 0; k < 25; ++k) {
        EXPECT_STREQ(Func::getFunc(407 + k)->name, Event::getEvent(31 + k)->name);
        EXPECT_STREQ(Func::getFunc(432 + k)->name, Event::getEvent(56 + k)->name);
    }
    Func::shutdown();
}

} // namespace
