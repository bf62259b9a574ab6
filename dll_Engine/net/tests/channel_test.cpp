/*
 * Checks how a Channel's cursor behaves while entries are added and removed during a walk. A walk
 * starts with resetIterator, and getNextDataBlock then moves the cursor until it returns null.
 * removeCurrentDataBlock takes out the entry under the cursor and hands the block to the caller,
 * who deletes it.
 */
#include "net/Channel.h"
#include "net/DataBlock.h"

#include <gtest/gtest.h>

namespace {
// The id serves as participantId too, which is how the tests tell the blocks apart.
DataBlock* block(int id) {
    return new DataBlock(id, MESSAGE, id, 0, 0, nullptr);
}
} // namespace

TEST(Channel, EmptyWalkEndsAtOnce) {
    Channel c(0);
    c.resetIterator();
    EXPECT_EQ(c.getNextDataBlock(), nullptr);
    EXPECT_TRUE(c.isEmpty());
    EXPECT_EQ(c.getCurrentDataBlock(), nullptr);
    EXPECT_EQ(c.removeCurrentDataBlock(), nullptr);
}

TEST(Channel, RemovingEveryBlockDuringAWalk) {
    Channel c(1);
    for (int i = 1; i <= 3; ++i)
        c.addDataBlockToEnd(block(i));
    c.resetIterator();
    std::vector<int> seen;
    for (DataBlock* b = c.getNextDataBlock(); b; b = c.getNextDataBlock()) {
        seen.push_back(b->participantId);
        // Removal must leave the cursor so that the next call returns the following block, neither
        // skipping one nor ending early.
        delete c.removeCurrentDataBlock();
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(c.size(), 0);
}

TEST(Channel, RemovingOnlyTheLastEndsTheWalk) {
    Channel c(0);
    for (int i = 1; i <= 2; ++i)
        c.addDataBlockToEnd(block(i));
    c.resetIterator();
    EXPECT_EQ(c.getNextDataBlock()->participantId, 1);
    EXPECT_EQ(c.getNextDataBlock()->participantId, 2);
    delete c.removeCurrentDataBlock();
    // With the last entry gone the walk must end, not start again at block 1.
    EXPECT_EQ(c.getNextDataBlock(), nullptr);
    EXPECT_EQ(c.size(), 1);
}

TEST(Channel, LateAdditionsAreReturnedNext) {
    Channel c(0);
    c.resetIterator();
    // The null does not finish the walk for good: a block added later is still returned without a
    // reset.
    EXPECT_EQ(c.getNextDataBlock(), nullptr);
    c.addDataBlockToEnd(block(1));
    EXPECT_EQ(c.getNextDataBlock()->participantId, 1) << "first block of an empty channel";
    EXPECT_EQ(c.getNextDataBlock(), nullptr);
    c.addDataBlockToEnd(block(2));
    EXPECT_EQ(c.getNextDataBlock()->participantId, 2) << "added after the walk ended";
    c.addDataBlockToEnd(block(3));
    EXPECT_EQ(c.getNextDataBlock()->participantId, 3) << "the cursor on an entry is untouched";
    EXPECT_FALSE(c.isEmpty());
    c.clear();
    EXPECT_TRUE(c.isEmpty());
    EXPECT_EQ(c.size(), 0);
}

TEST(Channel, EmptyEntriesAreSkipped) {
    Channel c(0);
    c.addDataBlockToEnd(nullptr);
    c.addDataBlockToEnd(block(1));
    c.addDataBlockToEnd(nullptr);
    c.addDataBlockToEnd(block(2));
    c.resetIterator();
    EXPECT_EQ(c.getNextDataBlock()->participantId, 1);
    DataBlock* taken = c.removeCurrentDataBlock();
    EXPECT_EQ(c.getNextDataBlock()->participantId, 2) << "the empty entry behind the removed one is skipped";
    EXPECT_EQ(c.getNextDataBlock(), nullptr);
    // Empty entries count towards the size: four were added and one was removed.
    EXPECT_EQ(c.size(), 3);
    delete taken;
}
