// Determinism through the headless match runner on the world "first": a
// match played again from its start, and a match saved and loaded, give the
// same checksums tick by tick as the match played straight on.
#include "FlowFixture.h"

#include "session/MatchRunner.h"
#include "ships/DNA.h"
#include "ships/Gene.h"

#include <vector>

namespace {

using Lockstep = FlowTest;

std::vector<uint32_t> from(const std::vector<uint32_t>& all, size_t first) {
    return std::vector<uint32_t>(all.begin() + long(first), all.end());
}

TEST_F(Lockstep, CommandParsing) {
    std::vector<MatchRunner::Command> list;
    ASSERT_TRUE(MatchRunner::parseCommands("# tick id words\n\n3 59 0 17\n4 58 1\n", list));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].tick, 3);
    EXPECT_EQ(list[0].eventId, 59);
    EXPECT_EQ(list[0].words, (std::vector<int32_t>{0, 17}));
    for (const char* bad : {"3\n", "-1 59\n", "3 x\n", "3 59 99999999999\n"}) {
        std::vector<MatchRunner::Command> none;
        EXPECT_FALSE(MatchRunner::parseCommands(bad, none)) << bad;
        EXPECT_TRUE(none.empty());
    }
}

TEST_F(Lockstep, ASavedMatchGoesOnAsTheMatchPlayedStraightOn) {
    ASSERT_TRUE(hostAndLaunch("first"));
    MatchRunner runner(game);
    const std::string start = runner.save("start");
    ASSERT_FALSE(start.empty());
    runner.run(20);
    const std::string t20 = runner.save("t20");
    ASSERT_FALSE(t20.empty());
    runner.run(20);
    const std::vector<uint32_t> straight = runner.totals();
    ASSERT_EQ(straight.size(), 40u);

    // Played again from its start.
    MatchRunner again(game);
    ASSERT_TRUE(again.load(start.c_str()));
    again.run(40);
    EXPECT_EQ(again.totals(), straight);

    // Loaded at tick 20.
    MatchRunner loaded(game);
    ASSERT_TRUE(loaded.load(t20.c_str()));
    EXPECT_EQ(fw->getTickCount(), 20);
    loaded.run(20);
    ASSERT_EQ(loaded.totals().size(), 40u);
    EXPECT_EQ(from(loaded.totals(), 20), from(straight, 20));
}

} // namespace
