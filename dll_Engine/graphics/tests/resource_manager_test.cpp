/*
 * Exercises the life of named resources under a manager: creation, reference counts, purging, and
 * making an object again from its stored parameters. Each test builds its own Things, a manager
 * whose factory makes Thing objects, while Thing::live counts the objects that still exist. The
 * manager holds a reference of its own to what create makes; remove gives it up, and
 * deleteUnusedResources then destroys unpinned objects whose count is zero. Handles reach the
 * manager through a static pointer, which is null again once the manager is gone.
 */
#include "graphics/ResourceCreateParams.h"
#include "graphics/TResourceManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The field from keeps the name the object was made with, which can differ from the name the
// manager gives it.
struct Thing : IResource<Thing> {
    explicit Thing(std::string f) : from(std::move(f)) { ++live; }
    ~Thing() override { --live; }
    void dispose() override { disposed = true; }
    std::string from;
    static int live;
};
int Thing::live = 0;

// Makes a thing of any name but those holding "bad"; counts what it makes.
struct Things : TResourceManager<Thing, ResourceCreateParams> {
    int made = 0;
    std::vector<std::string> asked;
    using TResourceManager::add;

protected:
    // A null return stands for a failed load. The name is noted before the check, so asked lists
    // failures too while made counts successes alone.
    Thing* createFromParams(const ResourceCreateParams& p) override {
        asked.push_back(p.name);
        if (std::string(p.name).find("bad") != std::string::npos)
            return nullptr;
        ++made;
        return new Thing(p.name);
    }
};

ResourceCreateParams named(const char* n) {
    return ResourceCreateParams(n);
}

TEST(ResourceManager, CreateReleasePurgeAndMakeAgain) {
    Things m;
    int index;
    {
        ResourceHandle<Thing> h = m.create(named("a/ship.tex"));
        ASSERT_FALSE(h.isNull());
        index = h.getIndex();
        Thing* t = m.getResource(h);
        ASSERT_NE(t, nullptr);
        EXPECT_STREQ(t->getName(), "a/ship.tex");
        EXPECT_EQ(t->getRefCount(), 2); // the manager's and the handle's
        ResourceHandle<Thing> copy = h;
        EXPECT_EQ(t->getRefCount(), 3);
    }
    // The manager's own reference keeps it through a purge.
    EXPECT_EQ(m.getResourceByIndex(index)->getRefCount(), 1);
    m.deleteUnusedResources();
    ASSERT_NE(m.getResourceByIndex(index), nullptr);

    {
        // A handle built from an index takes a reference like any other: 1 + 1 = 2 here, and 1
        // after remove.
        ResourceHandle<Thing> h(index);
        m.remove(h);
        EXPECT_EQ(m.getResourceByIndex(index)->getRefCount(), 1);
        m.deleteUnusedResources();
        EXPECT_NE(m.getResourceByIndex(index), nullptr) << "a handle still refers to it";
    }
    // The handle is gone and the manager's reference was given up, so the count is 0 and this
    // purge destroys the object.
    m.deleteUnusedResources();
    EXPECT_EQ(m.getResourceByIndex(index), nullptr);
    EXPECT_EQ(Thing::live, 0);

    // The record stays: a handle to it makes the object again from the
    // stored parameters, with the manager's reference only.
    ResourceHandle<Thing> again(index);
    Thing* t = m.getResource(again);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->from, "a/ship.tex");
    EXPECT_EQ(t->getRefCount(), 1) << "the handle was taken while the object was absent";
    // Once by create and once by getResource; the purge emptied the record without dropping it.
    EXPECT_EQ(m.made, 2);
    EXPECT_EQ(m.count(), 1);
}

TEST(ResourceManager, NamesMatchWithoutCaseOnlyWhenLoading) {
    Things m;
    ResourceHandle<Thing> a = m.create(named("Data/Ship.TEX"));
    ResourceHandle<Thing> b = m.create(named("data/ship.tex"));
    EXPECT_EQ(a.getIndex(), b.getIndex());
    EXPECT_EQ(m.made, 1);
    EXPECT_TRUE(m.getHandle("data/ship.tex").isNull());
    EXPECT_EQ(m.getHandle("Data/Ship.TEX").getIndex(), a.getIndex());
    // A purged record is made again from its own first parameters.
    ResourceHandle<Thing> none;
    // Both handles must let go first, or the count stays above zero and the purge leaves the
    // object in place.
    a = none;
    b = none;
    m.remove(m.getHandle("Data/Ship.TEX"));
    m.deleteUnusedResources();
    ResourceHandle<Thing> c = m.create(named("DATA/SHIP.TEX"));
    ASSERT_NE(m.getResource(c), nullptr);
    EXPECT_EQ(m.getResource(c)->from, "Data/Ship.TEX");
    // Going through create gives the manager its reference again, besides the one c holds.
    EXPECT_EQ(m.getResource(c)->getRefCount(), 2);
}

TEST(ResourceManager, FailuresGiveTheEmptyHandleAndNull) {
    Things m;
    EXPECT_TRUE(m.create(named("bad.tex")).isNull());
    EXPECT_EQ(m.count(), 0);
    EXPECT_EQ(m.getResource(ResourceHandle<Thing>()), nullptr);
    EXPECT_EQ(m.getResource("nothing"), nullptr);
    EXPECT_EQ(m.getResourceByIndex(-1), nullptr);
    EXPECT_EQ(m.getResourceByIndex(0), nullptr);
    m.remove(ResourceHandle<Thing>()); // nothing happens
    m.remove(ResourceHandle<Thing>(7));
    EXPECT_EQ(m.getResource(ResourceHandle<Thing>(7)), nullptr);
}

TEST(ResourceManager, PinnedObjectsStayAndCountsStopAtZero) {
    Things m;
    // The temporary handle ends with the statement, leaving the manager's reference alone.
    int index = m.create(named("pinned")).getIndex();
    Thing* t = m.getResourceByIndex(index);
    t->setPinned(true);
    // The temporary handle adds one and returns it while remove takes the manager's: 1 + 1 - 1 - 1
    // = 0.
    m.remove(ResourceHandle<Thing>(index));
    EXPECT_EQ(t->getRefCount(), 0);
    t->decRef();
    EXPECT_EQ(t->getRefCount(), 0);
    m.deleteUnusedResources();
    EXPECT_EQ(m.getResourceByIndex(index), t);
}

TEST(ResourceManager, GetByNameMakesAgainWithoutTheManagersReference) {
    Things m;
    int index = m.create(named("x")).getIndex();
    m.remove(ResourceHandle<Thing>(index));
    m.deleteUnusedResources();
    Thing* t = m.getResource("x");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->getRefCount(), 0);
    EXPECT_EQ(m.getResourceByIndex(index), t);
}

TEST(ResourceManager, AddKeepsAnExistingRecordsObject) {
    Things m;
    ResourceHandle<Thing> h = m.add(new Thing("first"), named("k"));
    Thing* first = m.getResource(h);
    EXPECT_STREQ(first->getName(), "k");
    Thing* second = new Thing("second");
    // K matches k without case, so the first record answers and second is left alone.
    ResourceHandle<Thing> h2 = m.add(second, named("K"));
    EXPECT_EQ(h2.getIndex(), h.getIndex());
    EXPECT_EQ(m.getResource(h2), first);
    delete second; // not stored: still the caller's
    EXPECT_TRUE(m.add(nullptr, named("z")).isNull());
}

TEST(ResourceManager, HandlesOutlivingTheManagerDoNothing) {
    ResourceHandle<Thing> h;
    {
        Things m;
        // h refers to the object until after the manager's end, yet must not keep it alive.
        h = m.create(named("x"));
    }
    EXPECT_EQ(ResourceHandle<Thing>::m_rcManager, nullptr);
    EXPECT_EQ(Thing::live, 0);
    ResourceHandle<Thing> copy = h; // must not reach into the gone manager
    EXPECT_EQ(copy.getIndex(), h.getIndex());
}

} // namespace
