// A match's flow: hosting and launching a single-player world, the starting
// fleets, the local party, the end of play and participants leaving.
#include "FlowFixture.h"

#include "interface/MCameraManager.h"
#include "net/ClientSession.h"
#include "net/DataBlock.h"
#include "net/WireBytes.h"
#include "core/MatchEvents.h"
#include "core/WorldDef.h"
#include "core/Ship.h"
#include "world/Entity.h"
#include "world/Group.h"
#include "world/OrderReplay.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The ships of a group, with their owner, position and blood.
struct Spawned {
    int owner;
    float x;
    float blood;
    // Set by FleetTest::ships() from the ship's category. The fleet cases read it to decide which
    // blood value a ship must have.
    bool station;
};

} // namespace

// The headless run: "first" hosted from code, its launch parameters written
// to "..", its parties set up, and a hundred ticks played.
TEST_F(FlowTest, HostsFirstWritesItsLaunchParametersAndPlaysAHundredTicks) {
    // ASSERT rather than EXPECT: the checks below read the game, its slots and the written file,
    // which mean nothing if the launch failed.
    ASSERT_TRUE(hostAndLaunch("first"));
    EXPECT_EQ(game->gameState, GameFlow::PLAY);
    EXPECT_EQ(game->playerId, 0);
    EXPECT_EQ(state->activePlayer, 0);
    EXPECT_NE(MCameraManager::Instance()->GetCurrentCamera(), nullptr) << "the play made its camera";

    // My record and the host settings of a one-slot world.
    const HostSettings& h = *game->getHostSettings();
    EXPECT_STREQ(h.worldName, "first");
    EXPECT_EQ(h.worldVersion, 1);
    EXPECT_STREQ(h.sessionName, "Ilse's game");
    // Wrapping the id in std::string makes the comparison one of characters. Two char pointers
    // would be compared by address.
    EXPECT_EQ(std::string(h.sessionId), Game::makeSessionId({"00-0C-29-3A-5B-7D"}, 0x34));
    EXPECT_EQ(h.slots[0].status, HostSettings::SLOT_OPEN);
    EXPECT_EQ(h.slots[1].status, HostSettings::SLOT_CLOSED);
    const ParticipantInfo* me = game->getMyParticipantInfo();
    EXPECT_EQ(me->type, ParticipantInfo::PLAYER);
    EXPECT_EQ(me->slot, 0);
    EXPECT_STREQ(me->name, "Ilse");
    EXPECT_STREQ(me->image, "captain") << "single play takes the campaign portrait";
    EXPECT_EQ(game->countPlayers(), 1);
    EXPECT_TRUE(game->gameStartAllowed());
    const SlotInfo& slot = game->getSlotInfos()[0];
    EXPECT_EQ(slot.state, HostSettings::SLOT_HUMAN);
    EXPECT_EQ(slot.nofParticipants, 1);
    EXPECT_EQ(slot.participants[0], 0);
    EXPECT_STREQ(slot.name, "Ilse");

    std::vector<std::string> file = lines("game_launch_params.txt");
    // Three world and session lines come first (0 to 2), then five more (3 to 7), then the eight
    // lines of the single slot (8 to 15). Within the slot block the state is at 8, the name at 13
    // and the participant ids at 15. The refusal test below uses the same indexes.
    ASSERT_EQ(file.size(), 3u + 5u + 8u);
    EXPECT_EQ(file[0], "gWorldName                \"first\"");
    EXPECT_EQ(file[1], "worldVersion              1    ");
    EXPECT_EQ(file[2], "sessionName               \"Ilse's game\"");
    EXPECT_EQ(file[8], "state                     0    ");
    EXPECT_EQ(file[13], "name                      \"Ilse\"");
    EXPECT_EQ(file[15], "0 ");

    EXPECT_EQ(state->players[0].state, Player::HUMAN);
    EXPECT_EQ(state->players[1].state, Player::COMPUTER) << "the hidden parties join as computers";
    tick(100);
    EXPECT_EQ(fw->getTickCount(), 100);
    // Our factions' fleets hold no ships yet: a party without units loses
    // when the parties are activated.
    EXPECT_EQ(state->players[0].victoryStatus, Player::DEFEATED);

    // Read back as a save or a replay reads it.
    ASSERT_TRUE(game->loadLaunchParams(".."));
    // Loading succeeded, and participant 0 must still sit in slot 0, so the ids survive the round
    // trip through text.
    EXPECT_EQ(game->getSlotInfos()[0].participants[0], 0);
    EXPECT_STREQ(game->GetSessionName(), "Ilse's game");
}

// Each refusal of a launch parameters file; a negative colour reads as 0.
TEST_F(FlowTest, LaunchParametersReadBackAndTheirRefusals) {
    // The launch is needed for the file it writes. That file is the well-formed starting point for
    // the altered copies below.
    ASSERT_TRUE(hostAndLaunch("first"));
    const std::vector<std::string> good = lines("game_launch_params.txt");
    struct Case {
        const char* what;
        // Zero-based index of the line to replace, so 14 is the participant count and 15 the list
        // of ids.
        int line;
        std::string text;
        bool reads;
    };
    const Case cases[] = {
        {"as written", 0, good[0], true},
        {"a changed world version", 1, "worldVersion              2", false},
        {"a renamed key", 6, "colour                    1", false},
        {"a negative colour", 11, "color                     -4", true},
        {"an empty participant line", 15, "", false},
        {"two ids for one participant", 15, "0 3 ", false},
        {"five participants", 14, "nofParticipants           5", false},
        {"a negative count", 14, "nofParticipants           -1", false},
        {"a world outside the worlds", 0, "gWorldName                \"../first\"", false},
        {"an id that is no number", 15, "zero ", false},
    };
    for (const Case& c : cases) {
        // A fresh copy per case keeps one case's damage out of the next.
        std::vector<std::string> text = good;
        text[c.line] = c.text;
        writeLines("game_launch_params.txt", text);
        EXPECT_EQ(game->loadLaunchParams(".."), c.reads) << c.what;
    }
    writeLines("game_launch_params.txt", good);
    std::vector<std::string> text = good;
    text[11] = "color                     -4";
    writeLines("game_launch_params.txt", text);
    // The table above only checks that a negative colour loads. Here the stored value is checked
    // too: -4 in the file must become 0 in the slot.
    ASSERT_TRUE(game->loadLaunchParams(".."));
    EXPECT_EQ(game->getSlotInfos()[0].color, 0);

    // Five ids for a slot that claims four.
    text = good;
    // Four is the largest count accepted here, as the table refuses five. With a count of 4, the
    // list "0 1 2 3 4 " is refused for its extra id, while "0 1 2 3 " loads and puts 3 into
    // participants[3].
    text[14] = "nofParticipants           4";
    text[15] = "0 1 2 3 4 ";
    writeLines("game_launch_params.txt", text);
    EXPECT_FALSE(game->loadLaunchParams(".."));
    text[15] = "0 1 2 3 ";
    writeLines("game_launch_params.txt", text);
    EXPECT_TRUE(game->loadLaunchParams(".."));
    EXPECT_EQ(game->getSlotInfos()[0].participants[3], 3);
}

// Fixture for spawning fleets. It writes small blueprints whose ships stand at distinct x offsets,
// so a test can tell from a ship's x which blueprint it came from and which start position was
// added. Parties begin closed, and a test opens the ones it needs with takePart(), calls
// spawnInitialEntities() and reads the result through ships().
class FleetTest : public FlowTest {
protected:
    void SetUp() override {
        FlowTest::SetUp();
        game->setWorldName("first");
        ASSERT_TRUE(state->worldDef->load("first", WorldDef::ALL, false));
        // Two records: a ship at x 10 and a sentinel at x 20. The number before the three
        // coordinates is the owner, which matters for the outpost set below. A starting fleet's
        // ships are expected to belong to the party they are spawned for instead.
        const std::string blueprint = "no\nno\n2\n\nship  a  -1  0  10 0 0   1 0 0 0  0 0 0  0 0 0  1\n0\n\n"
                                      "sentinel  b  -1  0  20 0 0   1 0 0 0  0 0 0  0 0 0  1\n0\n";
        write("worlds/first/factions/wardens/starting_fleet.blp", blueprint);
        // The computer fleet holds a single ship at x 5, so it cannot be mistaken for the pair at
        // 10 and 20. The cases expect it for a computer party in a multiplayer game only; in
        // single play the computer gets the ordinary fleet.
        write("worlds/first/factions/wardens/ai_starting_fleet.blp",
              "no\nno\n1\n\nship  a  -1  0  5 0 0   1 0 0 0  0 0 0  0 0 0  1\n0\n");
        // This faction's fleet is written under data and not under the world's folder, which is
        // what the "shared faction" case needs. Its offset of 30 occurs in no other blueprint.
        write("data/factions/drifters/starting_fleet.blp",
              "no\nno\n1\n\nship  a  -1  0  30 0 0   1 0 0 0  0 0 0  0 0 0  1\n0\n");
        // The substitute set for an unused start position. Its ship stands at offset 1 and names
        // party 7 as owner, which no test here opens, so an outpost is easy to spot among the
        // fleets.
        write("worlds/first/sets/trader_outpost.blp",
              "no\nno\n1\n\nship  outpost  -1  7  1 0 0   1 0 0 0  0 0 0  0 0 0  1\n0\n");
        // Sentinels of the blueprints are stations.
        Ship::of(world->getPrototype("sentinel", true))->category = Ship::STATION;
        // The launch parties must not bring fleets of their own, or the ship counts in the tests
        // would be off.
        for (Player& p : state->players)
            p.state = Player::CLOSED;
    }

    // Opens or closes a party and sets what the fleet spawning depends on. A start position of -1
    // means none. The passive flag is cleared each time, so a test that wants a passive party has
    // to set it after this call.
    void takePart(int party, int partyState, int faction, int startPos) {
        Player& p = state->players[party];
        p.state = partyState;
        p.faction = faction;
        p.startPos = startPos;
        p.passive = false;
    }

    // Lists the ships now in the world in the order the group gives them. The tests compare this
    // list by index with the blueprint order, so sorting or regrouping here would break them.
    std::vector<Spawned> ships() {
        std::vector<Spawned> out;
        Group all;
        world->fillGroup(&all, nullptr);
        for (int i = 0; i < all.getSize(); ++i) {
            Handle h = all.getMember(i);
            Entity* e = world->getEntity(h);
            Ship* s = Ship::of(e);
            // Entities that are not ships yield null and are left out, so other things in the
            // world do not change the counts.
            if (!s)
                continue;
            float at[3];
            e->getPosition(at, 1);
            out.push_back({e->getPlayer(), at[0], s->additionalBlood, s->category == Ship::STATION});
        }
        return out;
    }
};

// Each kind of party with and without a start position, in single and
// multiplayer play.
TEST_F(FleetTest, StartingFleetsOfEachPartyKind) {
    const int wardens = state->worldDef->getFactionIndex("wardens");
    const int drifters = state->worldDef->getFactionIndex("drifters");
    // A negative index would make the cases run without a real faction, so the test stops here
    // instead of failing later in a confusing way.
    ASSERT_GE(wardens, 0);
    ASSERT_GE(drifters, 0);
    struct Case {
        const char* what;
        int party;
        int partyState;
        int faction;
        int startPos;
        bool multiplayer;
        std::vector<float> xs; // positions of the spawned ships
        // Expected additional blood of stations; -1 skips the check, for cases whose blueprint has
        // no station or that spawn nothing.
        float stationBlood;
    };
    // Read from the loaded world, so the expected positions follow the definition. A computer at
    // start position 1 must have its ships at s1 + 10 and s1 + 20.
    const float s1 = state->worldDef->startPositions[1].position[0];
    // The station's extra blood depends on the kind of party and its start: 3000 for a human with
    // a valid start position in single play, 2000 for a computer there, and 0 for a human without
    // one. Start position 300 is treated like none: the fleet still appears at 10 and 20, with 0.
    // Faction 99 yields no ships.
    const Case cases[] = {
        {"a human at start position 0", 0, Player::HUMAN, wardens, 0, false, {10, 20}, 3000},
        {"a human without a start position", 0, Player::HUMAN, wardens, -1, false, {10, 20}, 0},
        {"a computer in single play", 1, Player::COMPUTER, wardens, 1, false, {s1 + 10, s1 + 20}, 2000},
        {"a computer in a multiplayer game", 1, Player::COMPUTER, wardens, 1, true, {s1 + 5}, -1},
        {"a human in a multiplayer game", 0, Player::HUMAN, wardens, -1, true, {10, 20}, 0},
        {"a shared faction", 1, Player::COMPUTER, drifters, 1, false, {s1 + 30}, -1},
        {"a faction outside the world's", 0, Player::HUMAN, 99, 0, false, {}, -1},
        {"a start position outside the world's", 0, Player::HUMAN, wardens, 300, false, {10, 20}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (Player& p : state->players)
            p.state = Player::CLOSED;
        // The trader's start position stays used, so no outpost joins in.
        takePart(1, Player::CLOSED, -1, 1);
        // Comes after party 1 was closed, because in some cases the party under test is party 1
        // and this call must have the last word.
        takePart(c.party, c.partyState, c.faction, c.startPos);
        if (c.party != 1)
            takePart(1, Player::COMPUTER, -1, 1);
        // Has to be set before the spawning, which chooses between the ordinary and the computer
        // fleet by it.
        game->isMultiplayer = c.multiplayer;
        game->spawnInitialEntities();
        tick();
        std::vector<Spawned> got = ships();
        // ASSERT guards the loop below, which indexes the expected positions by the number of
        // ships found.
        ASSERT_EQ(got.size(), c.xs.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].owner, c.party);
            EXPECT_NEAR(got[i].x, c.xs[i], 1e-3);
            if (got[i].station && c.stationBlood >= 0) {
                EXPECT_FLOAT_EQ(got[i].blood, c.stationBlood);
            }
            if (!got[i].station) {
                EXPECT_FLOAT_EQ(got[i].blood, 0.0f);
            }
        }
        // Clears the world for the next case. Whatever is left is marked dead and a tick is run,
        // otherwise the next count would include this case's ships.
        Group all;
        world->fillGroup(&all, nullptr);
        for (int i = 0; i < all.getSize(); ++i) {
            Handle h = all.getMember(i);
            world->getEntity(h)->setState(Entity::DEAD);
        }
        tick();
    }
}

// A passive party, a party without a faction constraint and an unused start
// position with a substitute set.
TEST_F(FleetTest, PassivePartiesAndTheSubstituteSetsOfUnusedStartPositions) {
    const int wardens = state->worldDef->getFactionIndex("wardens");
    takePart(0, Player::HUMAN, wardens, 0);
    takePart(1, Player::COMPUTER, wardens, 1);
    // Set after takePart(), which clears the flag.
    state->players[1].passive = true;
    // The raiders' party has no faction constraint: no fleet.
    takePart(2, Player::COMPUTER, wardens, 2);
    state->worldDef->parties[2].factionConstraint = 0;
    game->spawnInitialEntities();
    tick();
    std::vector<Spawned> got = ships();
    ASSERT_EQ(got.size(), 2u) << "the wardens' fleet; the trader's position is used even when passive";

    // A start position that only a party without a start constraint points to
    // is unused.
    state->worldDef->parties[1].startPosConstraint = 0;
    // Party 0 is closed so that its fleet is not spawned a second time. Its two ships from the
    // first round are still in the world, so the expected count is 2 + 1 with the outpost last.
    takePart(0, Player::CLOSED, -1, -1);
    game->spawnInitialEntities();
    tick();
    got = ships();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[2].owner, 7) << "the set keeps its own owners";
    EXPECT_NEAR(got[2].x, state->worldDef->startPositions[1].position[0] + 1, 1e-3);

    // A substitute set's name from "def.txt" that leaves the sets folder.
    write("secret.blp", "no\nno\n1\n\nship  x  -1  3  0 0 0   1 0 0 0  0 0 0  0 0 0  1\n0\n");
    // From worlds/first/sets, three steps up lead to the folder where secret.blp was just written,
    // so the path points at a real file. Closing party 2 leaves start position 2 unused, which is
    // what brings its substitute set into play.
    std::strcpy(state->worldDef->startPositions[2].substituteSet, "../../../secret");
    state->players[2].state = Player::CLOSED;
    game->spawnInitialEntities();
    tick();
    // Looks for owner 3, the owner named in the secret blueprint, and not for a count, since ships
    // of the earlier rounds are still present.
    for (const Spawned& s : ships())
        EXPECT_NE(s.owner, 3) << "nothing is spawned from outside the world";
}

TEST_F(FlowTest, FindPlayerIdTakesTheLastHumanPartyWithMyParticipantId) {
    struct Case {
        const char* what;
        // Party index with the ids of its participants. Id 0 is the local player.
        std::vector<std::pair<int, std::vector<int>>> humans; // party, participant ids
        int expected;
    };
    const Case cases[] = {
        {"nobody", {}, -1},
        {"my party", {{3, {0}}}, 3},
        {"me as an assistant", {{2, {4, 0}}}, 2},
        {"another participant", {{2, {4}}}, -1},
        {"two parties: the last wins", {{1, {0}}, {5, {7, 0}}}, 5},
    };
    for (const Case& c : cases) {
        // Parties opened by the previous case would otherwise still be found.
        for (Player& p : state->players) {
            p.state = Player::CLOSED;
            p.nofParticipants = 0;
        }
        for (const auto& [party, ids] : c.humans) {
            Player& p = state->players[party];
            p.state = Player::HUMAN;
            // Only the first nofParticipants entries count, and older ids stay in the array behind
            // them. After the assistant case party 2 holds {4, 0}; the next case writes just 4
            // with a count of 1, so the leftover 0 must be ignored and the result is -1.
            p.nofParticipants = (int)ids.size();
            for (std::size_t k = 0; k < ids.size(); ++k)
                p.participants[k] = ids[k];
        }
        // A computer party with my id counts for nothing.
        state->players[9].state = Player::COMPUTER;
        // Party 9 lies above the human parties used in the cases, so it would win as the last
        // match if its state were not taken into account.
        state->players[9].nofParticipants = 1;
        state->players[9].participants[0] = 0;
        game->findPlayerId();
        EXPECT_EQ(game->playerId, c.expected) << c.what;
        // What arrives from participant 0 is checked against the same party.
        EXPECT_EQ(game->partyOfParticipant(0), c.expected) << c.what;
    }
    // Relies on the last case being still in place: party 5 is human with participants 7 and 0.
    EXPECT_EQ(game->partyOfParticipant(7), 5) << "an assistant commands its captain's party";
    EXPECT_EQ(game->partyOfParticipant(-1), -1);
}

// A player's event from the network names its own party or nothing passes.
TEST_F(FlowTest, NetworkEventsOnlyForTheSendersParty) {
    struct Case {
        const char* what;
        int eventId;
        int32_t firstWord;
        // Length of the event data; 8 covers both words. In the case with 0 bytes the buffer still
        // holds a matching 3, so only the length can cause the refusal.
        int bytes;
        // Party of the sender, -1 for an observer. The observer's case also has -1 as its first
        // word, so a bare comparison of the two would let it pass.
        int party;
        bool allowed;
    };
    const Case cases[] = {
        {"a quick sale of my party", MatchEvents::SELL_GENE, 3, 8, 3, true},
        {"a quick sale of another party", MatchEvents::SELL_GENE, 4, 8, 3, false},
        {"a production without its party word", MatchEvents::PRODUCE_GENE, 3, 0, 3, false},
        {"an observer", MatchEvents::SELL_GENE, -1, 8, -1, false},
        {"the play area is the world's own", MatchEvents::DEFINE_GAME_PLAY_AREA, 3, 8, 3, false},
        {"an objective text is the world's own", MatchEvents::SET_OBJECTIVE, 3, 8, 3, false},
        {"an interface event of a party", 16, 0, 8, 3, true},
    };
    for (const Case& c : cases) {
        // The first word names the party for the sale and production events. For event 16 it is 0
        // while the sender is party 3, and the event still passes.
        int32_t words[2] = {c.firstWord, 1};
        EXPECT_EQ(
            game->networkEventAllowed(c.eventId, reinterpret_cast<const uint8_t*>(words), c.bytes, c.party),
            c.allowed)
            << c.what;
    }
}

// Exactly thirty seconds of play do not count; the tick after does.
TEST_F(FlowTest, TheThirtySecondRuleOnBothSidesOfTheLimit) {
    EXPECT_FLOAT_EQ(fw->getTickLength(), 1.0f / 15);
    // 450 / 15 is exactly 30 seconds and 451 / 15 about 30.07, so the limit itself does not count
    // as past.
    EXPECT_FALSE(Game::pastThirtySeconds(450, 1.0f / 15)) << "450 ticks are 30.0 seconds";
    EXPECT_TRUE(Game::pastThirtySeconds(451, 1.0f / 15));

    struct Case {
        int ticks;
        bool multiplayer;
        int expected;
    };
    const Case cases[] = {
        {450, true, Player::UNDECIDED}, {451, true, Player::DEFEATED}, {451, false, Player::UNDECIDED}};
    // Two hostile parties with a ship each: neither wins nor loses by itself.
    for (Player& p : state->players)
        p.state = Player::CLOSED;
    party(0, Player::HUMAN);
    party(1, Player::COMPUTER);
    const float at[3] = {0, 0, 0};
    ship(0, Ship::STATION, at);
    ship(1, Ship::STATION, at);
    tick(6);
    for (const Case& c : cases) {
        // Ending the play changes this state, so each case sets it anew. Without the reset, the
        // DEFEATED of the second case would remain for the third, which expects UNDECIDED in
        // single play.
        state->players[0].victoryStatus = Player::UNDECIDED;
        state->activePlayer = 0;
        game->gameState = GameFlow::PLAY;
        game->isMultiplayer = c.multiplayer;
        // The tick count is set directly, which puts the match at the limit without playing 451
        // ticks.
        fw->tickCount = c.ticks;
        game->signalEndPlay();
        EXPECT_EQ(state->players[0].victoryStatus, c.expected) << c.ticks << " ticks";
    }
}

TEST_F(FlowTest, AParticipantLeavingARunningMatch) {
    struct Case {
        bool disconnected;
        int ticks;
        // Expected once the last participant is gone: 2 after a lost connection, 1 after leaving.
        // While others remain in the party it stays 0.
        int lifeStatus;
        int victoryStatus;
    };
    const Case cases[] = {{true, 451, 2, Player::DEFEATED},
                          {false, 451, 1, Player::DEFEATED},
                          {false, 450, 1, Player::UNDECIDED}};
    for (const Case& c : cases) {
        Player& p = state->players[4];
        p.state = Player::HUMAN;
        p.lifeStatus = 0;
        p.victoryStatus = Player::UNDECIDED;
        p.nofParticipants = 3;
        p.participants[0] = 2;
        p.participants[1] = 6;
        p.participants[2] = 8;
        fw->tickCount = c.ticks;
        // Participant 6 is taken from the middle of {2, 6, 8}, so 8 has to move down to index 1
        // and the count falls to 2.
        game->participantLeftGameOrDisconnected(6, c.disconnected);
        EXPECT_EQ(p.nofParticipants, 2);
        EXPECT_EQ(p.participants[0], 2);
        EXPECT_EQ(p.participants[1], 8) << "the others keep their order";
        EXPECT_EQ(p.lifeStatus, 0);
        // Now the party empties. Only with the last participant gone does its life status change,
        // and its defeat still depends on the thirty seconds: 451 ticks lose, 450 leave it
        // undecided.
        game->participantLeftGameOrDisconnected(2, c.disconnected);
        game->participantLeftGameOrDisconnected(8, c.disconnected);
        EXPECT_EQ(p.nofParticipants, 0);
        EXPECT_EQ(p.lifeStatus, c.lifeStatus);
        EXPECT_EQ(p.victoryStatus, c.victoryStatus);
    }
}

TEST_F(FlowTest, LaunchPlayFinalMakesTheLocalPartyActiveAndUnitsAreSaved) {
    game->playerId = 2;
    game->launchPlayFinal();
    EXPECT_EQ(state->activePlayer, 2);
    EXPECT_EQ(game->gameState, GameFlow::PLAY);
    EXPECT_TRUE(game->IsGameCreator()) << "without a session the local player hosts";
    EXPECT_FALSE(game->IsMultiplayer());

    const float at[3] = {0, 0, 0};
    // Two ships of different parties and one plain entity without an owner. The saved group must
    // hold both ships whoever owns them, and not the plain entity.
    ship(1, Ship::FIGHTER, at);
    spawn("solid", -1, at);
    ship(2, Ship::STATION, at);
    tick();
    Group saved;
    game->identifyEntitiesToSave(saved);
    EXPECT_EQ(saved.getSize(), 2) << "only the units";

    game->goToMainMenu();
    EXPECT_EQ(game->gameState, GameFlow::MENU);
}

// In a session: an observer's command channel closes at the play's start, and
// a tick's orders reach only the entities of their sender's party.
TEST_F(FlowTest, InASessionOrdersGoOnlyToTheSendersPartyAndObserversSendNone) {
    Framework* fw = Framework::framework;
    // The test owns this session and deletes it at the end.
    fw->session = new ClientSession(0, 0, 0, false, nullptr, nullptr, nullptr);
    OrderReplay* replay = fw->orderReplay;
    ASSERT_NE(replay, nullptr);
    for (Player& p : state->players) {
        p.state = Player::CLOSED;
        p.nofParticipants = 0;
    }
    // Participant 5 helps the captain of party 2; participant 0 (me) watches.
    state->players[2].state = Player::HUMAN;
    state->players[2].nofParticipants = 2;
    state->players[2].participants[0] = 4;
    state->players[2].participants[1] = 5;
    // Id 0 is in no human party, so the local player becomes an observer. This must run before
    // launchPlayFinal(), which closes the command channel for a player without a party.
    game->findPlayerId();
    EXPECT_EQ(game->playerId, -1);
    game->launchPlayFinal();
    EXPECT_TRUE(fw->session->isCommandChannelClosed());
    int32_t words[2] = {1, 2};
    // The call reports success although the channel is closed, so callers do not see an observer's
    // order as an error.
    EXPECT_TRUE(game->sendOrderMsg(Handle(), Handle(), 3, 0, words, 2)) << "refused quietly";

    const float at[3] = {0, 0, 0};
    // "Mine" is seen from participant 5, who assists party 2. The local observer owns neither
    // ship.
    Entity* mine = ship(2, Ship::FIGHTER, at);
    Entity* theirs = ship(1, Ship::FIGHTER, at);
    // Builds an order as it would arrive from another participant: 24 bytes of header, then the
    // two words. The receiver is written with its id before its index, and the order's number 3
    // stands at offset 16.
    auto order = [&](int participant, Entity* to) {
        DataBlock* b = new DataBlock(participant, MESSAGE, 0, fw->tickCount, 24 + 8, nullptr);
        wire::putInt(b->payload, -1);
        wire::putInt(b->payload + 4, -1);
        wire::putInt(b->payload + 8, to->getHandle().getId());
        wire::putInt(b->payload + 12, to->getHandle().getIndex());
        wire::putInt(b->payload + 16, 3);
        std::memcpy(b->payload + 24, words, sizeof words);
        fw->session->getOrders()->addDataBlockToEnd(b);
    };
    // The replay may already hold entries, so only the difference is checked.
    const int before = replay->getCount();
    order(5, mine);   // the assistant to its captain's ship
    order(5, theirs); // to another party's ship
    order(0, mine);   // the observer
    game->processOrdersFromOtherPlayers();
    // One of the three orders gets through. Participant 5 maps to party 2, which owns the first
    // ship but not the second, and participant 0 maps to no party.
    ASSERT_EQ(replay->getCount(), before + 1);
    // The replay is a linked list, so the newest entry is reached by walking from the start. The
    // count check above ensures there is at least one.
    OrderReplay::Data* last = replay->rewind();
    while (last->next())
        last = last->next();
    EXPECT_EQ(last->party, 2);
    EXPECT_EQ(last->receiver.getId(), mine->getHandle().getId());
    // The payload's 32 bytes less the 24 of the header leave 8, which are two words. A parameter
    // beyond them reads as 0.
    EXPECT_EQ(last->count, 2);
    EXPECT_EQ(last->parameters[2].getInt(), 0);
    delete fw->session;
    // Cleared so that the fixture's teardown does not find a pointer to the deleted session.
    fw->session = nullptr;
}
