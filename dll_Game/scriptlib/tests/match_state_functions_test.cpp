// The match-state functions: the party setters and readers with the party
// rule, relations, map locations, the match's flags, the autosave and the
// wait for a diplomatic answer.
#include "ScriptShipFixture.h"

#include "TestGameFlow.h"

#include "foundation/Random.h"
#include "framework/Framework.h"
#include "core/MapLocation.h"
#include "world/Message.h"
#include "world/Messenger.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Runs the match-state script functions one call at a time and checks the returned error text, the
// result variable and the GameState behind them. Arguments go in through the script globals
// declared here, and results come back through the same globals, so a test has to set them again
// after a call or loop has changed them. The diplomatic answer is different: it waits over several
// ticks, so its tests load a sequence, inject events and advance the tick count by hand.
enum {
    G_PARTY = 1,
    G_OTHER = 2,
    G_INT = 3,
    G_FLAG = 4,
    G_NAME = 5,
    G_LOCATION = 6,
    G_TEXT = 7,
    G_PARTIES = 8
};
// Type ids for the typed globals and for the constants written with value(). They are counted from
// the first game type, so they shift together if that base moves.
enum {
    PARTY_TYPE = Type::FIRST_GAME_TYPE + 10,
    COLOR_TYPE = Type::FIRST_GAME_TYPE + 11,
    RELATION_TYPE = Type::FIRST_GAME_TYPE + 35,
    ANSWER_STYLE_TYPE = Type::FIRST_GAME_TYPE + 40
};
enum { LOCATION_TYPE = 73, LOCATION_STATUS_TYPE = 74 };

// Adds the party, location and text globals to the ship fixture. The flow member stays empty
// except in the autosave test, which creates it.
class MatchStateFunctionsTest : public ScriptShipTest {
protected:
    void SetUp() override {
        ScriptShipTest::SetUp();
        addGlobal(G_PARTY, "party", PARTY_TYPE);
        addGlobal(G_OTHER, "other", PARTY_TYPE);
        addGlobal(G_INT, "n", Type::INT);
        addGlobal(G_FLAG, "flag", Type::BOOL);
        addGlobal(G_NAME, "name", Type::STRING);
        addGlobal(G_LOCATION, "location", LOCATION_TYPE);
        addGlobal(G_TEXT, "text", Type::TEXT);
        addGlobal(G_PARTIES, "parties", PARTY_TYPE, 1);
    }
    void TearDown() override {
        // The game flow goes first, while the state set up by the base fixture still exists.
        flow.reset();
        ScriptShipTest::TearDown();
    }
    // Writes straight into the string variable's storage, which is taken to hold 256 bytes: up to
    // 255 characters and the terminator. Longer text is cut.
    void setName(const std::string& text) {
        char* v = static_cast<char*>(Sequence::globals()->getVariable(G_NAME)->getValue());
        std::snprintf(v, 256, "%s", text.c_str());
    }
    std::string nameOf() {
        return static_cast<const char*>(Sequence::globals()->getVariable(G_NAME)->getValue());
    }
    // Sets both party globals, runs a two-party question and returns the error text; the answer
    // itself is left in G_FLAG. The party globals keep the values given here.
    std::string bool2(const char* fn, int a, int b) {
        setInt(G_PARTY, a);
        setInt(G_OTHER, b);
        return run(G_FLAG, f(fn, g(G_PARTY) + g(G_OTHER)));
    }

    std::unique_ptr<TestGameFlow> flow;
};

TEST_F(MatchStateFunctionsTest, PartySettersAndReadersHonourThePartyRule) {
    Player& p = state->players[COMPUTER];
    setInt(G_PARTY, COMPUTER);
    EXPECT_EQ(run(-1, f("SetPartyColor", g(G_PARTY) + value(COLOR_TYPE, 7))), "");
    EXPECT_EQ(p.color, 7);
    setName(std::string(40, 'x'));
    EXPECT_EQ(run(-1, f("SetPartyName", g(G_PARTY) + g(G_NAME))), "");
    // 40 characters go in and 31 come out, which leaves room for the terminator in the player's
    // name.
    EXPECT_EQ(std::string(p.name), std::string(31, 'x')) << "a longer name is cut to the record";
    EXPECT_EQ(run(-1, f("SetPartyBloodReserves", g(G_PARTY) + c("1234"))), "");
    EXPECT_FLOAT_EQ(p.bloodAmount, 1234.0f);
    EXPECT_EQ(run(-1, f("LockMaintenance", g(G_PARTY) + c("40"))), "");
    EXPECT_EQ(p.startMaintenanceLimit, 40);
    EXPECT_TRUE(p.isMaintenanceLocked);
    // Both functions write the same limit, but LockMaintenance also sets the lock and
    // SetMaintenance releases it, so the one called last decides.
    EXPECT_EQ(run(-1, f("SetMaintenance", g(G_PARTY) + c("50"))), "");
    EXPECT_EQ(p.startMaintenanceLimit, 50);
    EXPECT_FALSE(p.isMaintenanceLocked);

    // The fraction shows the rounding: the reader must give 99, cut toward zero, and not 100.
    p.bloodAmount = 99.9f;
    p.maintenance = 12;
    p.maintenanceLimit = 60;
    struct Reader {
        const char* name;
        int32_t value;
    } readers[] = {
        {"BloodReservesOfParty", 99}, {"CurrentMaintenanceOfParty", 12}, {"MaintenanceLimitOfParty", 60}};
    for (const Reader& r : readers) {
        // Set on each pass because the loop over bad parties below leaves an invalid number in the
        // global.
        setInt(G_PARTY, COMPUTER);
        EXPECT_EQ(run(G_INT, f(r.name, g(G_PARTY))), "") << r.name;
        EXPECT_EQ(intOf(G_INT), r.value) << r.name;
        for (int32_t bad : {-1, 2, 256}) {
            setInt(G_PARTY, bad);
            EXPECT_EQ(run(G_INT, f(r.name, g(G_PARTY))), std::string(r.name) + ": NONEXISTANT_PARTY;");
            // A refused party overwrites the result with 0, so the value read just before does not
            // linger in the script's variable.
            EXPECT_EQ(intOf(G_INT), 0);
        }
    }
    setInt(G_PARTY, COMPUTER);
    EXPECT_EQ(run(G_NAME, f("PartyName", g(G_PARTY))), "");
    EXPECT_EQ(nameOf(), std::string(31, 'x'));
    setInt(G_PARTY, 1); // an open slot takes no part
    EXPECT_EQ(run(G_NAME, f("PartyName", g(G_PARTY))), "PartyName: NONEXISTANT_PARTY;");
    // The string reader does the same as the number readers: on an error the earlier name is wiped
    // from the result.
    EXPECT_EQ(nameOf(), "");

    // an invalid party changes nothing
    for (int32_t bad : {-3, 1, 300}) {
        setInt(G_PARTY, bad);
        EXPECT_EQ(run(-1, f("SetPartyBloodReserves", g(G_PARTY) + c("5"))),
                  "SetPartyBloodReserves: NONEXISTANT_PARTY;");
        EXPECT_EQ(run(-1, f("SetMaintenance", g(G_PARTY) + c("5"))), "SetMaintenance: NONEXISTANT_PARTY;");
    }
    // Still the 99.9 and the 50 set above: the refused calls did not spill into the valid player's
    // record.
    EXPECT_FLOAT_EQ(p.bloodAmount, 99.9f);
    EXPECT_EQ(p.startMaintenanceLimit, 50);
}

TEST_F(MatchStateFunctionsTest, RelationsChangeOneWayAndReadBothWays) {
    // Both directions start hostile, so a friendly attitude on either side afterwards must come
    // from the one call below.
    for (int a : {HUMAN, COMPUTER})
        for (int b : {HUMAN, COMPUTER})
            if (a != b)
                state->players[a].attitude[b] = Player::HOSTILE;
    setInt(G_PARTY, HUMAN);
    setInt(G_OTHER, COMPUTER);
    EXPECT_EQ(run(-1, f("ChangePartyRelations", g(G_PARTY) + g(G_OTHER) + value(RELATION_TYPE, 2))), "");
    EXPECT_EQ(state->players[HUMAN].attitude[COMPUTER], Player::FRIENDLY);
    EXPECT_EQ(state->players[COMPUTER].attitude[HUMAN], Player::FRIENDLY) << "carried over to the other side";

    struct Case {
        const char* fn;
        int a, b;
        int32_t value;
    } cases[] = {{"PartiesFriendly", HUMAN, COMPUTER, 1},
                 {"PartiesHostile", HUMAN, COMPUTER, 0},
                 {"PartiesNeutral", HUMAN, COMPUTER, 0},
                 {"PartiesFriendly", COMPUTER, HUMAN, 1}};
    // The same pair is asked about friendship, hostility and neutrality, and just one of the three
    // holds; the last case swaps the parties and must agree with the first.
    for (const Case& k : cases) {
        EXPECT_EQ(bool2(k.fn, k.a, k.b), "") << k.fn;
        EXPECT_EQ(intOf(G_FLAG), k.value) << k.fn << " " << k.a << " " << k.b;
    }
    setInt(G_PARTY, HUMAN);
    setInt(G_OTHER, COMPUTER);
    // Id 20 lies clear of the fixture's globals, which use 1 to 8.
    addGlobal(20, "relation", RELATION_TYPE);
    EXPECT_EQ(run(20, f("PartyRelation", g(G_PARTY) + g(G_OTHER))), "");
    EXPECT_EQ(intOf(20), 2);

    // either party invalid: error 4 for the first that is not valid
    EXPECT_EQ(bool2("PartiesNeutral", HUMAN, 9), "PartiesNeutral: NONEXISTANT_PARTY;");
    EXPECT_EQ(bool2("PartiesNeutral", 9, HUMAN), "PartiesNeutral: NONEXISTANT_PARTY;");
    // The bad party is tried in first place and then in second, since the setter has to check both
    // before it changes an attitude.
    setInt(G_PARTY, 9);
    setInt(G_OTHER, COMPUTER);
    EXPECT_EQ(run(-1, f("ChangePartyRelations", g(G_PARTY) + g(G_OTHER) + value(RELATION_TYPE, 0))),
              "ChangePartyRelations: NONEXISTANT_PARTY;");
    setInt(G_PARTY, COMPUTER);
    setInt(G_OTHER, 600);
    EXPECT_EQ(run(-1, f("ChangePartyRelations", g(G_PARTY) + g(G_OTHER) + value(RELATION_TYPE, 0))),
              "ChangePartyRelations: NONEXISTANT_PARTY;");
}

// Locations are looked up by id and not by position: south has id 9 but sits at index 1. An
// unknown id is ignored by the status call and reported by the description call.
TEST_F(MatchStateFunctionsTest, MapLocationsByIdAndTheCurrentOne) {
    state->mapLocations.push_back(new MapLocation("north", 4));
    state->mapLocations.push_back(new MapLocation("south", 9));
    MapLocation* south = state->mapLocations[1];
    // Some value other than -1, so that the description call below has a visible effect; -1 itself
    // is accepted and stored without an error.
    south->descId = 3;
    setInt(G_LOCATION, 9);
    setInt(G_TEXT, -1);
    EXPECT_EQ(run(-1, f("SetMapLocationStatus", g(G_LOCATION) + value(LOCATION_STATUS_TYPE, 2))), "");
    EXPECT_EQ(south->status, 2);
    EXPECT_EQ(run(-1, f("SetMapLocationDescription", g(G_LOCATION) + g(G_TEXT))), "");
    EXPECT_EQ(south->descId, -1);
    // a text that cannot be read: error 15, the status still set
    setInt(G_TEXT, 4242);
    EXPECT_EQ(run(-1, f("SetMapLocationState", g(G_LOCATION) + value(LOCATION_STATUS_TYPE, 1) + g(G_TEXT))),
              "SetMapLocationState: BAD_LOCATION_DESCRIPTION;");
    // The status went from 2 to 1 although the call reported an error, so the two halves of
    // SetMapLocationState succeed or fail separately.
    EXPECT_EQ(south->status, 1);
    // an id the list does not hold changes nothing; its description is bad
    setInt(G_LOCATION, 5);
    setInt(G_TEXT, -1);
    EXPECT_EQ(run(-1, f("SetMapLocationStatus", g(G_LOCATION) + value(LOCATION_STATUS_TYPE, 3))), "");
    EXPECT_EQ(run(-1, f("SetMapLocationDescription", g(G_LOCATION) + g(G_TEXT))),
              "SetMapLocationDescription: BAD_LOCATION_DESCRIPTION;");
    EXPECT_EQ(state->mapLocations[0]->status, 0);
    EXPECT_EQ(south->status, 1);

    state->currentLocation = 4;
    setInt(G_LOCATION, 9);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(run(-1, f("SetCurrentMapLocation", g(G_LOCATION))), "");
    // The first call makes 9 current and moves 4 to previous; the second moves 9 to previous as
    // well. Setting the current location again therefore loses the way back.
    EXPECT_EQ(state->currentLocation, 9);
    EXPECT_EQ(state->previousLocation, 9) << "twice the same: the previous is that one too";
    run(G_FLAG, f("IsMapLocationCurrent", g(G_LOCATION)));
    EXPECT_EQ(intOf(G_FLAG), 1);
    state->previousLocation = 4;
    run(G_LOCATION, f("PreviousMapLocation", ""));
    EXPECT_EQ(intOf(G_LOCATION), 4);
    run(G_LOCATION, f("CurrentMapLocation", ""));
    EXPECT_EQ(intOf(G_LOCATION), 9);
}

TEST_F(MatchStateFunctionsTest, TheMatchFlagsAndReadings) {
    // the spawn flag in both orders around SetActiveParties
    int32_t human = HUMAN;
    steps::addCopy(list(G_PARTIES), &human);
    // Choosing the active parties also switches the initial spawn off. A script that wants the
    // spawn has to allow it after this call, as the second SetActiveParties below undoes the
    // permission.
    run(-1, f("SetActiveParties", g(G_PARTIES)));
    EXPECT_FALSE(state->allowInitialAISpawn);
    run(-1, f("AllowIntialAISpawn", yes()));
    EXPECT_TRUE(state->allowInitialAISpawn);
    run(-1, f("SetActiveParties", g(G_PARTIES)));
    EXPECT_FALSE(state->allowInitialAISpawn);
    EXPECT_TRUE(state->players[HUMAN].active);
    // A party that is not in the list is made inactive, not left as it was.
    EXPECT_FALSE(state->players[COMPUTER].active);
    run(-1, f("DefaultVictoryCheck", no()));
    EXPECT_FALSE(state->defaultVictoryCheck);

    state->skipping = true;
    run(G_FLAG, f("Skipping", ""));
    EXPECT_EQ(intOf(G_FLAG), 1);
    std::snprintf(state->objectiveText, sizeof state->objectiveText, "%s", "Hold the line");
    run(G_NAME, f("CurrentObjective", ""));
    EXPECT_EQ(nameOf(), "Hold the line");
    run(G_PARTY, f("SinglePlayer", ""));
    EXPECT_EQ(intOf(G_PARTY), HUMAN);

    // one draw among the two parties that take part
    Random* random = Framework::framework->random;
    for (int i = 0; i < 6; ++i) {
        // The usage counter shows that a call takes exactly one number from the shared generator,
        // so the draws that follow it stay predictable.
        const int32_t before = random->getUsage();
        EXPECT_EQ(run(G_PARTY, f("RandomParty", "")), "");
        EXPECT_TRUE(intOf(G_PARTY) == HUMAN || intOf(G_PARTY) == COMPUTER) << intOf(G_PARTY);
        EXPECT_EQ(random->getUsage(), before + 1);
    }
    // none: -1 and error 4, nothing drawn
    state->players[HUMAN].state = Player::CLOSED;
    state->players[COMPUTER].state = Player::OPEN;
    const int32_t before = random->getUsage();
    EXPECT_EQ(run(G_PARTY, f("RandomParty", "")), "RandomParty: NONEXISTANT_PARTY;");
    EXPECT_EQ(intOf(G_PARTY), -1);
    EXPECT_EQ(random->getUsage(), before);
}

TEST_F(MatchStateFunctionsTest, TheAutosaveSkipsTheFirstAfterALoadAndRefusesUnsafeNames) {
    // Stands in for the running game, so the test can read the name of a queued save from
    // queuedSaveName.
    flow = std::make_unique<TestGameFlow>();
    setName("mission");
    state->loadedFromSave = true;
    run(-1, f("AutoSaveGame", g(G_NAME)));
    // The first call after a load uses up the flag and queues nothing, and the second one saves.
    // This keeps a restored game from saving itself again at once.
    EXPECT_FALSE(state->loadedFromSave);
    EXPECT_TRUE(flow->queuedSaveName.empty());
    run(-1, f("AutoSaveGame", g(G_NAME)));
    EXPECT_EQ(flow->queuedSaveName, "autosave_mission");
    // The list covers path separators, parent folders, a colon and a control character. The load
    // flag is already used up, so an empty queue here means that the name was refused.
    for (const char* bad : {"../up", "a/b", "a\\b", "..", "c:x", "tab\there", ""}) {
        flow->queuedSaveName.clear();
        setName(bad);
        run(-1, f("AutoSaveGame", g(G_NAME)));
        EXPECT_TRUE(flow->queuedSaveName.empty()) << bad;
    }
}

// Plays the other side of the conversation: interact() injects the player's reaction, posted()
// reads what the action sends out, and listening() tells whether it still has its listener on
// event 13.
class DiplomaticAnswerTest : public MatchStateFunctionsTest {
protected:
    Messenger* m() { return Framework::framework->messenger; }
    // The event carries the current tick, so raise the tick count before calling this and update
    // the sequence after it. Parameters beyond the first two are zero.
    void interact(int32_t interaction) {
        int32_t block[Message::NUM_PARAMETERS] = {HUMAN, interaction};
        m()->injectEvent(13, block, Framework::framework->tickCount);
    }
    // The words of the events of that id posted for the next tick.
    std::vector<std::pair<int32_t, int32_t>> posted(int id) {
        // Looks one tick ahead, where newly posted events become visible, and then puts the count
        // back so the sequence does not notice.
        ++Framework::framework->tickCount;
        std::vector<std::pair<int32_t, int32_t>> out;
        const int n = m()->pollEvent(id);
        for (int i = 0; i < n; ++i) {
            const Message* e = m()->getEventCollection()[i];
            out.emplace_back(e->parameters[0].getInt(), e->parameters[1].getInt());
        }
        --Framework::framework->tickCount;
        return out;
    }
    bool listening() { return m()->hasListeners(13); }
    void load(Sequence& s) {
        // The style given here comes back as the second word of event 49, which the action posts
        // when it starts.
        const std::string style = value(ANSWER_STYLE_TYPE, 3);
        ASSERT_TRUE(loadSequence(s, "ask.seq",
                                 std::string(header()) +
                                     act(Act(0).then(1).next(2), f("WaitDiplomaticAnswer", style)) +
                                     act(Act(1), log("yes")) + act(Act(2), log("no"))));
    }
};

TEST_F(DiplomaticAnswerTest, AnUnrelatedInteractionKeepsWaitingAndANoTakesTheSecondWay) {
    Sequence s(nullptr);
    load(s);
    state->skipping = true;
    s.update();
    EXPECT_TRUE(s.findAction(0)->active);
    // The second successor is the path for a refusal here, whereas for many waiting actions it
    // starts alongside. Starting it early would log "no" before an answer came.
    EXPECT_TRUE(logged.empty()) << "the second successor does not start beside it";
    EXPECT_FALSE(state->skipping);
    EXPECT_TRUE(listening());
    EXPECT_EQ(posted(49), (std::vector<std::pair<int32_t, int32_t>>{{HUMAN, 3}}));

    ++Framework::framework->tickCount;
    interact(2);
    s.update();
    EXPECT_TRUE(s.findAction(0)->active);
    // Interaction 2 is no answer, so event 32, which goes out with the answer, must not be posted
    // yet.
    EXPECT_TRUE(posted(32).empty());

    ++Framework::framework->tickCount;
    interact(5);
    s.update();
    // The answer takes two updates: this one stores 2 for a no in the action's first local and
    // posts event 32, and the next one ends the action and picks the successor.
    EXPECT_EQ(steps::get<int32_t>(s.findAction(0)->locals, 0), 2);
    EXPECT_EQ(posted(32), (std::vector<std::pair<int32_t, int32_t>>{{HUMAN, 6}}));
    ++Framework::framework->tickCount;
    s.update();
    EXPECT_FALSE(s.findAction(0)->active);
    EXPECT_EQ(logged, (std::vector<std::string>{"no"}));
    EXPECT_FALSE(listening());
}

TEST_F(DiplomaticAnswerTest, AYesTakesTheNextActionAndAStopCleansUp) {
    Sequence s(nullptr);
    load(s);
    s.update();
    ++Framework::framework->tickCount;
    interact(4);
    s.update();
    ++Framework::framework->tickCount;
    s.update();
    EXPECT_EQ(logged, (std::vector<std::string>{"yes"}));
    EXPECT_FALSE(listening());

    logged.clear();
    // Runs the action a second time to stop it in mid-wait. The listener has to go and event 32
    // has to be posted as after an answer, but neither successor may start.
    s.startAction(0);
    EXPECT_TRUE(listening());
    s.shutDownAllActions();
    EXPECT_FALSE(listening());
    // A single event is expected: the one from the earlier yes belongs to a tick already reached,
    // while this poll looks at the next.
    EXPECT_EQ(posted(32), (std::vector<std::pair<int32_t, int32_t>>{{HUMAN, 6}}));
    EXPECT_TRUE(logged.empty());
}

} // namespace
