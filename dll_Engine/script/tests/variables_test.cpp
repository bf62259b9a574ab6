/*
 * Checks collections of script values, the variables that hold values or collections, and the
 * lists that save and load those variables. Collections are tested first, for duplicates,
 * equality, ownership and nesting, because a variable of level 1 or more keeps one as its value.
 * Variables then go through text files in the fixture's tree, where names are taken relative to
 * its bin directory, so "global.var" is "bin/global.var". The last tests start the framework and
 * follow the global variables from a world's file into a saved game and back.
 */
#include "ScriptTypesFixture.h"

#include "foundation/File.h"
#include "foundation/Handle.h"
#include "flow/EngineState.h"
#include "framework/Framework.h"
#include "script/Sequence.h"
#include "script/Type.h"
#include "script/VCollection.h"
#include "script/Variable.h"
#include "script/VariableList.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>

namespace {

using Collections = ScriptTypesFixture;
using Variables = ScriptTypesFixture;

// Builds a collection of ints in the given order, duplicates included. Level 0 in the constructor
// is the level of the elements, so the collection itself is a value of level 1.
std::unique_ptr<VCollection> ints(std::initializer_list<int> values) {
    auto c = std::make_unique<VCollection>(Type::INT, 0);
    for (int v : values) {
        // This word is gone after each turn of the loop, so the tests depend on the collection
        // holding its value and not its address.
        int32_t w = v;
        c->add(&w);
    }
    return c;
}

// A new entity value, made as a collection expects its elements.
void* entity(int index, int id, int typeId = Type::ENTITY) {
    void* v = Type::getType(typeId)->newValue(0, nullptr);
    static_cast<Handle*>(v)->set(index, id);
    return v;
}

std::unique_ptr<VCollection> entities(std::initializer_list<int> ids, int typeId = Type::ENTITY) {
    auto c = std::make_unique<VCollection>(typeId, 0);
    for (int id : ids) {
        // Each id gets index 0. An accepted value belongs to the collection, and a refused one,
        // such as a repeated id, stays with the caller and is deleted here.
        void* v = entity(0, id, typeId);
        if (!c->add(v))
            Type::getType(typeId)->deleteValue(0, v, true);
    }
    return c;
}

TEST_F(Collections, EntityCollectionsAreSetsOtherKindsKeepDuplicates) {
    auto set = entities({1, 2});
    // Another index but the same id as an element of the set. The id decides, so it is refused.
    void* again = entity(7, 1);
    EXPECT_FALSE(set->add(again)); // the caller keeps a refused value
    Type::getType(Type::ENTITY)->deleteValue(0, again, true);
    EXPECT_EQ(set->getSize(), 2);
    // Subtypes of the entity are sets too.
    EXPECT_EQ(entities({4, 4, 4}, 35)->getSize(), 1);

    EXPECT_EQ(ints({1, 1})->getSize(), 2);

    // A list of entity lists accepts equal lists.
    VCollection lists(Type::ENTITY, 1);
    for (int i = 0; i < 2; ++i) {
        VCollection* inner = static_cast<VCollection*>(Type::getType(Type::ENTITY)->newValue(1, nullptr));
        inner->add(entity(0, 9));
        // The cast to void* adds the inner collection as one element. Passed as a VCollection*, it
        // would have its own elements added instead.
        EXPECT_TRUE(lists.add(static_cast<void*>(inner)));
    }
    EXPECT_EQ(lists.getSize(), 2);
}

// Collections are equal when they have the same size and hold the same values, whatever the order.
// How often a value occurs is not compared: {1, 1, 2} equals {1, 2, 2}, as both have three
// elements and contain 1 and 2. Each pair is compared from both sides, so the result may not
// depend on which one is asked.
TEST_F(Collections, Equality) {
    struct Case {
        std::initializer_list<int> a, b;
        bool equal;
    } cases[] = {
        {{1, 1, 2}, {1, 2, 2}, true},
        {{1, 2}, {1, 2, 2}, false},
        {{1, 2}, {2, 1}, true},
        {{}, {}, true},
        {{1}, {2}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(*ints(c.a) == *ints(c.b), c.equal);
        EXPECT_EQ(*ints(c.b) == *ints(c.a), c.equal);
    }
    EXPECT_TRUE(*entities({1, 2, 3}) == *entities({3, 1, 2}));
    EXPECT_FALSE(*entities({1, 2}) == *entities({1, 2, 3}));
    EXPECT_TRUE(ints({1, 2, 2})->contains(ints({2, 1}).get()));
    // The empty collection is contained in the empty one.
    EXPECT_TRUE(ints({})->contains(ints({}).get()));
}

TEST_F(Collections, Text) {
    // The methods write into the caller's buffer, which has to have this size.
    char text[Type::TEXT_SIZE];
    ints({4, 5, 6, 7})->toString(text, true);
    // The number in brackets is the full size, but no more than three elements are written; the
    // dots stand for the rest.
    EXPECT_STREQ(text, "[4]:{ 4, 5, 6... }");
    ints({})->toString(text, true);
    EXPECT_STREQ(text, "[0]:{  }");
    ints({1, 2, 3})->toString(text, true);
    EXPECT_STREQ(text, "[3]:{ 1, 2, 3 }");
    VCollection nested(Type::INT, 1);
    // The outer collection takes over the inner one, so the unique_ptr has to let go of it or it
    // would be deleted twice.
    nested.add(static_cast<void*>(ints({8}).release()));
    nested.toString(text, true);
    EXPECT_STREQ(text, "[1]:{ [1]:{ 8 } }");
}

TEST_F(Collections, CopiesOwnTheirElements) {
    VCollection strings(Type::STRING, 0);
    char* s = static_cast<char*>(Type::getType(Type::STRING)->newValue(0, nullptr));
    std::strcpy(s, "first");
    ASSERT_TRUE(strings.add(s));
    VCollection copy(Type::STRING, 0);
    copy = strings;
    // The collection took over s itself, so this changes the element inside strings. The copy
    // still reads "first", which shows that it made an element of its own.
    std::strcpy(s, "changed");
    EXPECT_STREQ(static_cast<const char*>(copy.element(0)), "first");
    // Adding a collection to itself doubles it once.
    copy.add(&copy);
    // The elements to add have to be fixed before the first is added, or the loop would run after
    // its own growing end. One element becomes two.
    EXPECT_EQ(copy.getSize(), 2);
    // Slots are not served raw.
    EXPECT_FALSE(copy.remove(0, true));
    EXPECT_EQ(copy.get(0), nullptr);
}

TEST_F(Collections, OnlyCollectionsOfOneLayoutMix) {
    VCollection strings(Type::STRING, 0);
    char* s = static_cast<char*>(Type::getType(Type::STRING)->newValue(0, nullptr));
    std::strcpy(s, "text");
    strings.add(s);
    auto numbers = ints({1});
    // Strings and ints have different value layouts, so neither call adds anything and both sizes
    // stay at 1.
    numbers->add(&strings);
    strings.add(numbers.get());
    EXPECT_EQ(numbers->getSize(), 1);
    EXPECT_EQ(strings.getSize(), 1);
    EXPECT_FALSE(numbers->contains(&strings));
    EXPECT_FALSE(*numbers == strings);
    // A ship set joins an entity set: the values are alike.
    auto all = entities({1});
    // Of the ids 2 and 1, the second is already there and is dropped, so the set grows from one to
    // two.
    all->add(entities({2, 1}, 35).get());
    EXPECT_EQ(all->getSize(), 2);
    VCollection lists(Type::INT, 1);
    lists.add(numbers.get());
    EXPECT_TRUE(lists.isEmpty()); // another nesting
}

TEST_F(Collections, SaveAndLoadNested) {
    VCollection lists(Type::INT, 1);
    lists.add(static_cast<void*>(ints({1, 2}).release()));
    lists.add(static_cast<void*>(ints({}).release()));
    // A collection built with element level 1 is saved as a value of level 2. Each collection
    // writes its size and then its elements, so the lines are the outer size 2, the list 2, 1, 2,
    // and a single 0 for the empty list. The tab goes before every line, at both depths.
    EXPECT_EQ(saved(Type::INT, 2, &lists, 1), "\t2\n\t2\n\t1\n\t2\n\t0\n");

    VCollection back(Type::INT, 1);
    ASSERT_TRUE(loaded(Type::INT, 2, &back, saved(Type::INT, 2, &lists)));
    EXPECT_TRUE(back == lists);
}

TEST_F(Collections, AShortFileLeavesTheCollectionAsItWas) {
    // No size at all, two elements of three, one of two, and empty lines where the second int
    // should be.
    for (const char* text : {"", "3\n1\n2\n", "2\n1\n", "2\n1\n\n\n"}) {
        SCOPED_TRACE(text);
        auto c = ints({9});
        EXPECT_FALSE(loaded(Type::INT, 1, c.get(), text));
        // The old element survives a failed read, so the new ones may replace it only after all
        // have been read.
        EXPECT_TRUE(*c == *ints({9}));
    }
    // Strings that do not read fail the collection.
    VCollection strings(Type::STRING, 0);
    EXPECT_FALSE(loaded(Type::STRING, 1, &strings, "1\nno quote\n"));
    EXPECT_TRUE(strings.isEmpty());
    // A count far beyond the file ends with the file.
    auto c = ints({9});
    // The count comes from the file, so it may not be used to set memory aside: two billion words
    // would take 8 GB.
    EXPECT_FALSE(loaded(Type::INT, 1, c.get(), "2000000000\n1\n"));
}

TEST_F(Collections, LoadedEntitySetsDropDuplicates) {
    auto set = entities({});
    // The count covers the lines, duplicates among them. All three are read, the second 5 is
    // dropped, and the load succeeds with two elements.
    ASSERT_TRUE(loaded(Type::ENTITY, 1, set.get(), "3\n5\n5\n6\n"));
    EXPECT_EQ(set->getSize(), 2);
}

TEST_F(Variables, AGlobalIntSavesAndReadsBack) {
    VariableList list;
    Variable* counter = new Variable(3, "counter", Type::INT, 0);
    *static_cast<int32_t*>(counter->getValue()) = 5;
    list.add(counter);
    ASSERT_TRUE(list.save("global.var"));
    // The layout the loader expects: a marker line "v:", then type name, level, id and name, then
    // the value with one tab, and "end" after the last variable.
    EXPECT_EQ(tree.read("bin/global.var"), "variables\n\nv:\nInt 0 3 counter\n\t5\nend\n\n");

    VariableList back;
    ASSERT_TRUE(back.load("global.var"));
    ASSERT_EQ(back.size(), 1);
    Variable* v = back.getVariable(3);
    ASSERT_NE(v, nullptr);
    EXPECT_STREQ(v->getName(), "counter");
    EXPECT_EQ(v->getTypeId(), Type::INT);
    EXPECT_EQ(*static_cast<int32_t*>(v->getValue()), 5);
    // Variable names are found without regard to case, and -1 stands for no such variable.
    EXPECT_EQ(back.getVariableId("COUNTER"), 3);
    EXPECT_EQ(back.getVariableId("other"), -1);
}

TEST_F(Variables, EveryKindOfValueReadsBack) {
    VariableList list;
    Variable* name = new Variable(1, "name", Type::STRING, 0);
    std::strcpy(static_cast<char*>(name->getValue()), "two words");
    list.add(name);
    Variable* where = new Variable(2, "where", Type::POINT, 0);
    // Negative zero is there to check the sign, which the comparison of values below cannot see.
    static_cast<float*>(where->getValue())[0] = -0.0f;
    static_cast<float*>(where->getValue())[2] = 0.1f;
    list.add(where);
    Variable* fleet = new Variable(4, "fleet", Type::ENTITY, 1);
    // The indexes 2 and 3 are not written to the file. The fleets still compare equal because
    // entities are compared by id.
    static_cast<VCollection*>(fleet->getValue())->add(entity(2, 11));
    static_cast<VCollection*>(fleet->getValue())->add(entity(3, 12));
    list.add(fleet);
    Variable* dir = new Variable(9, "dir", Type::LINEAR_DIRECTION, 0);
    *static_cast<int32_t*>(dir->getValue()) = 1;
    list.add(dir);
    // Its value is not set, so the initial one has to be saved and read back too.
    list.add(new Variable(10, "fresh", Type::FLOAT, 0));
    ASSERT_TRUE(list.save("global.var"));

    VariableList back;
    ASSERT_TRUE(back.load("global.var"));
    ASSERT_EQ(back.size(), list.size());
    // Goes by position, so the order of the variables has to survive as well.
    for (int i = 0; i < list.size(); ++i) {
        const Variable* a = list.get(i);
        const Variable* b = back.get(i);
        SCOPED_TRACE(a->getName());
        EXPECT_EQ(a->getId(), b->getId());
        EXPECT_EQ(a->getCollection(), b->getCollection());
        EXPECT_TRUE(
            Type::getType(a->getTypeId())->valueEqual(a->getCollection(), a->getValue(), b->getValue()));
    }
    EXPECT_EQ(std::signbit(static_cast<float*>(back.get(1)->getValue())[0]), true);
}

TEST_F(Variables, AnUnknownTypeFailsTheLoadNamingIt) {
    // The first variable is sound, so the load gets as far as the unknown type on the seventh
    // line, which the message has to name along with the file.
    tree.write("bin/global.var", "variables\n\nv:\nInt 0 1 a\n\t5\nv:\nGizmo 0 2 b\n\t5\nend\n");
    VariableList list;
    EXPECT_FALSE(list.load("global.var"));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("\"Gizmo\""), std::string::npos) << boxes[0];
    EXPECT_NE(boxes[0].find("global.var(7)"), std::string::npos) << boxes[0];
}

TEST_F(Variables, BadVariableLinesAreRefused) {
    const char* texts[] = {
        "v:\nInt 0 1\n",            // three fields
        "v:\nInt -1 1 a\n\t5\n",    // a negative level
        "v:\nInt 99999 1 a\n\t5\n", // deeper than any reader may recurse
        "v:\n",                     // nothing after the marker
        "v:\nInt 0 1 \r\t\n\t5\n",  // a name of nothing but a line end
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        tree.write("bin/bad.var", text);
        VariableList list;
        EXPECT_FALSE(list.load("bad.var"));
    }
}

TEST_F(Variables, LoadStopsAtEndAndSkipsOtherLines) {
    tree.write("bin/g.var", "variables\n// a note\nv:\nBool 0 2 flag\n\ttrue\nEND\nv:\nInt 0 3 after\n\t1\n");
    VariableList list;
    // The load replaces what the list held: this variable is gone afterwards, and just "flag"
    // remains.
    list.add(new Variable(8, "old", Type::INT, 0));
    ASSERT_TRUE(list.load("g.var"));
    ASSERT_EQ(list.size(), 1);
    // "END" ends the reading in either case, so variable 3 behind it is not taken.
    EXPECT_EQ(list.get(0)->getId(), 2);
    EXPECT_FALSE(list.load("missing.var"));
}

TEST_F(Variables, FreeIdsCountOnFromTheLargest) {
    VariableList list;
    EXPECT_EQ(list.findFreeId(), 1);
    VariableList seven;
    seven.add(new Variable(7, "a", Type::INT, 0));
    seven.add(new Variable(2, "b", Type::INT, 0));
    // The largest id is 7, not the last one added, so the first free one is 8. From then on the
    // list counts up from its own number, giving 9 next even though 20 was added in between.
    EXPECT_EQ(seven.findFreeId(), 8);
    seven.add(new Variable(20, "c", Type::INT, 0));
    EXPECT_EQ(seven.findFreeId(), 9); // the list is not looked at again
}

TEST_F(Variables, AssignmentTakesTheValueOfTheSameKindOnly) {
    Variable a(1, "a", Type::STRING, 0), b(1, "b", Type::STRING, 0), n(1, "n", Type::INT, 0);
    std::strcpy(static_cast<char*>(b.getValue()), "copied");
    EXPECT_TRUE(a.assignValue(b));
    EXPECT_STREQ(static_cast<char*>(a.getValue()), "copied");
    // A string is not put into an int variable. One made with an id alone has no type yet and
    // refuses every value here.
    EXPECT_FALSE(n.assignValue(b));
    Variable untyped(5);
    EXPECT_FALSE(untyped.assignValue(b));
}

class GlobalVariables : public Variables {
protected:
    void SetUp() override {
        // The base set-up has to be called by hand, since gtest runs just the overriding method.
        // The framework is started after it, as the tests read the globals from its engine state.
        Variables::SetUp();
        startFramework("../worlds/w");
    }
};

TEST_F(GlobalVariables, ASequenceFileFillsTheGlobals) {
    // The lines before "variables" and after "end" belong to other parts of a sequence file and
    // are passed over.
    tree.write("worlds/w/global.var", "name intro\nstuff\nvariables\nv:\nInt 0 4 lives\n\t3\nend\nactions\n");
    ASSERT_TRUE(Sequence::loadGlobalVariables("../worlds/w/global.var"));
    VariableList* globals = Framework::framework->engineState->globals;
    ASSERT_EQ(globals->size(), 1);
    EXPECT_EQ(*static_cast<int32_t*>(globals->getVariable(4)->getValue()), 3);
    tree.write("worlds/w/none.var", "nothing here\n");
    ASSERT_TRUE(Sequence::loadGlobalVariables("../worlds/w/none.var"));
    // A file without a variables part loads successfully and leaves the globals empty, so the one
    // from the first file is gone. A missing file is what makes the load fail.
    EXPECT_EQ(globals->size(), 0);
    EXPECT_FALSE(Sequence::loadGlobalVariables("../worlds/w/missing.var"));
}

TEST_F(GlobalVariables, ASaveKeepsTheGlobalValues) {
    tree.write("worlds/w/global.var",
               "variables\nv:\nInt 0 4 lives\n\t3\nv:\nString 0 5 said\n\t\"\"\nend\n");
    EngineState* state = Framework::framework->engineState;
    // Fills the globals from the world's file, which is why it has to be written first.
    state->initGameStart();
    VariableList* globals = state->globals;
    ASSERT_EQ(globals->size(), 2);
    *static_cast<int32_t*>(globals->getVariable(4)->getValue()) = 1;
    std::strcpy(static_cast<char*>(globals->getVariable(5)->getValue()), "hello");
    // Writing a file here creates the directory that the save goes into.
    tree.write("save/s/.keep", "");
    ASSERT_TRUE(state->save("../save/s"));
    // The world's initial values come back first, then the saved ones.
    ASSERT_TRUE(state->load("../save/s"));
    // The world's file says 3 and the save says 1, so the saved value has to be applied last. The
    // list fetched before the load is read again here, which means the load has to refill it and
    // not put another in its place.
    EXPECT_EQ(*static_cast<int32_t*>(globals->getVariable(4)->getValue()), 1);
    EXPECT_STREQ(static_cast<char*>(globals->getVariable(5)->getValue()), "hello");
}

} // namespace
