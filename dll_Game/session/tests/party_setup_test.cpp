// The party set-up at match start, on tables of worlds and lobby slots:
// open slots, hidden parties, unique teams, attitudes, start positions,
// automatic colours, random factions and starting resources; and the
// controllers that setActiveParties gives the computer parties.
#include "MatchFixture.h"

#include "foundation/Random.h"
#include "net/ClientSession.h"
#include "core/Ship.h"
#include "session/Game.h"
#include "core/VersionInfo.h"
#include "core/WorldDef.h"
#include "core/DNA.h"
#include "strategist/Strategist.h"
#include "script/Type.h"
#include "script/VCollection.h"
#include "world/Entity.h"

#include <cstring>
#include <set>

namespace {

// Builds small worlds and lobby tables, runs GameState::initPlayers on them and checks the party
// records that come out. The fixture swaps the plain match state for one that comes with a real
// Game, because the lobby slots live in the Game while the party constraints live in the world
// definition. A test first fills both tables through the helpers, then calls initPlayers, which
// may be called again after a change to the tables. The tests of controllers, repeatability and
// the station rule go on to run ticks, since those effects appear only while the match advances.
const int HUMAN = Player::HUMAN, OPEN = Player::OPEN, CLOSED = Player::CLOSED, COMPUTER = Player::COMPUTER;

// Adds a Game and its lobby table to MatchTest. The helpers only write input tables, so nothing
// reaches the players until a test calls initPlayers.
class PartySetup : public MatchTest {
protected:
    void SetUp() override {
        MatchTest::SetUp();
        fw->engineState = nullptr;
        // The state left by MatchTest::SetUp is deleted because the tests use the one that
        // GameState::current() returns once the Game below is constructed.
        delete state;
        std::memset(&info, 0, sizeof info);
        std::strcpy(info.tag, "$VERSION$");
        game = new Game(&info);
        state = GameState::current();
        state->initAppStart();
        // Points into the state, so it is valid only as long as the Game and its state live and is
        // not deleted separately.
        w = state->worldDef;
    }
    void TearDown() override {
        delete game;
        // Deleting the game comes first; state and sound are then cleared so that
        // MatchTest::TearDown does not find the old pointers.
        state = nullptr;
        sound = nullptr;
        MatchTest::TearDown();
    }

    // Slot s is filled by party p with that lobby state, team and colour.
    void slot(int s, int p, int slotState, int team = -1, int color = 0, int faction = 0) {
        w->slotParties[s] = p;
        // Grows to the highest slot used plus one and never shrinks: slots 0 to 5 give numSlots 6,
        // and a later call for slot 2 leaves it at 6.
        w->numSlots = std::max(w->numSlots, s + 1);
        w->parties[p].type = Party::SHOWN;
        // Reset on each call, so a test must set startPosConstraint after slot(). The team, colour
        // and faction constraints are not touched here and survive a second call.
        w->parties[p].startPosConstraint = 0;
        // This local info hides the fixture's VersionInfo of the same name.
        SlotInfo& info = game->getSlotInfos()[s];
        // Wipes the whole lobby entry, participants included, so a test adds participants after
        // calling slot().
        std::memset(&info, 0, sizeof info);
        info.state = slotState;
        info.team = team;
        info.color = color;
        info.faction = faction;
        std::snprintf(info.name, sizeof info.name, "slot%d", s);
    }
    // Makes a computer party that has no lobby slot. In these tests attitude 0 comes out hostile
    // and 1 neutral, and team -1 means no team. The record is returned so that the caller can set
    // faction, colour or aiType before initPlayers.
    Party& hidden(int p, int attitude, int team = -1) {
        Party& d = w->parties[p];
        d.type = Party::HIDDEN;
        d.attitude = attitude;
        d.team = team;
        d.startPosConstraint = 0;
        d.teamConstraint = Party::TEAM_FIXED;
        std::snprintf(d.displayName, sizeof d.displayName, "hidden%d", p);
        return d;
    }
    // Position i carries the number 10 + i, so that a number from the world cannot be mistaken for
    // an array index: number 12 is found at index 2.
    void starts(int n) {
        w->numStartPositions = n;
        for (int i = 0; i < n; ++i)
            w->startPositions[i].index = 10 + i;
    }
    // The attitude of a toward b. The table has one entry per direction, so the tests check some
    // pairs both ways.
    int att(int a, int b) const { return state->players[a].attitude[b]; }
    const Player& player(int p) const { return state->players[p]; }

    VersionInfo info;
    Game* game = nullptr;
    WorldDef* w = nullptr;
};

// Party numbers differ from slot numbers here, so a mix-up of the two would show: slot 0 fills
// party 4.
TEST_F(PartySetup, SlotsBecomePartiesAndOpenSlotsPassiveComputers) {
    slot(0, 4, HUMAN, 1, 2);
    slot(1, 5, HUMAN, 1, 3);
    slot(2, 6, HUMAN, 2, 4);
    slot(3, 7, OPEN);
    slot(4, 8, COMPUTER, 3);
    slot(5, 9, CLOSED);
    game->getSlotInfos()[0].participants[0] = 11;
    game->getSlotInfos()[0].nofParticipants = 1;
    state->initPlayers();

    EXPECT_STREQ(player(4).name, "slot0");
    EXPECT_EQ(player(4).participants[0], 11);
    EXPECT_EQ(player(4).nofParticipants, 1);
    EXPECT_EQ(player(4).slotKind, Player::SLOT_HUMAN);
    EXPECT_EQ(player(8).slotKind, Player::SLOT_COMPUTER);
    EXPECT_EQ(player(7).state, COMPUTER);
    EXPECT_TRUE(player(7).passive);
    EXPECT_EQ(player(7).slotKind, Player::SLOT_OPEN_TURNED_COMPUTER);
    EXPECT_EQ(player(9).state, CLOSED);
    EXPECT_EQ(player(9).slotKind, Player::SLOT_NONE);
    // No slot names party 0, so it ends closed like the party of a closed slot.
    EXPECT_EQ(player(0).state, CLOSED);
    EXPECT_EQ(player(200).partyIndex, 200);

    // Teams 1, 2 and 3 are taken: the open slot gets team 0, of its own.
    EXPECT_EQ(player(7).team, 0);
    EXPECT_EQ(att(4, 5), Player::FRIENDLY) << "same team";
    EXPECT_EQ(att(5, 4), Player::FRIENDLY);
    EXPECT_EQ(att(4, 6), Player::HOSTILE);
    EXPECT_EQ(att(7, 4), Player::HOSTILE);
    EXPECT_EQ(att(7, 7), Player::FRIENDLY);
    EXPECT_EQ(player(4).displayedAttitude[5], Player::FRIENDLY);
    // Parties 4 and 5 share team 1, which makes the largest team two strong.
    EXPECT_EQ(state->largestTeamSize, 2);
    EXPECT_TRUE(player(4).active);
    EXPECT_EQ(player(4).victoryStatus, Player::UNDECIDED);
}

TEST_F(PartySetup, HiddenPartiesAndTheirAttitudes) {
    slot(0, 0, HUMAN, 1);
    slot(1, 1, OPEN);
    Party& trader = hidden(10, 1);
    trader.faction = 2;
    trader.color = 5;
    hidden(11, 0);
    hidden(12, 1, 1);
    state->initPlayers();
    EXPECT_EQ(player(10).state, COMPUTER);
    EXPECT_STREQ(player(10).name, "hidden10");
    EXPECT_EQ(player(10).faction, 2);
    EXPECT_EQ(player(10).color, 5);
    EXPECT_EQ(player(10).nofParticipants, 0);
    // A neutral hidden party is neutral toward everyone not on its team.
    EXPECT_EQ(att(10, 0), Player::NEUTRAL);
    EXPECT_EQ(att(0, 10), Player::NEUTRAL);
    EXPECT_EQ(att(10, 1), Player::NEUTRAL);
    // Parties 10 and 11 both have team -1, which does not make them allies. The hostile attitude
    // of 11 outweighs the neutral one of 10.
    EXPECT_EQ(att(10, 11), Player::HOSTILE) << "both hidden, one hostile";
    EXPECT_EQ(att(10, 12), Player::NEUTRAL) << "both hidden and neutral";
    EXPECT_EQ(att(11, 0), Player::HOSTILE);
    EXPECT_EQ(att(1, 11), Player::HOSTILE)
        << "the passive party is hostile or neutral as the hidden one says";
    EXPECT_EQ(att(12, 0), Player::FRIENDLY) << "a hidden party on a team is friendly to it";
    // Party 0 and hidden party 12 are both on team 1, yet the size stays 1: hidden parties are not
    // counted.
    EXPECT_EQ(state->largestTeamSize, 1);
}

TEST_F(PartySetup, UniqueTeamsTakeTheLowestFreeTeam) {
    slot(0, 0, HUMAN, 0);
    slot(1, 1, HUMAN, 0);
    w->parties[1].teamConstraint = Party::TEAM_UNIQUE;
    slot(2, 2, HUMAN, 1);
    // No party record here uses team 2; the count alone has to keep it from being handed out.
    w->fixedTeamCounts[2] = 1; // a fixed party elsewhere
    slot(3, 3, OPEN);
    // A team outside 0..15 is not counted, and writes nowhere.
    slot(4, 4, HUMAN, 200);
    state->initPlayers();
    EXPECT_EQ(player(1).team, 3) << "teams 0, 1 are taken, 2 is fixed to another party";
    // The open slot picks after party 1 has taken 3, so the next free team is 4.
    EXPECT_EQ(player(3).team, 4);
    EXPECT_EQ(att(0, 1), Player::HOSTILE) << "moved to its own team before the attitudes";
    EXPECT_EQ(player(4).team, 200);
}

// With slots on teams 0 to 15 no free team is left for party 20, so the search has to end without
// a result and leave the team alone.
TEST_F(PartySetup, UniqueTeamsWhenAllSixteenAreTaken) {
    for (int s = 0; s < 16; ++s)
        slot(s, s, HUMAN, s);
    w->parties[20].type = Party::HIDDEN;
    w->parties[20].teamConstraint = Party::TEAM_UNIQUE;
    w->parties[20].team = 7;
    state->initPlayers();
    EXPECT_EQ(player(20).team, 7) << "left as it was";
}

TEST_F(PartySetup, StartPositionsFixedFirstThenDrawn) {
    starts(4);
    for (int s = 0; s < 4; ++s) {
        slot(s, s, HUMAN, s);
        w->parties[s].startPosConstraint = 1;
    }
    state->initPlayers();
    std::set<int> taken;
    for (int s = 0; s < 4; ++s)
        taken.insert(player(s).startPos);
    // Four parties and four positions: a set of four different values proves that no position was
    // given twice. startPos holds the array index, 0 to 3, not the number 10 to 13.
    EXPECT_EQ(taken, (std::set<int>{0, 1, 2, 3}));

    // Fixed ones are reserved before any random one is drawn.
    slot(4, 4, HUMAN, 4);
    w->parties[4].startPosConstraint = 2;
    w->parties[4].startPos = 12;
    w->parties[3].startPosConstraint = 0;
    state->initPlayers();
    // The world's number 12 is translated to index 2, leaving 0, 1 and 3 for the three parties
    // that still draw.
    EXPECT_EQ(player(4).startPos, 2);
    // Party 3 held a position after the first call; with constraint 0 it must lose it, so
    // initPlayers does not carry old positions over.
    EXPECT_EQ(player(3).startPos, -1);
    for (int s = 0; s < 3; ++s)
        EXPECT_NE(player(s).startPos, 2) << s;
    // A fixed number no start position has leaves the party without one.
    w->parties[4].startPos = 99;
    state->initPlayers();
    EXPECT_EQ(player(4).startPos, -1);
}

TEST_F(PartySetup, MoreRandomStartsThanPositionsEnds) {
    // Six parties draw among three positions: the drawing stops when none is
    // free, and the rest start nowhere.
    starts(3);
    for (int s = 0; s < 6; ++s) {
        slot(s, s, HUMAN, s);
        w->parties[s].startPosConstraint = 1;
    }
    state->initPlayers();
    std::set<int> taken;
    int without = 0;
    for (int s = 0; s < 6; ++s)
        if (player(s).startPos == -1)
            ++without;
        else
            taken.insert(player(s).startPos);
    EXPECT_EQ(taken.size(), 3u);
    EXPECT_EQ(without, 3);
    // No positions at all: nothing is drawn.
    starts(0);
    // The usage counter tells how many numbers were drawn. An equal reading afterwards proves that
    // the whole initPlayers call drew none.
    const int used = fw->random->getUsage();
    state->initPlayers();
    EXPECT_EQ(fw->random->getUsage(), used);
    EXPECT_EQ(player(0).startPos, -1);
}

TEST_F(PartySetup, AutomaticColoursTakeTheHighestFree) {
    // Valid colour indices are 0 to 9. Party 0 asks for 9 itself, so the search for parties 1 and
    // 2 starts below it and gives 8, then 7; their lobby colour 0 is ignored.
    state->numColors = 10;
    slot(0, 0, HUMAN, 0, 9);
    slot(1, 1, HUMAN, 1, 0);
    slot(2, 2, HUMAN, 2, 0);
    w->parties[1].colorConstraint = 2;
    w->parties[2].colorConstraint = 2;
    state->initPlayers();
    EXPECT_EQ(player(1).color, 8) << "9 is in use";
    EXPECT_EQ(player(2).color, 7);
    w->parties[0].colorConstraint = 2;
    // Now party 0 is automatic as well and comes first, so it gets 9 as the highest free colour,
    // and party 1 again gets 8.
    state->initPlayers();
    EXPECT_EQ(player(0).color, 9);
    EXPECT_EQ(player(1).color, 8);
    // A palette of one: everyone automatic shares index 0.
    state->numColors = 1;
    state->initPlayers();
    EXPECT_EQ(player(2).color, 0);
}

// Three sources of starting resources are compared: a drawn faction (party 0), the faction chosen
// in the lobby (party 1) and the party's own record (party 2). Party 3 is an open slot that asks
// for a random faction but must not get one.
TEST_F(PartySetup, FactionsAndStartingResources) {
    w->numFactions = 2;
    w->factions[0].initialBloodAmount = 500;
    w->factions[0].startMaintenanceLimit = 9;
    w->factions[1].initialBloodAmount = 700;
    w->factions[1].startMaintenanceLimit = 11;
    w->factions[1].initialGenePool.addGene(new Gene(ATTRIBUTE_ABILITY, Attribute::SPEED, 2));
    w->factions[1].initialGeneBlueprints.addGene(new Gene(ATTRIBUTE_ABILITY, Attribute::ARMOR, 1));
    slot(0, 0, HUMAN, 0, 0, -1);
    w->parties[0].factionConstraint = 1;
    slot(1, 1, HUMAN, 1, 0, 1);
    w->parties[1].factionConstraint = 2;
    slot(2, 2, HUMAN, 2);
    w->parties[2].factionConstraint = 0;
    w->parties[2].blood = 1234;
    w->parties[2].maintenance = 6;
    w->parties[2].genePool.addGene(new Gene(ATTRIBUTE_ABILITY, Attribute::STEALTH, 3));
    slot(3, 3, OPEN, -1, 0, -1);
    w->parties[3].factionConstraint = 1;
    // slot() has set startPosConstraint to 0, so start positions add no draws and the count below
    // reflects factions alone.
    const int used = fw->random->getUsage();
    state->initPlayers();

    EXPECT_TRUE(player(0).factionRandomised);
    EXPECT_GE(player(0).faction, 0);
    EXPECT_LT(player(0).faction, 2);
    EXPECT_EQ(player(0).bloodAmount, float(w->factions[player(0).faction].initialBloodAmount));
    EXPECT_EQ(fw->random->getUsage(), used + 1) << "one draw, for party 0 alone";
    EXPECT_FALSE(player(3).factionRandomised) << "a passive party keeps no faction";
    EXPECT_EQ(player(3).faction, -1);
    EXPECT_EQ(player(3).bloodAmount, 0.0f);

    EXPECT_FALSE(player(1).factionRandomised);
    EXPECT_EQ(player(1).bloodAmount, 700.0f);
    EXPECT_EQ(player(1).startMaintenanceLimit, 11);
    EXPECT_EQ(player(1).genePool->getSize(), 1);
    // One gene from initialGeneBlueprints plus one from initialGenePool. Party 2 has only a pool
    // gene, hence its single blueprint below.
    EXPECT_EQ(player(1).blueprints->getSize(), 2) << "the pool's genes become blueprints too";
    // The player's pool holds its own Gene object, so the world definition keeps its genes for the
    // next initPlayers call.
    EXPECT_NE(player(1).genePool->getGene(0), w->factions[1].initialGenePool.getGene(0)) << "copies";

    EXPECT_EQ(player(2).bloodAmount, 1234.0f);
    EXPECT_EQ(player(2).startMaintenanceLimit, 6);
    EXPECT_EQ(player(2).blueprints->getSize(), 1);

    // No factions: no draw, the faction stays random.
    w->numFactions = 0;
    const int before = fw->random->getUsage();
    state->initPlayers();
    EXPECT_EQ(fw->random->getUsage(), before);
    EXPECT_EQ(player(0).faction, -1);
}

// Covers aiType 0 to 3 and the open slot. Type 1 and 3 give the strategist mode, 2 the trader, 0
// and the open slot the passive one.
TEST_F(PartySetup, ControllersForEachAIType) {
    slot(0, 0, HUMAN, 0);
    slot(1, 1, OPEN);
    Party& strategist = hidden(2, 0);
    strategist.aiType = 1;
    hidden(3, 1).aiType = 2;
    hidden(4, 0).aiType = 0;
    hidden(5, 0).aiType = 3;
    state->initPlayers();
    // Tick 5 activates everyone and makes the controllers.
    tick(5);
    EXPECT_EQ(fw->tickCount, 5);
    // After five ticks the counter reads 5 but no controller is set yet; it takes one more tick.
    EXPECT_TRUE(player(2).controller == Handle::dummy());
    tick();
    struct Case {
        int party;
        const char* name;
        int mode;
    };
    // The mode's name is padded to ten characters and followed by a space, so the party name
    // starts at the same column for each mode.
    const Case cases[] = {{1, "Passive    slot1", Strategist::PASSIVE},
                          {2, "Strategist hidden2", Strategist::STRATEGIST},
                          {3, "Trader     hidden3", Strategist::TRADER},
                          {4, "Passive    hidden4", Strategist::PASSIVE},
                          {5, "Strategist hidden5", Strategist::STRATEGIST}};
    for (const Case& c : cases) {
        Handle h = player(c.party).controller;
        Entity* e = world->getEntity(h);
        // Stops the test on a missing entity, since the lines below dereference it.
        ASSERT_NE(e, nullptr) << c.party;
        EXPECT_EQ(e->getType(), 33554432u);
        EXPECT_EQ(e->getPlayer(), c.party);
        EXPECT_STREQ(e->getInstanceName(), c.name);
        EXPECT_STREQ(e->getAiScriptClass(), "Strategist");
        EXPECT_EQ(static_cast<Strategist*>(e->getAIScript())->mode, c.mode) << c.party;
    }
    EXPECT_TRUE(player(0).controller == Handle::dummy()) << "humans have none";

    // A script's choice: only the listed parties stay active; old
    // controllers are removed.
    Handle old = player(3).controller;
    VCollection parties(Type::getTypeId("Party"), 0);
    int32_t three = 3;
    parties.add(&three);
    state->setActiveParties(&parties);
    EXPECT_TRUE(player(3).active);
    EXPECT_FALSE(player(2).active);
    EXPECT_FALSE(player(0).active);
    EXPECT_TRUE(player(2).controller == Handle::dummy());
    // The old entity is looked up only after a tick has run; by then its handle must no longer
    // resolve, while party 3 has a new controller.
    tick();
    EXPECT_EQ(world->getEntity(old), nullptr);
    EXPECT_NE(world->getEntity(state->players[3].controller), nullptr);
}

TEST_F(PartySetup, NoActivationAtTickFiveWhenAScriptForbidsIt) {
    hidden(2, 0).aiType = 1;
    state->initPlayers();
    state->allowInitialAISpawn = false;
    // Seven ticks go past the sixth, at which the test above already finds its controllers, so a
    // late spawn would be noticed.
    tick(7);
    EXPECT_TRUE(player(2).controller == Handle::dummy());
}

// The same world and commands give the same party records on two runs.
TEST_F(PartySetup, TwoRunsAgree) {
    auto run = [this]() {
        // The seed and the tick count both start afresh, since the draws depend on the one and the
        // activation at tick 5 on the other.
        fw->random->setSeed(4242);
        fw->tickCount = 0;
        starts(5);
        w->numFactions = 3;
        for (int s = 0; s < 4; ++s) {
            slot(s, s, s == 3 ? OPEN : HUMAN, s, 0, -1);
            w->parties[s].startPosConstraint = 1;
            w->parties[s].factionConstraint = 1;
            w->parties[s].colorConstraint = 2;
        }
        hidden(9, 1).aiType = 2;
        state->initPlayers();
        for (int i = 0; i < 8; ++i) {
            // Six ticks have run by now, so the commands arrive after the parties have been
            // activated.
            if (i == 6) {
                event(79, {1, 0, 16});
                event(70, {2, 5});
            }
            tick();
        }
        std::string digest;
        for (const Player& p : state->players) {
            // Closed parties are left out, which keeps the digest short enough to read when a
            // comparison fails.
            if (p.state == CLOSED)
                continue;
            digest += std::to_string(p.partyIndex) + ":" + std::to_string(p.team) + "," +
                      std::to_string(p.color) + "," + std::to_string(p.startPos) + "," +
                      std::to_string(p.faction) + "," + std::to_string(p.upgradeFlags) + "," +
                      std::to_string(p.objectives.size()) + "," + std::to_string(p.victoryStatus) + ";";
            // Sixteen entries are enough, as the parties in use are 0 to 3 and 9.
            for (int j = 0; j < 16; ++j)
                digest += std::to_string(p.attitude[j]);
        }
        return digest;
    };
    const std::string first = run();
    // Removes the entities of the first run, so that the second starts from an empty world.
    world->clear();
    const std::string second = run();
    EXPECT_EQ(first, second);
    // Party 1 on team 1 must appear in the text; otherwise two empty digests would also count as
    // equal.
    EXPECT_NE(first.find("1:1,"), std::string::npos) << first;
}

} // namespace

namespace {

// In a multiplayer match a party without a station is counted down for 120
// seconds and then defeated; the local user sees the note, and a defeated
// local user's commands stop.
TEST_F(PartySetup, MultiplayerStationRule) {
    game->isMultiplayer = true;
    // A guest's session without a link: only its command channel is watched.
    ClientSession session(0, 0, 0, false, nullptr, nullptr, nullptr);
    fw->session = &session;
    slot(0, 0, HUMAN, 0);
    slot(1, 1, HUMAN, 1);
    state->initPlayers();
    // Makes party 0 the local user, whose note and command channel are checked below.
    state->activePlayer = 0;
    const float at[3] = {0, 0, 0};
    ship(0, Ship::FIGHTER, at);
    Entity* station = ship(0, Ship::STATION, at);
    ship(1, Ship::FIGHTER, at);
    ship(1, Ship::STATION, at);
    tick(6);
    EXPECT_EQ(state->players[0].noStationTimer, 0.0f);
    // Throws away what the start of the match posted, so that the next call returns only the
    // messages of the tick after the loss.
    posted();
    // Party 0 keeps its fighter, so the countdown comes from the missing station and not from
    // having no ships.
    shipOf(station)->isDead = true;
    tick();
    const std::vector<std::string> first = posted();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0], "show_sticky_note(1,Build a station: 120 s left)");
    // 120 seconds are 1800 ticks; then the party is defeated.
    tick(1790);
    EXPECT_EQ(state->players[0].victoryStatus, Player::UNDECIDED);
    EXPECT_GT(state->players[0].noStationTimer, 119.0f);
    // Now 1811 ticks, about 120.7 seconds, so the limit has been passed.
    tick(20);
    EXPECT_EQ(state->players[0].victoryStatus, Player::DEFEATED);
    EXPECT_EQ(state->activePlayer, -1);
    EXPECT_TRUE(session.isCommandChannelClosed());
    // Party 1 still has its station, so its timer never started.
    EXPECT_EQ(state->players[1].noStationTimer, 0.0f);
    // The session is a local variable, so the pointer is cleared before it goes out of scope.
    fw->session = nullptr;
}

// The party has a fighter but no station, as in the test above, but the match is not set to
// multiplayer. Twenty ticks are far more than the single tick after which the note appeared there.
TEST_F(PartySetup, SinglePlayerKeepsNoStationTimer) {
    slot(0, 0, HUMAN, 0);
    state->initPlayers();
    const float at[3] = {0, 0, 0};
    ship(0, Ship::FIGHTER, at);
    tick(20);
    EXPECT_EQ(state->players[0].noStationTimer, 0.0f);
}

} // namespace
