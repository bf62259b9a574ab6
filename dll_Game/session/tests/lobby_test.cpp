// The single-player lobby: the session id and name, the participant records
// in the slots, free colours and teams, and the counts.
#include "FlowFixture.h"

#include "core/Party.h"
#include "core/WorldDef.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

// Exercises the lobby steps before play through the shared fixture's game. Hosting a world fills
// the slots; the tests then overwrite slot and world definition fields directly to steer the
// colour, team and count queries. A joiner takes two steps: fillParticipantInfo turns wishes into
// a record with a slot, and processParticipantInfo enters a record into the slot it names. The
// session id is derived from adapter strings and a time byte.
TEST_F(FlowTest, TheSessionIdOfTheAdaptersAndTheTimeByte) {
    EXPECT_EQ(Game::makeSessionId({}, 0x34), "") << "no adapter, no id";
    // One character: its byte XOR the time byte.
    EXPECT_EQ(Game::makeSessionId({"A"}, 0x01), "40");
    // Sixteen characters read as groups of 8, 8, 8 and 6 digits.
    const std::string id = Game::makeSessionId({"0123456789ABCDEF"}, 0);
    // The 8 + 8 + 8 + 6 digits show fifteen bytes, so the text ends with 45 for 'E' and the
    // sixteenth character, 'F', does not appear in it.
    EXPECT_EQ(id, "30313233-34353637-38394142-434445");
    // Two adapters in the platform's order: the seventeenth character folds
    // onto the first byte.
    EXPECT_EQ(Game::makeSessionId({"0123456789ABCDEF", "0"}, 0).substr(0, 2), "00");
    // The adapter strings act as one run of characters, so where one ends and the next begins does
    // not change the id.
    EXPECT_EQ(Game::makeSessionId({"ab", "c"}, 0), Game::makeSessionId({"abc"}, 0));
    EXPECT_NE(Game::makeSessionId({"ab"}, 1), Game::makeSessionId({"ab"}, 2));

    adapters.clear();
    // An empty id does not stop a single-player game from being hosted.
    ASSERT_TRUE(game->HostSinglePlayerGame("first"));
    EXPECT_STREQ(game->getSessionId(), "");
}

TEST_F(FlowTest, SessionNamesKeepTheirFieldAndTheId) {
    profile->setString("name", std::string(40, 'n').c_str());
    ASSERT_TRUE(game->HostSinglePlayerGame("first"));
    // The 40 characters of the profile name are cut to 31 before the suffix is added.
    EXPECT_EQ(std::string(game->GetSessionName()), std::string(31, 'n') + "'s game");
    const std::string id = game->getSessionId();
    // Without this check the comparison after the rename could pass on two empty ids.
    ASSERT_FALSE(id.empty());
    game->SetSessionName(std::string(70, 's').c_str());
    EXPECT_EQ(std::string(game->GetSessionName()), std::string(59, 's'));
    EXPECT_EQ(game->getSessionId(), id);
    // A world name of 49 characters fits the host settings.
    const std::string longName(49, 'w');
    game->setWorldName(longName.c_str());
    Game::PreferredInfo preferred = {};
    game->initHostSettings(preferred);
    EXPECT_EQ(std::string(game->getHostSettings()->worldName), longName);
}

TEST_F(FlowTest, FreeColoursAndTeams) {
    ASSERT_TRUE(state->worldDef->load("crossing", WorldDef::ALL, false));
    // Twenty colours; the world's parties choose their colour themselves.
    state->numColors = 20;
    // Clears the constraints so that at first only the slots can occupy a colour; one party gets
    // its constraint back further down.
    for (Party& p : state->worldDef->parties)
        p.colorConstraint = 0;
    for (int i = 0; i < 3; ++i)
        game->getSlotInfos()[i].state = HostSettings::SLOT_OPEN;
    EXPECT_EQ(game->findFreeColor(21), 1) << "21 with 20 colours looks at 1 first";
    game->getSlotInfos()[0].state = HostSettings::SLOT_HUMAN;
    game->getSlotInfos()[0].color = 1;
    EXPECT_EQ(game->findFreeColor(21), 2);
    game->getSlotInfos()[1].state = HostSettings::SLOT_COMPUTER;
    game->getSlotInfos()[1].color = 2;
    // The search starts at the colour asked for and goes upwards: 1 and 2 are held by slots, so 3
    // is returned.
    EXPECT_EQ(game->findFreeColor(1), 3);
    state->worldDef->parties[0].type = 0;
    state->worldDef->parties[0].colorConstraint = 1;
    state->worldDef->parties[0].color = 3;
    EXPECT_EQ(game->findFreeColor(3), 4) << "a party's fixed colour is taken";
    EXPECT_EQ(game->findFreeColor(19), 19);

    // Free teams 2, 5 and 9 for three selectable parties.
    int32_t* counts = state->worldDef->fixedTeamCounts;
    for (int t = 0; t < WorldDef::MAX_TEAMS; ++t)
        counts[t] = (t == 2 || t == 5 || t == 9) ? 0 : 1;
    EXPECT_EQ(game->findFreeTeam(4), 2);
    // 5 leaves r = 2 with three free teams. As an index into 2, 5, 9 that would give 9; compared
    // with the team numbers it stops at team 2.
    EXPECT_EQ(game->findFreeTeam(5), 2);
    counts[2] = 1;
    EXPECT_EQ(game->findFreeTeam(1), 5);
    EXPECT_EQ(game->findFreeTeam(4), 5) << "r = 0 of two free teams";
    EXPECT_EQ(game->findFreeTeam(3), 5) << "r = 1 compares with the team numbers";
    for (int t = 0; t < WorldDef::MAX_TEAMS; ++t)
        counts[t] = 1;
    EXPECT_EQ(game->findFreeTeam(0), -1);
    for (Party& p : state->worldDef->parties)
        p.teamConstraint = Party::TEAM_FIXED;
    // The counts still mark every team as taken, yet the result is 0 and not -1: having no
    // selectable party decides first.
    EXPECT_EQ(game->findFreeTeam(7), 0) << "no selectable party";
}

TEST_F(FlowTest, ParticipantRecordsInTheSlots) {
    ASSERT_TRUE(game->HostSinglePlayerGame("crossing"));
    EXPECT_EQ(game->GetWorldMaxPlayers(), 3);
    SlotInfo* slots = game->getSlotInfos();
    EXPECT_EQ(slots[0].state, HostSettings::SLOT_HUMAN);
    EXPECT_EQ(slots[1].state, HostSettings::SLOT_OPEN);
    EXPECT_EQ(slots[0].faction, state->worldDef->getFactionIndex("wardens")) << "a selectable faction";
    EXPECT_EQ(slots[0].color, 2) << "a selectable colour";
    EXPECT_EQ(game->countPlayers(), 1);
    EXPECT_EQ(game->countTeams(), 0) << "team 0 is not counted";

    // Without assistants and observers a newcomer finds no slot once they
    // are taken.
    Game::PreferredInfo preferred = {};
    std::strcpy(preferred.name, "Ada");
    std::strcpy(preferred.image, "no such portrait");
    ParticipantInfo record = {};
    ASSERT_TRUE(game->fillParticipantInfo(&preferred, &record, 77));
    EXPECT_EQ(record.slot, 1);
    EXPECT_EQ(record.profileId, 77u);
    EXPECT_STREQ(record.image, "soldier") << "an unknown portrait becomes the default";
    ParticipantInfo second = {};
    // No processParticipantInfo call lies between the two fills, so fillParticipantInfo itself
    // must reserve slot 1 for the second record to get slot 2.
    ASSERT_TRUE(game->fillParticipantInfo(&preferred, &second, 0));
    EXPECT_EQ(second.slot, 2);
    ParticipantInfo third = {};
    EXPECT_FALSE(game->fillParticipantInfo(&preferred, &third, 0));
    EXPECT_EQ(third.slot, -1);

    // A slot has room for four participants: a fifth is never stored.
    game->clearParticipantSettings();
    // A copy, so changing its slot and type below leaves the game's own record alone.
    ParticipantInfo player = *game->getMyParticipantInfo();
    player.slot = 1;
    for (int id = 0; id < 6; ++id)
        game->processParticipantInfo(id, player);
    EXPECT_EQ(slots[1].nofParticipants, 4);
    // The surplus ids 4 and 5 do not spill over into the next slot.
    EXPECT_EQ(slots[2].nofParticipants, 0);
    // Observers and assistants (not allowed) go to the kick list.
    ParticipantInfo observer = player;
    observer.type = ParticipantInfo::OBSERVER;
    game->processParticipantInfo(9, observer);
    observer.type = ParticipantInfo::ASSISTANT;
    game->processParticipantInfo(10, observer);
    // Ids 4 and 5, which found slot 1 full, are not in the list: a full slot drops a participant
    // without a kick.
    EXPECT_EQ(game->getKickList(), (std::vector<int32_t>{9, 10}));
    // A slot outside the world's is nobody's.
    player.slot = 3;
    // The world has three players, so its slots are 0 to 2 and 3 is the first one outside.
    game->processParticipantInfo(11, player);
    EXPECT_EQ(slots[3].nofParticipants, 0);
    EXPECT_EQ(game->countPlayers(), 4);

    // The update empties the kick list and replaces the four hand-fed participants, which brings
    // the count back to one.
    game->processNegotiationUpdate();
    EXPECT_TRUE(game->getKickList().empty());
    EXPECT_EQ(game->countPlayers(), 1);
    slots[0].team = 3;
    slots[1].nofParticipants = 1;
    slots[1].team = 3;
    slots[2].nofParticipants = 1;
    slots[2].team = 7;
    // Teams 3, 3 and 7 make two: a shared team counts once.
    EXPECT_EQ(game->countTeams(), 2);
}

TEST_F(FlowTest, AWorldThatDoesNotLoadIsNotHosted) {
    EXPECT_FALSE(game->HostSinglePlayerGame("nowhere"));
    // The path would lead back to the existing world "first", so it is the form of the name that
    // is refused.
    EXPECT_FALSE(game->HostSinglePlayerGame("../worlds/first"));
    EXPECT_TRUE(game->LoadWorldDef("crossing"));
    EXPECT_STREQ(state->worldDef->title, "The Crossing");
    EXPECT_FALSE(game->LoadWorldDef("../crossing"));
}

TEST_F(FlowTest, AJoinersPreferredInfoIsKeptWithinItsFields) {
    ASSERT_TRUE(game->HostSinglePlayerGame("crossing"));
    // No terminators, and values outside the world's.
    Game::PreferredInfo preferred;
    std::memset(&preferred, 'x', sizeof preferred);
    preferred.faction = 99;
    preferred.team = -5;
    preferred.color = -7;
    ParticipantInfo record = {};
    ASSERT_TRUE(game->fillParticipantInfo(&preferred, &record, 5));
    // One byte of the field is kept for the terminator, which the source lacks.
    EXPECT_EQ(std::string(record.name), std::string(sizeof preferred.name - 1, 'x'));
    EXPECT_STREQ(record.image, "soldier");
    EXPECT_EQ(record.faction, -1);
    EXPECT_EQ(record.team, 0);
    // An invalid colour is replaced by a real one, whereas an invalid faction becomes -1 and an
    // invalid team 0.
    EXPECT_GE(record.colour, 0);
    EXPECT_LT(record.colour, state->numColors);
    // The highest valid faction and team must pass unchanged; MAX_TEAMS below is the first team
    // value out of range.
    preferred.faction = state->worldDef->getNumFactions() - 1;
    preferred.team = WorldDef::MAX_TEAMS - 1;
    ParticipantInfo second = {};
    ASSERT_TRUE(game->fillParticipantInfo(&preferred, &second, 6));
    EXPECT_EQ(second.faction, state->worldDef->getNumFactions() - 1);
    EXPECT_EQ(second.team, WorldDef::MAX_TEAMS - 1);
    preferred.team = WorldDef::MAX_TEAMS;
    preferred.faction = -3;
    ParticipantInfo third = {};
    // The result is not checked because the host and two joiners already fill the three slots; the
    // team and faction are still expected to be corrected.
    game->fillParticipantInfo(&preferred, &third, 7);
    EXPECT_EQ(third.team, 0);
    EXPECT_EQ(third.faction, -1);
}
