// Victory and defeat: the default rules from tick 5, forced checks, the
// local party's defeat and who counts as an opponent.
#include "MatchFixture.h"

#include "net/ClientSession.h"
#include "core/WorldDef.h"
#include "core/Ship.h"
#include "world/Entity.h"

#include <algorithm>

namespace {

const float AT[3] = {0, 0, 0};

class MatchVictory : public MatchTest {
protected:
    // Two human parties, hostile to each other, each with a fighter and a
    // station; party 1 is the local user's.
    void SetUp() override {
        MatchTest::SetUp();
        for (int p : {1, 2}) {
            party(p, Player::HUMAN);
            snprintf(state->players[p].name, sizeof state->players[p].name, "party%d", p);
            state->players[p].attitude[p] = Player::FRIENDLY;
            fighters[p] = ship(p, Ship::FIGHTER, AT);
            ship(p, Ship::STATION, AT);
        }
        state->activePlayer = 1;
    }

    void loseFighter(int p) { shipOf(fighters[p])->isDead = true; }

    int status(int p) const { return state->players[p].victoryStatus; }

    Entity* fighters[3] = {};
};

TEST_F(MatchVictory, NothingIsDecidedBeforeTickFive) {
    loseFighter(2);
    tick(5);
    EXPECT_EQ(fw->tickCount, 5);
    EXPECT_EQ(status(2), Player::UNDECIDED) << "ticks 0 to 4 decide nothing";
    tick();
    EXPECT_EQ(status(2), Player::DEFEATED);
    EXPECT_EQ(status(1), Player::VICTORIOUS) << "the only opponent is defeated in the same check";
}

TEST_F(MatchVictory, APartyWithOnlyStationsIsDefeatedAndAnnounced) {
    tick(6);
    EXPECT_EQ(status(1), Player::UNDECIDED);
    posted();
    loseFighter(2);
    tick();
    EXPECT_EQ(status(2), Player::DEFEATED);
    const std::vector<std::string> events = posted();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0], "show_announce(party2 is defeated,3,0)");
    EXPECT_EQ(events[1], "show_announce(party1 is victorious,3,1)") << "the winner is told to all";
    EXPECT_EQ(events[2], "ACTIVE_PLAYER_IS_VICTORIOUS()");
    EXPECT_EQ(state->activePlayer, 1);
}

TEST_F(MatchVictory, TheLocalPartysDefeatEndsItsPlay) {
    Framework::framework->gameFlow = nullptr;
    tick(6);
    posted();
    loseFighter(1);
    tick();
    EXPECT_EQ(status(1), Player::DEFEATED);
    EXPECT_EQ(state->activePlayer, -1);
    EXPECT_EQ(state->players[1].defeatTick, 6);
    const std::vector<std::string> events = posted();
    // The defeat is told (and then shown) before the notices; the winner's
    // announcement is for everyone, yet the local user no longer plays.
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events[1], "show_sticky_note()");
    EXPECT_EQ(events[2], "ACTIVE_PLAYER_IS_DEFEATED()");
    EXPECT_EQ(status(2), Player::VICTORIOUS);
    // Announcements addressed to the defeated party are no longer shown.
    EXPECT_EQ(state->announce("for party 1", 1), -1);
}

TEST_F(MatchVictory, NeutralAndFriendlyOpponentsDoNotStopAVictory) {
    state->players[1].attitude[2] = Player::NEUTRAL;
    state->players[2].attitude[1] = Player::FRIENDLY;
    tick(6);
    EXPECT_EQ(status(1), Player::VICTORIOUS);
    EXPECT_EQ(status(2), Player::VICTORIOUS);
    const std::vector<std::string> events = posted();
    EXPECT_NE(std::find(events.begin(), events.end(), "ACTIVE_PLAYER_IS_VICTORIOUS()"), events.end());
}

TEST_F(MatchVictory, WithoutTheDefaultCheckOnlyAForcedOneDecides) {
    state->defaultVictoryCheck = false;
    loseFighter(2);
    tick(8);
    EXPECT_EQ(status(2), Player::UNDECIDED);
    posted();
    state->checkForVictoryOrLoss(true);
    EXPECT_EQ(status(2), Player::DEFEATED);
    EXPECT_EQ(status(1), Player::VICTORIOUS);
    const std::vector<std::string> events = posted();
    ASSERT_EQ(events.size(), 2u) << "no defeat notice when forced";
    EXPECT_NE(events[0].find("party1"), std::string::npos);
    EXPECT_EQ(events[1], "ACTIVE_PLAYER_IS_VICTORIOUS()");
}

TEST_F(MatchVictory, WhoTakesPart) {
    // A computer party counts only when shown, not passive and alive.
    party(3, Player::COMPUTER);
    ship(3, Ship::FIGHTER, AT);
    state->worldDef->parties[3].type = Party::HIDDEN;
    state->players[3].attitude[3] = Player::FRIENDLY;
    loseFighter(2);
    tick(6);
    EXPECT_EQ(status(1), Player::VICTORIOUS) << "a hidden computer party is no opponent";
    EXPECT_EQ(status(3), Player::UNDECIDED);

    // A shown one is, until it is passive; a dead party never counts.
    for (int p : {1, 2, 3})
        state->players[p].victoryStatus = Player::UNDECIDED;
    state->worldDef->parties[3].type = Party::SHOWN;
    state->checkForVictoryOrLoss(true);
    EXPECT_EQ(status(1), Player::UNDECIDED) << "party 3 is hostile and alive";
    state->players[3].passive = true;
    state->checkForVictoryOrLoss(true);
    EXPECT_EQ(status(1), Player::VICTORIOUS);
    state->players[1].victoryStatus = Player::UNDECIDED;
    state->players[1].lifeStatus = 1;
    state->checkForVictoryOrLoss(true);
    EXPECT_EQ(status(1), Player::UNDECIDED);
}

} // namespace
