// The relay and client sessions over real links on 127.73.T.N, the host's own
// session over the loop-back pair.
#include "SessionFixture.h"

using namespace sessiontest;

int64_t TestTime::micros = 0;
int TestTime::tick = 0;

namespace {
std::vector<DataBlock*> drainEvents(ClientSession& s) {
    std::vector<DataBlock*> out;
    Channel* ev = s.getEvents();
    ev->resetIterator();
    while (ev->getNextDataBlock())
        out.push_back(ev->removeCurrentDataBlock());
    return out;
}
} // namespace

TEST(SessionRelay, AGuestJoinsAndGetsTheLobby) {
    TestTime time;
    Lobby lobby(1);
    lobby.hostSettings[0] = 42;
    Guest& g = lobby.join("pw");
    ASSERT_EQ(lobby.requests, std::vector<std::string>{"pw"});
    EXPECT_EQ(g.session->getMyParticipantId(), 1);
    EXPECT_EQ(g.settings[0], 42);
    ASSERT_NE(g.session->getParticipant(0), nullptr);
    ASSERT_NE(g.session->getParticipant(1), nullptr);
    EXPECT_EQ(g.session->getParticipant(1)->recordBlock->payload[4], 101);
    EXPECT_TRUE(lobby.relay->isAdmitted(1));
    EXPECT_EQ(g.session->getBackupHostParticipantId(), 1);
}
