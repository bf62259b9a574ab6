/*
 * Checks the bit array's storage size, range checks, indexing proxy, shifts, resizing and copying.
 * The helpers translate between an array and a list of bit indices: make builds an array from such
 * a list, and setBits reads one back in ascending order, so expectations can be written as plain
 * lists.
 */
#include "foundation/MBitArray.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

namespace {

MBitArray make(int bits, std::initializer_list<int> set) {
    MBitArray a(bits);
    for (int b : set)
        a.Enable(b);
    return a;
}

std::vector<int> setBits(const MBitArray& a) {
    std::vector<int> out;
    for (int i = 0; i < a.GetBitCount(); ++i)
        if (a.IsEnabled(i))
            out.push_back(i);
    return out;
}

} // namespace

TEST(MBitArray, WordsRangeAndProxy) {
    // The word count is bits / 32 + 1, so 32 bits already take a second word and an empty array
    // still has one.
    EXPECT_EQ(MBitArray(40).GetWordCount(), 2);
    EXPECT_EQ(MBitArray(32).GetWordCount(), 2);
    EXPECT_EQ(MBitArray(31).GetWordCount(), 1);
    EXPECT_EQ(MBitArray().GetWordCount(), 1);

    MBitArray a(40);
    // Index 40 would still fall inside the second word; it is ignored because the bit count is the
    // limit, not the storage.
    a.Enable(40);
    a.Enable(-1);
    EXPECT_EQ(a.IsEnabled(40), 0);
    EXPECT_TRUE(a.IsEmpty());
    // Any non-zero value sets the bit, here 7.
    a.Set(39, 7);
    a.Enable(0);
    EXPECT_EQ(setBits(a), (std::vector<int>{0, 39}));
    a.Set(0, 0);
    EXPECT_EQ(a.Count(), 1);

    a[5] = true;
    EXPECT_NE(int(a[5]), 0);
    a[5] = false;
    EXPECT_EQ(int(a[5]), 0);
    // Both expressions give the same object, so a reference kept from a[1] cannot stand for a
    // separate bit once a[2] is indexed.
    EXPECT_EQ(&a[1], &a[2]); // one shared proxy

    a.EnableAll();
    EXPECT_EQ(a.Count(), 40); // only the usable bits
    a.DisableAll();
    EXPECT_TRUE(a.IsEmpty());
}

TEST(MBitArray, Shifts) {
    // DOWN moves a bit to a lower index and UP to a higher one. In the 40-bit UP row, 31 crosses
    // into the second word as 32, and 39 falls off the end; in the DOWN row with wrap, 0 comes
    // back as 39.
    const struct {
        int bits;
        std::initializer_list<int> set;
        MBITSHIFT dir;
        int n;
        int wrap;
        std::vector<int> expect;
    } cases[] = {
        {4, {1, 2}, MBITSHIFT_DOWN, 1, 0, {0, 1}},
        {4, {1, 2}, MBITSHIFT_UP, 1, 0, {2, 3}},
        {4, {1, 2}, MBITSHIFT_DOWN, 3, 1, {2, 3}}, // bit i takes bit (i + 3) mod 4
        {4, {1, 2}, MBITSHIFT_UP, 3, 1, {0, 1}},
        {4, {0, 3}, MBITSHIFT_UP, 1, 1, {0, 1}},
        {4, {1, 2}, MBITSHIFT_DOWN, 5, 0, {}}, // more than the bit count: cleared
        {40, {0, 31, 32, 39}, MBITSHIFT_UP, 1, 0, {1, 32, 33}},
        {40, {0, 31, 32, 39}, MBITSHIFT_DOWN, 1, 1, {30, 31, 38, 39}},
        {1, {0}, MBITSHIFT_DOWN, 1, 0, {0}}, // one bit: nothing happens
        {4, {1}, MBITSHIFT(2), 1, 0, {1}},   // unknown direction: nothing
    };
    for (const auto& c : cases) {
        MBitArray a = make(c.bits, c.set);
        a.Shift(c.dir, c.n, c.wrap);
        EXPECT_EQ(setBits(a), c.expect)
            << c.bits << " bits, dir " << c.dir << " n " << c.n << " wrap " << c.wrap;
        // setBits looks only at usable indices, so the count is compared as well.
        EXPECT_EQ(a.Count(), int(c.expect.size()));
    }
}

TEST(MBitArray, ResizeAndCopy) {
    MBitArray a(10);
    a.EnableAll();
    a.Resize(20);
    EXPECT_EQ(a.GetBitCount(), 20);
    // Both sizes fit in one word, so the ten new bits must read as clear even though EnableAll ran
    // on that word before.
    EXPECT_EQ(a.Count(), 10);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(a.IsEnabled(i) != 0, i < 10) << i;

    MBitArray big = make(70, {1, 65});
    MBitArray copy(big);
    EXPECT_EQ(copy.GetWordCount(), 3);
    EXPECT_EQ(setBits(copy), (std::vector<int>{1, 65}));
    copy.Disable(1);
    EXPECT_EQ(big.IsEnabled(1), 1); // its own words

    a = big;
    EXPECT_EQ(a.GetBitCount(), 70);
    EXPECT_EQ(setBits(a), (std::vector<int>{1, 65}));
    // Shrinking to 5 bits drops bit 65 and goes from three words back to one.
    a.Resize(5);
    EXPECT_EQ(a.GetWordCount(), 1);
    EXPECT_EQ(setBits(a), (std::vector<int>{1}));
    EXPECT_EQ(a.Count(), 1);
}
