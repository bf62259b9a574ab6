/*
 * Checks the engine's allocator and the recycling pools of classes that derive from TRecycled. The
 * allocator tests install a scripted allocator, sleep and message box through hooks, then read the
 * globals those fakes fill in. The pool tests run new and delete on small types and compare the
 * pool's alive, dead, peak and recycled counts after the steps. A pool is static in its class and
 * outlives a test, so the tests call freeMemory before they rely on exact counts. The last test
 * looks up the same figures in the printed statistics table.
 */
#include "foundation/RecycleStats.h"
#include "foundation/TRecycled.h"
#include "foundation/engineAlloc.h"
#include "platform/MessageBox.h"

#include "TextLines.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// ---- engineAlloc ---------------------------------------------------------

std::vector<std::size_t> gRequests;
// How many of the coming fakeAlloc calls return null. With 2 here, the third request is the first
// to reach malloc.
int gFailuresLeft = 0;
int gSleeps = 0;
// Records the size before it decides the outcome, so gRequests counts failed attempts as well as
// the one that succeeds.
void* fakeAlloc(std::size_t size) {
    gRequests.push_back(size);
    if (gFailuresLeft > 0) {
        --gFailuresLeft;
        return nullptr;
    }
    return std::malloc(size);
}
// Counts the pause instead of waiting; 1500 retries of 10 ms would otherwise hold the test up for
// 15 seconds.
void fakeSleep(int ms) {
    EXPECT_EQ(ms, 10);
    ++gSleeps;
}

// Buttons for answerBox to press, front first. An empty list presses Cancel, so an unexpected box
// cannot keep a test retrying for ever.
std::vector<int> gAnswers;
std::string gBoxText, gBoxCaption;
int gBoxStyle = 0, gBoxes = 0;
// Keeps the text, caption and style of the latest box only, while gBoxes counts all of them since
// the last reset.
int answerBox(const char* text, const char* caption, int style) {
    gBoxText = text;
    gBoxCaption = caption;
    gBoxStyle = style;
    ++gBoxes;
    // front() on an empty vector is undefined, so the empty case is settled before the list is
    // read.
    int a = gAnswers.empty() ? IDCANCEL : gAnswers.front();
    if (!gAnswers.empty())
        gAnswers.erase(gAnswers.begin());
    return a;
}

// Puts the fakes in place for one test and the former hooks back afterwards, so the pool tests in
// this program do not run on them. The counters are globals, hence the reset in SetUp.
struct AllocFixture : testing::Test {
    void SetUp() override {
        gRequests.clear();
        gFailuresLeft = 0;
        gSleeps = 0;
        gBoxes = 0;
        gAnswers.clear();
        old = setEngineAllocHooks({fakeAlloc, fakeSleep});
        oldBox = platform::setMessageBoxHandler(answerBox);
    }
    void TearDown() override {
        setEngineAllocHooks(old);
        platform::setMessageBoxHandler(oldBox);
    }
    EngineAllocHooks old;
    platform::MessageBoxHandler oldBox;
};

} // namespace

// The size reaches the hook rounded up to a multiple of four: 5 becomes 8 and 9 becomes 12. Zero
// still asks for 4, so the caller gets a real block.
TEST_F(AllocFixture, RoundsUpToWholeWords) {
    const struct {
        int size;
        std::size_t asked;
    } cases[] = {{1, 4}, {4, 4}, {5, 8}, {8, 8}, {9, 12}, {0, 4}};
    for (const auto& c : cases) {
        // Emptied for each case, so the single request found below belongs to this size.
        gRequests.clear();
        void* p = engineAlloc(c.size);
        ASSERT_NE(p, nullptr);
        engineFree(p);
        ASSERT_EQ(gRequests.size(), 1u);
        EXPECT_EQ(gRequests[0], c.asked) << c.size;
    }
    EXPECT_EQ(gBoxes, 0);
}

TEST_F(AllocFixture, RetriesThenAsksRetryOrCancel) {
    // 1500 failures: the box comes after 1000, Retry starts counting again,
    // and the block arrives on the 1501st attempt without a second box.
    gFailuresLeft = 1500;
    gAnswers = {IDRETRY};
    void* p = engineAlloc(5);
    ASSERT_NE(p, nullptr);
    engineFree(p);
    EXPECT_EQ(gRequests.size(), 1501u);
    // There are as many sleeps as failed attempts; the attempt that succeeds adds none.
    EXPECT_EQ(gSleeps, 1500);
    EXPECT_EQ(gBoxes, 1);
    // The message gives the rounded size, 8, not the 5 that was asked for.
    EXPECT_EQ(gBoxText, "Memory allocation failed (8 bytes)!");
    EXPECT_EQ(gBoxCaption, "ERROR: NOT ENOUGH MEOMORY");
    EXPECT_EQ(gBoxStyle, MB_ICONERROR | MB_RETRYCANCEL);

    // Cancel gives up with null.
    gRequests.clear();
    // Far more failures than the test uses up, so only the Cancel answer can end the loop.
    gFailuresLeft = 1 << 30;
    gAnswers = {IDRETRY, IDCANCEL};
    gBoxes = 0;
    EXPECT_EQ(engineAlloc(12), nullptr);
    EXPECT_EQ(gBoxes, 2);
    // Two rounds of 1000 attempts: Retry starts the second and Cancel ends it.
    EXPECT_EQ(gRequests.size(), 2000u);
}

// ---- pools -----------------------------------------------------------------

namespace {

// Two 32-bit fields and no virtual functions make 8 bytes, the object size that the table rows
// below expect.
struct Small : TRecycled<Small> {
    int32_t a = 1, b = 2;
    // The part before the dot becomes the folder heading in the table, the part after it the name
    // of the row.
    static const char* getClassName() { return "TestPools.Small"; }
};

// The virtual destructor matters: it makes delete through a Pooled pointer use the operator delete
// and the size of the object's real class. The derived-class tests depend on that.
struct Pooled : TRecycled<Pooled> {
    virtual ~Pooled() {}
    int32_t value = 0;
    static const char* getClassName() { return "TestPools.Pooled"; }
};
// A derived class that does not declare a pool of its own.
struct BiggerChild : Pooled {
    // Makes the object larger than a Pooled block, so a recycled block could not hold it.
    char payload[256];
};

// A derived class with its own pool.
struct PooledChild : TRecycled<PooledChild, Pooled> {
    char extra[40];
    static const char* getClassName() { return "TestPools.PooledChild"; }
};

// The name has no dot, so its row is expected under Uncategorized.
struct Camera : TRecycled<Camera> {
    int32_t x = 0;
    static const char* getClassName() { return "Camera"; }
};

// Compares whole lines, padding included, and returns the first match or -1.
int lineIndex(const std::vector<std::string>& lines, const std::string& text) {
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i] == text)
            return int(i);
    return -1;
}

// Formats a row as the table does: name, object size, alive, dead, max alive, max dead, recycled.
// A short name gives 3 + 20 + 6 * 13 = 101 characters, well within the buffer.
std::string row(const char* name, int a, int b, int c, int d, int e, int f) {
    char buf[200];
    std::snprintf(buf, sizeof(buf), "   %-20s %12d %12d %12d %12d %12d %12d", name, a, b, c, d, e, f);
    return buf;
}

} // namespace

TEST(Pool, ReusesTheBlockFreedLastAndCounts) {
    TRecycler<Pooled>& pool = Pooled::recycler;
    pool.freeMemory();
    ASSERT_EQ(pool.getAlive(), 0);
    Pooled* first = new Pooled;
    delete first;
    Pooled* second = new Pooled;
    EXPECT_EQ(static_cast<void*>(second), static_cast<void*>(first));
    EXPECT_EQ(pool.getRecycled(), 1);
    EXPECT_EQ(pool.getAlive(), 1);
    EXPECT_EQ(pool.getDead(), 0);
    // The peak stays at 1 although the block has left the free list again.
    EXPECT_EQ(pool.getMaxDead(), 1);

    // Two freed: the last one freed comes back first.
    Pooled* third = new Pooled;
    delete second;
    delete third;
    EXPECT_EQ(pool.getDead(), 2);
    EXPECT_EQ(pool.getMaxAlive(), 2);
    Pooled* again = new Pooled;
    EXPECT_EQ(static_cast<void*>(again), static_cast<void*>(third));

    pool.freeMemory();
    EXPECT_EQ(pool.getDead(), 0);
    EXPECT_EQ(pool.getRecycled(), 0);
    // The alive peak restarts from the objects still living, here the one in again, and not from
    // zero.
    EXPECT_EQ(pool.getMaxAlive(), pool.getAlive());
    EXPECT_EQ(pool.getMaxDead(), 0);
    delete again; // still pooled after freeMemory
    EXPECT_EQ(pool.getDead(), 1);
    pool.freeMemory();
}

TEST(Pool, DerivedClassWithoutPoolGetsItsOwnSize) {
    TRecycler<Pooled>& pool = Pooled::recycler;
    pool.freeMemory();
    Pooled* base = new Pooled;
    delete base; // one small block waits on the free list
    ASSERT_EQ(pool.getDead(), 1);
    Pooled* child = new BiggerChild;
    // The larger child must not receive the waiting block, and its creation leaves both pool
    // counts as they were.
    EXPECT_NE(static_cast<void*>(child), static_cast<void*>(base));
    EXPECT_EQ(pool.getDead(), 1);
    EXPECT_EQ(pool.getAlive(), 0);
    // Fills all 256 bytes, so a block that was only big enough for Pooled would be overrun here.
    std::memset(static_cast<BiggerChild*>(child)->payload, 0x5a, sizeof(BiggerChild::payload));
    delete child; // through the base: back to the C library, not into the pool
    EXPECT_EQ(pool.getDead(), 1);
    EXPECT_EQ(pool.getAlive(), 0);
    pool.freeMemory();
}

TEST(Pool, DerivedClassWithItsOwnPool) {
    TRecycler<Pooled>& base = Pooled::recycler;
    TRecycler<PooledChild>& own = PooledChild::recycler;
    base.freeMemory();
    own.freeMemory();
    EXPECT_EQ(own.getObjectSize(), int(sizeof(PooledChild)));
    Pooled* child = new PooledChild;
    EXPECT_EQ(own.getAlive(), 1);
    EXPECT_EQ(base.getAlive(), 0);
    delete child; // through the base: back to the child's pool
    EXPECT_EQ(own.getDead(), 1);
    EXPECT_EQ(base.getDead(), 0);
    Pooled* again = new PooledChild;
    EXPECT_EQ(again, child);
    delete again;
    own.freeMemory();
}

TEST(Pool, PlacementFormsAndStatisticsTable) {
    alignas(Small) unsigned char storage[sizeof(Small)];
    // This form builds the object in the caller's storage, so the destructor is called by hand and
    // delete must not be used.
    Small* placed = new (static_cast<void*>(storage)) Small;
    EXPECT_EQ(static_cast<void*>(placed), static_cast<void*>(storage));
    placed->~Small();

    TRecycler<Small>& pool = Small::recycler;
    pool.freeMemory();
    Small* s[4];
    // The form of new with a number, file and line draws from the pool too; the alive count in the
    // table includes these objects.
    for (Small*& p : s)
        p = new (1, __FILE__, __LINE__) Small;
    // Leaves one free block, so the null placement that follows has to return exactly this
    // address.
    delete s[3];
    Small* fromNull = new (static_cast<void*>(nullptr)) Small; // null: a pooled block
    EXPECT_EQ(static_cast<void*>(fromNull), static_cast<void*>(s[3]));
    delete fromNull;
    // 3 alive, 1 dead, max alive 4, max dead 1, recycled 1, object size 8.
    Camera* cam = new Camera;

    RecycleStats* stats = RecycleStats::instance();
    std::vector<std::string> counts = linesOf(*stats->print(false));
    char header[200];
    std::snprintf(header, sizeof(header), "   %20s %12s %12s %12s %12s %12s %12s", "", "object size", "alive",
                  "dead", "max alive", "max dead", "recycled");
    EXPECT_EQ(counts[0], header);
    int folder = lineIndex(counts, "TestPools");
    ASSERT_GE(folder, 1);
    // Pools of one folder stand together under one heading.
    int smallRow = lineIndex(counts, row("Small", 8, 3, 1, 4, 1, 1));
    ASSERT_GT(smallRow, folder);
    int pooledRow = -1;
    // Walks the indented rows under the heading; the first line without the indent ends the
    // folder.
    for (size_t i = folder + 1; i < counts.size() && counts[i].rfind("   ", 0) == 0; ++i)
        if (counts[i].find("Pooled") != std::string::npos)
            pooledRow = int(i);
    EXPECT_GT(pooledRow, folder);
    int uncategorized = lineIndex(counts, "Uncategorized");
    ASSERT_GE(uncategorized, 1);
    EXPECT_EQ(counts[uncategorized + 1].find("   Camera "), 0u);
    EXPECT_EQ(counts[counts.size() - 2], "");
    EXPECT_EQ(counts.back(), ""); // no total in count mode

    std::vector<std::string> bytes = linesOf(*stats->print(true));
    // Both modes print the same number of lines, because the last one is present but empty in
    // count mode.
    EXPECT_EQ(bytes.size(), counts.size());
    // Each count is multiplied by the object size of 8: 3 alive give 24 bytes, a peak of 4 gives
    // 32.
    EXPECT_NE(lineIndex(bytes, row("Small", 8, 24, 8, 32, 8, 8)), -1);
    EXPECT_EQ(bytes.back().find("   Total "), 0u);

    delete cam;
    for (int i = 0; i < 3; ++i)
        delete s[i];
    stats->freeMemory();
    EXPECT_EQ(pool.getDead(), 0);
    EXPECT_EQ(Camera::recycler.getDead(), 0);
}
