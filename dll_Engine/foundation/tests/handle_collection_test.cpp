/*
 * Checks handle comparison, text and pooled allocation, then how Collection adds, finds, removes
 * and copies elements under its duplicate rule. Two kinds of sameness run through the tests:
 * operator== and the one-argument equalTo look at the id alone, while operator< and the
 * two-argument equalTo also look at the index. Collection follows the first kind, so a group holds
 * one handle per id when duplicates are refused, whereas an ordered map follows the second.
 */
#include "foundation/Collection.h"
#include "foundation/Handle.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>

TEST(Handle, EqualityByIdOrderByIndexThenId) {
    EXPECT_TRUE(Handle(3, 17) == Handle(5, 17));
    EXPECT_FALSE(Handle(3, 17) != Handle(5, 17));
    EXPECT_TRUE(Handle(3, 17).equalTo(Handle(5, 17)));
    EXPECT_FALSE(Handle(5, 17).equalTo(3, 17));
    EXPECT_TRUE(Handle(5, 17).equalTo(5, 17));
    EXPECT_TRUE(Handle(3, 1) != Handle(3, 2));

    // The index decides first and the id breaks ties: (1, 9) comes before (2, 0) despite its
    // larger id. An equal pair is not less either way, as ordered containers require.
    struct Less {
        Handle a, b;
        bool less;
    } cases[] = {
        {Handle(1, 9), Handle(2, 0), true},    {Handle(2, 0), Handle(1, 9), false},
        {Handle(2, 0), Handle(2, 1), true},    {Handle(2, 1), Handle(2, 1), false},
        {Handle(-1, -1), Handle(0, -5), true},
    };
    for (const Less& c : cases)
        EXPECT_EQ(c.a < c.b, c.less) << c.a.toString() << " < " << c.b.toString();

    // Ordered maps of handles tell handles with the same id apart by index.
    std::map<Handle, int> m;
    // These keys are equal by operator==, yet std::map asks only operator<, so both entries stay.
    m[Handle(3, 17)] = 1;
    m[Handle(5, 17)] = 2;
    EXPECT_EQ(m.size(), 2u);
}

TEST(Handle, NullTextAndDestruction) {
    Handle h;
    EXPECT_TRUE(h.isDummy());
    EXPECT_STREQ(h.toString(), "(-1, -1)");
    EXPECT_TRUE(Handle::dummy().isDummy());
    h.set(4, 2);
    EXPECT_FALSE(h.isDummy());
    EXPECT_STREQ(h.toString(), "(4, 2)");
    Handle copy(h);
    EXPECT_TRUE(copy.equalTo(4, 2));
    copy.setDummy();
    EXPECT_TRUE(copy.isDummy());
}

TEST(Handle, SinglyAllocatedHandlesComeFromTheirPool) {
    TRecycler<Handle>& pool = Handle::recycler;
    EXPECT_STREQ(pool.getFolderName(), "World");
    EXPECT_STREQ(pool.getClassName(), "Handle");
    Handle* a = new Handle(1, 2);
    delete a;
    // Read after the delete, so the rise by one below comes from the reuse and not from the
    // freeing.
    int recycled = pool.getRecycled();
    Handle* b = new Handle(3, 4);
    EXPECT_EQ(static_cast<void*>(a), static_cast<void*>(b));
    EXPECT_EQ(pool.getRecycled(), recycled + 1);
    delete b;
}

TEST(Collection, DuplicateRuleAddRemove) {
    Collection<int> unique(false);
    EXPECT_TRUE(unique.add(5));
    EXPECT_FALSE(unique.add(5));
    EXPECT_EQ(unique.getSize(), 1);

    Collection<int> c; // duplicates allowed
    for (int x : {7, 1, 7, 2, 7})
        EXPECT_TRUE(c.add(x));
    // Removing one takes the first match and keeps the order: 7 1 7 2 7 becomes 1 7 2 7.
    EXPECT_TRUE(c.remove(7, false));
    ASSERT_EQ(c.getSize(), 4);
    EXPECT_EQ(c[0], 1);
    EXPECT_EQ(c[1], 7);
    EXPECT_TRUE(c.remove(7, true));
    ASSERT_EQ(c.getSize(), 2);
    EXPECT_EQ(c[0], 1);
    EXPECT_EQ(c[1], 2);
    EXPECT_FALSE(c.remove(7, true));

    // Without duplicates "all" does not matter: only one can be there.
    Collection<int> u2(false);
    u2.add(3);
    EXPECT_TRUE(u2.remove(3, true));
    EXPECT_TRUE(u2.isEmpty());
}

TEST(Collection, HandlesCompareById) {
    Collection<Handle> group(false);
    EXPECT_TRUE(group.add(Handle(1, 10)));
    EXPECT_FALSE(group.add(Handle(2, 10))); // same id, other slot: the same object
    EXPECT_TRUE(group.contains(Handle(9, 10)));
    // The probe matches by id only, and get hands back the stored element, so its real index 1 can
    // be recovered.
    Handle probe(0, 10);
    Handle* found = group.get(probe);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->getIndex(), 1);
    Handle missing(0, 11);
    EXPECT_EQ(group.get(missing), nullptr);
}

TEST(Collection, BulkOperationsAndSelfSet) {
    Collection<int64_t> a;
    for (int64_t x : {1, 2, 3})
        a.add(x);
    Collection<int64_t> b(false);
    b.add(int64_t(2));
    b.add(&a); // 2 is refused again
    ASSERT_EQ(b.getSize(), 3);
    EXPECT_EQ(b[0], 2);
    EXPECT_EQ(b[1], 1);
    EXPECT_EQ(b[2], 3);

    // Clearing the target before copying would empty the source as well when both are the same
    // collection.
    a.set(&a);
    EXPECT_EQ(a.getSize(), 3);
    const Collection<int64_t>& same = a;
    a = same;
    EXPECT_EQ(a.getSize(), 3);

    Collection<int64_t> c;
    c.set(&b);
    EXPECT_EQ(c.getSize(), 3);
    c.remove(&a);
    EXPECT_TRUE(c.isEmpty());

    // The copy takes over the duplicate rule along with the elements.
    Collection<int64_t> copy(b);
    EXPECT_FALSE(copy.getAllowDuplicates());
    EXPECT_EQ(copy.getSize(), 3);

    int x = 1, y = 1;
    Collection<int*> ptrs;
    ptrs.add(&x);
    EXPECT_TRUE(ptrs.contains(&x));
    EXPECT_FALSE(ptrs.contains(&y)); // pointers compare by address
}
