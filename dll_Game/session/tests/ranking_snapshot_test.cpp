// The ranked match's snapshot: the human parties that take part, by their
// own party indexes, with their captain's profile, team, faction, time
// played, latency, counters and result; computer and passive parties left
// out; texts escaped.
#include "FlowFixture.h"

#include "core/GameState.h"
#include "session/lua/GameLua.h"

#include <gtest/gtest.h>

#include <string>

TEST_F(FlowTest, TheRankingSnapshotListsTheHumanPartiesByTheirIndex) {
    ASSERT_TRUE(hostAndLaunch("first"));
    game->SetSessionName("Ilse\\s ^game");
    for (Player& p : state->players)
        p.state = Player::CLOSED;
    const auto human = [&](int n, int team, int faction, int captain) -> Player& {
        Player& p = state->players[n];
        p.state = Player::HUMAN;
        p.passive = false;
        p.team = team;
        p.faction = faction;
        p.nofParticipants = 1;
        p.participants[0] = captain;
        p.stats.assign(Player::MSTAT_COUNT, 0);
        return p;
    };
    Player& host = human(0, 1, 0, game->getMyParticipantId());
    host.stats[1] = 4;
    host.stats[2] = 2;
    host.stats[5] = 7;
    host.stats[6] = 8;
    host.stats[7] = 9;
    host.victoryStatus = Player::VICTORIOUS;
    // Defeated at tick 150: ten seconds of play.
    Player& beaten = human(3, 2, 1, 5);
    beaten.defeatTick = 150;
    beaten.victoryStatus = Player::DEFEATED;
    human(4, 2, 0, 6).passive = true;
    state->players[5].state = Player::COMPUTER;
    fw->tickCount = 300;
    std::string text;
    game->getGameSnapshot(text);
    const std::string id = std::to_string(game->getMyProfileId());
    EXPECT_EQ(text, std::string("\\gamever\\") + game->getBuildNumber() +
                        "\\hostname\\Ilse^bs ^egame\\mapname\\first\\maxplayers\\1"
                        "\\pid_0\\" +
                        id +
                        "\\team_0\\1\\faction_0\\wardens\\time_0\\20\\ping_0\\-1"
                        "\\kills_0\\4\\deaths_0\\2\\gdamage_0\\7\\tdamage_0\\8\\hdamage_0\\9\\status_0\\V"
                        "\\pid_3\\0\\team_3\\2\\faction_3\\drifters\\time_3\\10\\ping_3\\-1"
                        "\\kills_3\\0\\deaths_3\\0\\gdamage_3\\0\\tdamage_3\\0\\hdamage_3\\0\\status_3\\D"
                        "\\numplayers\\2");
}

TEST(RankingPage, RowsAreLinesOfMoreThanSevenFields) {
    const auto rows = gamelua::readRankingPage("10001;1516;3;1;420;3;captain;ace\r\n"
                                               "\r\n\r\n"
                                               "10002;;1490;1;2;100;1;-;bo;extra\n"
                                               "10003;1500;0;0;0;1;seven\r\n"
                                               "10004;1480;0;1;0;1;-;cut");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0][0], "10001");
    EXPECT_EQ(rows[0][6], "captain");
    EXPECT_EQ(rows[0][7], "ace");
    // The empty field vanishes and the later ones move forward.
    EXPECT_EQ(rows[1][1], "1490");
    EXPECT_EQ(rows[1][7], "bo");
    // The line of seven fields is skipped; a last line without its end counts.
    EXPECT_EQ(rows[2][0], "10004");
    EXPECT_EQ(rows[2][7], "cut");
    EXPECT_TRUE(gamelua::readRankingPage("").empty());
}
