/*
 * Runs the collection functions of the script engine through small one-action scripts and checks
 * what they leave in globals. Each test fills list globals directly, has evaluate() run an
 * expression whose value goes into a result global, and reads that global back. Errors gather in
 * Action::numErrors across evaluations, so a test sets it to zero before the part whose errors it
 * counts. Entity sets are compared by the entity ids of their handles, in order.
 */
#include "BuiltinFixture.h"

#include "world/Group.h"

#include <gtest/gtest.h>

namespace {

// Globals 10-12: two float lists and an Int list; 13 a second entity set
// and 14 an entity set for results.
class Collections : public BuiltinFixture {
protected:
    // These ids go on after the fixture's 3-9; one test adds a further list at 15.
    enum { FLOATS = 10, INTS = 12, SET2 = 13, RESULT = 14 };

    void SetUp() override {
        BuiltinFixture::SetUp();
        addGlobal(FLOATS, "floats", Type::FLOAT, 1);
        addGlobal(INTS, "ints", Type::INT, 1);
        addGlobal(SET2, "set2", Type::ENTITY, 1);
        addGlobal(RESULT, "result", Type::ENTITY, 1);
    }

    // Valid only for globals added with the last argument 1, whose value is a VCollection; the
    // others hold a plain value.
    VCollection* list(int id) {
        return static_cast<VCollection*>(Sequence::globals()->getVariable(id)->getValue());
    }
    // Clears first, so the cases of one test do not pile up. The address passed is that of the
    // loop's own variable, so the list has to hold copies.
    void fill(int id, const std::vector<float>& values) {
        list(id)->clear();
        for (float v : values)
            steps::addCopy(list(id), &v);
    }
    void fillInts(const std::vector<int32_t>& values) {
        list(INTS)->clear();
        for (int32_t v : values)
            steps::addCopy(list(INTS), &v);
    }
    // Leaves out the slot index, so two handles with the same id look alike here.
    std::vector<int> ids(int id) {
        std::vector<int> out;
        for (int i = 0; i < list(id)->getSize(); ++i)
            out.push_back(static_cast<const Handle*>(list(id)->element(i))->getId());
        return out;
    }
};

TEST_F(Collections, FloatMeasures) {
    struct Case {
        std::vector<float> values;
        const char* func;
        float expected;
    };
    // All-negative values would expose a maximum search that begins at zero. Empty lists must give
    // 0, also for the average, where the divisor would be zero. The values are exact in binary, so
    // they can be compared for equality.
    const Case cases[] = {
        {{-3.0f, -1.0f, -2.0f}, "CollectionMaximum", -1.0f},
        {{-3.0f, -1.0f, -2.0f}, "CollectionMinimum", -3.0f},
        {{}, "CollectionMaximum", 0.0f},
        {{}, "CollectionAverage", 0.0f},
        {{1.0f, 2.0f}, "CollectionAverage", 1.5f},
        {{1.0f, 2.0f, 4.5f}, "CollectionSum", 7.5f},
    };
    for (const Case& k : cases) {
        fill(FLOATS, k.values);
        // A value no case expects: if the evaluation stored nothing, the cases that expect 0 would
        // otherwise pass by accident.
        setGlobal(NUMBER, 99.0f);
        ASSERT_TRUE(evaluate(NUMBER, f(k.func, g(FLOATS))));
        EXPECT_EQ(global<float>(NUMBER), k.expected) << k.func << " of " << k.values.size();
    }
    // Duplicates count towards the size, so 1, 2, 2 gives 3.
    fill(FLOATS, {1.0f, 2.0f, 2.0f});
    ASSERT_TRUE(evaluate(COUNT, f("CollectionSize", g(FLOATS))));
    EXPECT_EQ(global<int32_t>(COUNT), 3);
}

TEST_F(Collections, ComparisonsCheckTheirTypes) {
    addToGroup(0, 1);
    addToGroup(1, 2);
    // The same two handles as in the group but in reverse order, so equality must not depend on
    // order.
    Handle b(1, 2), a(0, 1);
    steps::addCopy(list(SET2), &b);
    steps::addCopy(list(SET2), &a);
    struct Case {
        std::string body;
        bool expected;
        const char* error;
    };
    auto ints = [&](std::vector<int32_t> v) { fillInts(v); };
    const Case cases[] = {
        {f("CollectionEqual", g(GROUP) + g(SET2)), true, ""},
        {f("CollectionContainsCollection", g(GROUP) + g(SET2)), true, ""},
        {f("CollectionEqual", g(INTS) + g(GROUP)), false, "act 0, CollectionEqual: TYPE_MISMATCH;"},
        {f("CollectionContainsCollection", g(INTS) + g(GROUP)), false,
         "act 0, CollectionContainsCollection: TYPE_MISMATCH;"},
    };
    // Two ints against the two handles of the group: with equal sizes the comparison gets as far
    // as the type check and reports the mismatch.
    ints({1, 2});
    for (const Case& k : cases) {
        Action::numErrors = 0;
        ASSERT_TRUE(evaluate(FLAG, k.body));
        EXPECT_EQ(global<int32_t>(FLAG) != 0, k.expected) << k.body;
        EXPECT_EQ(errors(), k.error) << k.body;
    }
    // Lists allow duplicates: (1, 2) and (1, 2, 2) differ by size, and a
    // size difference decides before any type check.
    addGlobal(15, "ints2", Type::INT, 1);
    for (int32_t v : {1, 2, 2})
        steps::addCopy(list(15), &v);
    Action::numErrors = 0;
    ASSERT_TRUE(evaluate(FLAG, f("CollectionEqual", g(INTS) + g(15))));
    EXPECT_FALSE(global<int32_t>(FLAG));
    // Three ints against two handles: the types differ here too, but the size settles it first, so
    // no TYPE_MISMATCH may be reported.
    ints({1, 2, 3});
    ASSERT_TRUE(evaluate(FLAG, f("CollectionEqual", g(INTS) + g(GROUP))));
    EXPECT_FALSE(global<int32_t>(FLAG));
    EXPECT_EQ(Action::numErrors, 0);
}

TEST_F(Collections, EntitySetsAreBuiltFromCopies) {
    Entity* e1 = spawnEntity("one");
    Entity* e2 = spawnEntity("two");
    const Handle h1 = e1->getHandle(), h2 = e2->getHandle();
    addToGroup(h1.getIndex(), h1.getId());
    addToGroup(-1, 777); // names no entity
    addToGroup(h2.getIndex(), h2.getId());

    // The handle that names no entity is dropped, and the others keep their order.
    ASSERT_TRUE(evaluate(RESULT, f("ExistingEntitiesFromCollection", g(GROUP))));
    EXPECT_EQ(ids(RESULT), (std::vector<int>{h1.getId(), h2.getId()}));

    // Removing by id: the stored slot index does not matter.
    setHandle(ENTITY, 55, 777);
    ASSERT_TRUE(evaluate(RESULT, f("CollectionWithRemovedEntity", g(GROUP) + g(ENTITY))));
    EXPECT_EQ(ids(RESULT), (std::vector<int>{h1.getId(), h2.getId()}));
    // Adding one already held changes nothing.
    setHandle(ENTITY, h2.getIndex(), h2.getId());
    ASSERT_TRUE(evaluate(RESULT, f("CollectionWithAddedEntity", g(GROUP) + g(ENTITY))));
    // 777 stays in the result: adding, unlike the existing-entities filter, does not drop handles
    // without an entity.
    EXPECT_EQ(ids(RESULT), (std::vector<int>{h1.getId(), 777, h2.getId()}));
    // The functions above built their results from copies, so the source group still has its three
    // handles.
    EXPECT_EQ(group()->getSize(), 3);

    // Takes the draw to land on the first of the three elements; a change in how the draw is made
    // can break this check.
    ASSERT_TRUE(evaluate(ENTITY2, f("RandomEntityFromCollection", g(GROUP))));
    EXPECT_EQ(global<int32_t>(ENTITY2, 4), h1.getId());
    group()->clear();
    // An empty collection has nothing to draw from and gives the handle -1, -1.
    ASSERT_TRUE(evaluate(ENTITY2, f("RandomEntityFromCollection", g(GROUP))));
    EXPECT_EQ(global<int32_t>(ENTITY2, 0), -1);
    EXPECT_EQ(global<int32_t>(ENTITY2, 4), -1);

    // The entity is not checked for existence: even a handle of -1, -1 becomes a set of one
    // element.
    setHandle(ENTITY, -1, -1);
    ASSERT_TRUE(evaluate(RESULT, f("GroupFromEntity", g(ENTITY))));
    EXPECT_EQ(ids(RESULT), (std::vector<int>{-1}));
}

TEST_F(Collections, ChoosingEvaluatesTheConditionPerEntity) {
    Entity* e1 = spawnEntity("one");
    Entity* e2 = spawnEntity("two");
    const Handle h1 = e1->getHandle(), h2 = e2->getHandle();
    // InstanceName of the late entity is "two".
    const std::string isTwo = f("StringEqual", f("InstanceName", "p\n0\n") + c("\"two\""));
    // Without a collection argument the choice is made among the entities of the world, here the
    // two just spawned.
    ASSERT_TRUE(evaluate(RESULT, f("ChooseEntities", isTwo)));
    EXPECT_EQ(ids(RESULT), (std::vector<int>{h2.getId()}));

    // A handle without entity is skipped before the condition runs: the
    // condition would report it.
    addToGroup(-1, 777);
    addToGroup(h1.getIndex(), h1.getId());
    addToGroup(h2.getIndex(), h2.getId());
    Action::numErrors = 0;
    ASSERT_TRUE(evaluate(RESULT, f("ChooseEntitiesFromCollection", g(GROUP) + isTwo)));
    EXPECT_EQ(ids(RESULT), (std::vector<int>{h2.getId()}));
    EXPECT_EQ(Action::numErrors, 0);

    // Three handles give two radii, because the one without an entity is skipped here as well. The
    // error count still runs from the reset above, so the check after this covers both
    // evaluations.
    ASSERT_TRUE(evaluate(FLOATS, f("FloatAttributesFromGroup", g(GROUP) + f("EntityRadius", "p\n0\n"))));
    EXPECT_EQ(list(FLOATS)->getSize(), 2);
    EXPECT_EQ(Action::numErrors, 0);

    // ENTITY has not been set in this test yet, so it matches no member of the group.
    ASSERT_TRUE(evaluate(FLAG, f("EntityBelongsToCollection", g(ENTITY) + g(GROUP))));
    EXPECT_FALSE(global<int32_t>(FLAG));
    setHandle(ENTITY, h1.getIndex(), h1.getId());
    ASSERT_TRUE(evaluate(FLAG, f("EntityBelongsToCollection", g(ENTITY) + g(GROUP))));
    EXPECT_TRUE(global<int32_t>(FLAG));
}

// The two handles are made up and no entity is spawned for them, so the set must come straight
// from the group, without a check that the entities exist.
TEST_F(Collections, LastSpawnedSetReadsTheWorldsOwnGroup) {
    world->getLastSpawnedGroup()->add(Handle(3, 41));
    world->getLastSpawnedGroup()->add(Handle(4, 42));
    ASSERT_TRUE(evaluate(RESULT, f("LastSpawnedSet", "")));
    EXPECT_EQ(ids(RESULT), (std::vector<int>{41, 42}));
}

} // namespace
