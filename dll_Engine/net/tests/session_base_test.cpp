// The session base, participants, the delay and the network log.
#include "foundation/EngineHooks.h"
#include "net/NetLog.h"
#include "net/Participant.h"
#include "net/Session.h"
#include "platform/FileSystem.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

// Checks the session's participant list, the turn delay setting and the log that writes one text
// file per tick. Participants are stored by id, so adding an id again replaces the earlier entry
// and iteration follows the ids, not the order of adding. The delay and the tick hook are
// process-wide, so the tests that change them save the old values and put them back at the end.
TEST(SessionBase, ParticipantsByIdInAscendingOrder) {
    Session s(476, 0, 80, nullptr, nullptr);
    Participant* first = s.addParticipant(5);
    Participant* second = s.addParticipant(5);
    EXPECT_NE(first, second);
    EXPECT_EQ(s.getNofParticipants(), 1);
    EXPECT_EQ(s.getParticipant(5), second);
    s.addParticipant(2);
    s.addParticipant(new Participant(9));
    std::vector<int> ids;
    // The iterator must be reset before a walk, and null marks its end. The ids were added as 5,
    // 2, 9.
    s.resetParticipantIterator();
    while (Participant* p = s.getNextParticipant())
        ids.push_back(p->id);
    EXPECT_EQ(ids, (std::vector<int>{2, 5, 9}));
    EXPECT_TRUE(s.removeParticipant(2));
    EXPECT_FALSE(s.removeParticipant(2));
    EXPECT_EQ(s.getParticipant(2), nullptr);
}

TEST(SessionBase, DelayInTurnsSetsBothAndRefusesNonsense) {
    const int saved = Session::DELAY_IN_TURNS, savedTick = Session::TickDelay;
    Session::setDelayInTurns(6);
    EXPECT_EQ(Session::DELAY_IN_TURNS, 6);
    EXPECT_EQ(Session::TickDelay, 6);
    for (int bad : {0, -1, Session::MAX_DELAY_IN_TURNS + 1}) {
        Session::setDelayInTurns(bad);
        EXPECT_EQ(Session::DELAY_IN_TURNS, 6) << bad;
    }
    // The fields are written directly, so each gets back its own saved value without passing the
    // setter's range check.
    Session::DELAY_IN_TURNS = saved;
    Session::TickDelay = savedTick;
}

namespace {
int logTick = 0;
int tickNow() {
    return logTick;
}

// Binary mode keeps the bytes as written, so sizes can be compared exactly. A file that cannot be
// opened reads as an empty string.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
} // namespace

TEST(SessionBase, NetLogKeepsTheLast31TicksAndSpansBuffers) {
    // mkdtemp fills in the X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char dir[] = "/tmp/vx-netlog-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string folder = std::string(dir) + "/netlog.txt";
    { std::ofstream stale(folder); }
    auto saved = engineHooks().tickCount;
    engineHooks().tickCount = tickNow;
    {
        NetLog log(folder.c_str());
        EXPECT_TRUE(platform::isDirectory(folder.c_str()));
        // Ticks 0 to 39 leave 9 to 39 in the log, which is 31. Tick 100 below then pushes out 9,
        // so 10 is the oldest file expected.
        for (logTick = 0; logTick < 40; ++logTick)
            log.append("tick %d\n", logTick);
        EXPECT_EQ(log.getTickLogCount(), 31);
        // 70,000 characters in one tick: one full buffer and a second one.
        logTick = 100;
        std::string chunk(4000, 'a');
        for (int i = 0; i < 17; ++i)
            log.append("%s", chunk.c_str());
        log.append("%s", std::string(2000, 'b').c_str());
        log.dump();
    }
    engineHooks().tickCount = saved;
    EXPECT_FALSE(platform::filePathExists((folder + "/0.txt").c_str()));
    EXPECT_FALSE(platform::filePathExists((folder + "/9.txt").c_str()));
    EXPECT_EQ(slurp(folder + "/10.txt"), "tick 10\n");
    EXPECT_EQ(slurp(folder + "/39.txt"), "tick 39\n");
    std::string big = slurp(folder + "/100.txt");
    EXPECT_EQ(big.size(), 70000u);
    // The 17 chunks end at 68,000, so these 20 characters straddle the change from a to b and show
    // that order was kept.
    EXPECT_EQ(big.substr(67990, 20), std::string(10, 'a') + std::string(10, 'b'));

    // A new log empties the folder of old texts.
    { NetLog again(folder.c_str()); }
    EXPECT_FALSE(platform::filePathExists((folder + "/10.txt").c_str()));
    platform::deleteDirectory(dir, false);
}
