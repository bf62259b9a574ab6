// How a player's session stamps what it sends: orders and cheats the delay
// in turns ahead, an order one tick more once the turn has ended, the
// order's own tick word with them; an END_TURN for the tick up to which the
// orders are complete; plain blocks at the current tick; nothing once the
// command channel is closed.
#include "SessionFixture.h"

#include "net/NetTypes.h"

#include <gtest/gtest.h>

using namespace sessiontest;

TEST(SessionStamps, OrdersTheDelayAheadAndOneMoreAfterTheTurnEnded) {
    TestTime time;
    TestTime::tick = 10;
    uint8_t settings[SETTINGS_SIZE] = {};
    // No link: the stamps are made before anything would leave.
    ClientSession s(SETTINGS_SIZE, 0, RECORD_SIZE, false, nullptr, settings, nullptr);
    const int d = Session::DELAY_IN_TURNS;
    auto order = [&s] {
        DataBlock m(-1, MESSAGE, 0, 0, 28, nullptr);
        EXPECT_TRUE(s.sendToServer(3, &m));
        EXPECT_EQ(wire::getInt(m.payload + 20), m.tick);
        return m.tick;
    };
    auto stamp = [&s](NetType type, int participant) {
        DataBlock b(-1, type, 0, 0, 4, nullptr);
        s.sendToServer(participant, &b);
        return b.tick;
    };
    EXPECT_EQ(order(), 10 + d);
    EXPECT_EQ(stamp(CHEAT, 3), 10 + d);
    EXPECT_EQ(stamp(BEAT, -1), 10);
    EXPECT_EQ(stamp(END_TURN, -1), 10 + d);
    // Given after this tick's END_TURN: the next tick's.
    EXPECT_EQ(order(), 10 + d + 1);
    EXPECT_EQ(stamp(CHEAT, 3), 10 + d);
    s.openTurn();
    TestTime::tick = 11;
    EXPECT_EQ(order(), 11 + d);
    s.closeCommandChannel();
    DataBlock m(-1, MESSAGE, 0, 0, 28, nullptr);
    EXPECT_FALSE(s.sendToServer(3, &m));
}
