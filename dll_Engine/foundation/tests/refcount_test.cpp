/*
 * Checks the lifetime rules of the reference count that MSmartPtr works on. The count sits in the
 * object, starts at zero and follows the smart pointers that take and release it; the release that
 * ends the last hold deletes the object. A destructor that raises a global counter makes deletions
 * visible, so the tests that count them reset it first.
 */
#include "foundation/MSmartPtr.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

int gDeleted = 0;
struct Counted : MCore::MRefCount {
    ~Counted() override { ++gDeleted; }
};
struct Derived : Counted {};

} // namespace

TEST(RefCount, LastReleaseDeletesTheObject) {
    gDeleted = 0;
    Counted* c = new Counted;
    EXPECT_EQ(c->getRefCount(), 0);
    {
        MCore::MSmartPtr<Counted> p(c);
        EXPECT_EQ(c->getRefCount(), 1);
        MCore::MSmartPtr<Counted> q(p);
        EXPECT_EQ(c->getRefCount(), 2);
        p = q; // both hold the same object: nothing changes
        // same is q under another name, so the next line is a self-assignment.
        const MCore::MSmartPtr<Counted>& same = q;
        q = same;
        EXPECT_EQ(c->getRefCount(), 2);
        q.reset();
        EXPECT_EQ(q, nullptr);
        EXPECT_EQ(gDeleted, 0);
    }
    EXPECT_EQ(gDeleted, 1);

    // Assigning another object gives the old one's count back.
    MCore::MSmartPtr<Counted> a(new Counted);
    a = new Counted;
    EXPECT_EQ(gDeleted, 2);
    MCore::MSmartPtr<MCore::MRefCount> base(a); // deletion through the base deletes the whole object
    a.reset();
    EXPECT_EQ(gDeleted, 2);
    base.reset();
    EXPECT_EQ(gDeleted, 3);
}

TEST(RefCount, CopiesStartAtZeroAndContainersHoldOneEach) {
    gDeleted = 0;
    Counted* src = new Counted;
    // Three holders, so a count copied along with the object would show as 3 below.
    MCore::MSmartPtr<Counted> h1(src), h2(src), h3(src);
    // Lives on the stack, so no smart pointer may hold it: its last release would delete it.
    Counted copy(*src);
    EXPECT_EQ(copy.getRefCount(), 0);
    {
        MCore::MSmartPtr<Counted> other(new Counted);
        *other = *src; // assignment keeps the target's count
        EXPECT_EQ(other->getRefCount(), 1);
    }
    EXPECT_EQ(gDeleted, 1);

    std::vector<MCore::MSmartPtr<Counted>> children;
    Counted* shared = new Counted;
    for (int i = 0; i < 3; ++i)
        children.push_back(shared);
    EXPECT_EQ(shared->getRefCount(), 3);
    children.erase(children.begin());
    EXPECT_EQ(shared->getRefCount(), 2);
    children.clear();
    // The other deletion was the assignment's target; src is still held by h1, h2 and h3.
    EXPECT_EQ(gDeleted, 2); // the shared child
}

// The object is on the stack, so a delete inside downcount would free memory that new never gave
// out.
TEST(RefCount, DowncountAtZeroOnlyLowersTheCount) {
    Counted c;
    c.downcount();
    EXPECT_EQ(c.getRefCount(), -1);
}
