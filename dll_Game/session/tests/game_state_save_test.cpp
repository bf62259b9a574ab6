// The saved match state: "game_state.txt" written and read back with its
// line forms, the optional keys, misspelt keys and broken party blocks, and
// the exact values of "game_state_exact.txt".
#include "MatchFixture.h"

#include "core/MapLocation.h"
#include "foundation/Random.h"
#include "platform/MessageBox.h"
#include "core/PlayerObjective.h"
#include "core/DNA.h"
#include "core/Gene.h"

#include <filesystem>
#include <string>

namespace {

const char* const DIR = "../save/s";

std::vector<std::string> boxes;
int recordBox(const char* text, const char* caption, int) {
    boxes.push_back(std::string(caption) + ": " + text);
    return 1;
}

class GameStateSave : public MatchTest {
protected:
    void SetUp() override {
        MatchTest::SetUp();
        std::filesystem::create_directories(tree.path("save/s"));
        // The world declares no global variables.
        std::snprintf(fw->worldFolder, sizeof fw->worldFolder, "../worlds/test");
        tree.write("worlds/test/global.var", "");
        for (int i = 0; i < Player::MAX_PARTIES; ++i)
            state->players[i].partyIndex = i;
        state->players[1].state = Player::CLOSED;
        boxes.clear();
        old = platform::setMessageBoxHandler(recordBox);
    }
    void TearDown() override {
        platform::setMessageBoxHandler(old);
        MatchTest::TearDown();
    }
    std::string file() { return tree.read("save/s/game_state.txt"); }
    // The text of the file with one line replaced.
    void replaceLine(const std::string& from, const std::string& to) {
        std::string text = file();
        size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
        tree.write("save/s/game_state.txt", text);
    }
    // Parties 0 human with genes, objectives and flags; 1 closed; 2 computer.
    void fill() {
        party(0, Player::HUMAN);
        party(2, Player::COMPUTER);
        Player& p = state->players[0];
        std::snprintf(p.name, sizeof p.name, "Ann");
        p.bloodAmount = 123.75f;
        p.genePool->addGene(new Gene(ATTRIBUTE_ABILITY, Attribute::SPEED, 2));
        p.blueprints->addGene(new Gene(ATTRIBUTE_ABILITY, Attribute::ARMOR, 3));
        p.blueprints->addGene(new Gene(ATTRIBUTE_ABILITY, Attribute::SPEED, 1));
        p.addObjective(-1);
        p.objectives[0]->state = PlayerObjective::COMPLETED;
        p.attitude[2] = Player::FRIENDLY;
        p.upgradeFlags = 7;
        p.productionFlags = 9;
        p.isMaintenanceLocked = true;
        p.tension[2] = 0.1f;
        p.tensionTick[2] = 44;
        p.noStationTimer = 3.3f;
        state->players[2].bloodAmount = -5.5f;
        // A trade under way with party 2: a gene and a ship offered for blood.
        p.tradeWindowOpen = true;
        p.tradeFlag = true;
        p.tradePartner = 2;
        TradeOffer& o = p.offers[2];
        o.open = true;
        o.accepted = true;
        o.items = {{TradedItem::GENE, 0, 0, Handle::dummy(), 77},
                   {TradedItem::SHIP, 3, 1, Handle(12, 34), 0}};
        state->players[2].offers[0].open = true;
        state->players[2].offers[0].blood = 40;
        state->defaultVictoryCheck = false;
        std::snprintf(state->currentBackground, sizeof state->currentBackground, "nebula");
    }
    platform::MessageBoxHandler old = nullptr;
};

TEST_F(GameStateSave, ARoundTripKeepsEveryParty) {
    fill();
    fw->random->setSeed(99);
    fw->random->genLong(10);
    fw->random->genLong(10);
    const int geneId = state->players[0].genePool->getGene(0)->id;
    const int next = state->nextGeneId;
    ASSERT_TRUE(state->save(DIR));
    const int usage = fw->random->getUsage();
    // Only the tensions that differ from a cleared party's are written.
    const std::string exact = tree.read("save/s/game_state_exact.txt");
    EXPECT_NE(exact.find("numTensions               1    \t\n2 "), std::string::npos);
    EXPECT_LT(exact.size(), 200000u) << "not every pair of parties";
    fw->random->setSeed(99);

    // Everything changes, then the load brings it back.
    state->players[0].bloodAmount = 1;
    state->players[0].genePool->clear();
    state->players[2].state = Player::CLOSED;
    state->defaultVictoryCheck = true;
    state->nextGeneId = 1000;
    state->players[0].offers[2].reset();
    state->players[0].tradeWindowOpen = false;
    ASSERT_TRUE(state->load(DIR));

    const Player& p = state->players[0];
    EXPECT_EQ(p.state, Player::HUMAN);
    EXPECT_STREQ(p.name, "Ann");
    EXPECT_EQ(p.bloodAmount, 123.75f) << "the exact file keeps the fraction";
    ASSERT_EQ(p.genePool->getSize(), 1);
    EXPECT_EQ(p.genePool->getGene(0)->id, geneId);
    EXPECT_EQ(p.genePool->getGene(0)->level, 2.0f);
    ASSERT_EQ(p.blueprints->getSize(), 2);
    ASSERT_EQ(p.objectives.size(), 1u);
    EXPECT_EQ(p.objectives[0]->state, PlayerObjective::COMPLETED);
    EXPECT_EQ(p.attitude[2], Player::FRIENDLY);
    EXPECT_EQ(p.displayedAttitude[2], Player::FRIENDLY);
    EXPECT_EQ(p.upgradeFlags, 7);
    EXPECT_EQ(p.productionFlags, 9);
    EXPECT_TRUE(p.isMaintenanceLocked);
    EXPECT_EQ(p.tension[2], 0.1f);
    EXPECT_EQ(p.tensionTick[2], 44);
    EXPECT_EQ(p.noStationTimer, 3.3f);
    EXPECT_EQ(state->players[1].state, Player::CLOSED);
    EXPECT_EQ(state->players[2].state, Player::COMPUTER);
    EXPECT_EQ(state->players[2].bloodAmount, -5.5f);
    EXPECT_TRUE(p.tradeWindowOpen);
    EXPECT_TRUE(p.tradeFlag);
    EXPECT_EQ(p.tradePartner, 2);
    const TradeOffer& o = p.offers[2];
    EXPECT_TRUE(o.open);
    EXPECT_TRUE(o.accepted);
    ASSERT_EQ(o.items.size(), 2u);
    EXPECT_EQ(o.items[0].kind, TradedItem::GENE);
    EXPECT_EQ(o.items[0].geneId, 77);
    EXPECT_EQ(o.items[1].kind, TradedItem::SHIP);
    EXPECT_EQ(o.items[1].x, 3);
    EXPECT_EQ(o.items[1].y, 1);
    EXPECT_TRUE(o.items[1].ship == Handle(12, 34));
    EXPECT_TRUE(state->players[2].offers[0].open);
    EXPECT_EQ(state->players[2].offers[0].blood, 40);
    EXPECT_FALSE(p.offers[1].open);
    EXPECT_FALSE(state->defaultVictoryCheck);
    EXPECT_STREQ(state->currentBackground, "nebula");
    EXPECT_EQ(state->nextGeneId, next);
    EXPECT_EQ(fw->random->getUsage(), usage) << "the usage comes back after the seed";
    EXPECT_TRUE(state->loadedFromSave);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(GameStateSave, TheLineForms) {
    fill();
    ASSERT_TRUE(state->save(DIR));
    const std::string t = file();
    EXPECT_EQ(t.rfind("currentBackground         \"nebula\"\t\n", 0), 0u) << t.substr(0, 80);
    EXPECT_NE(t.find("defaultVictoryCheck       no \t\n\n"), std::string::npos);
    EXPECT_NE(t.find("numParties                256  \t\n"), std::string::npos);
    // The integer blood, the closed slot's two lines, the flags without tab.
    EXPECT_NE(t.find("bloodAmount               123  \t\n"), std::string::npos);
    EXPECT_NE(t.find("partyIndex                1    \t\nstate                     2    \t\n\n"),
              std::string::npos);
    EXPECT_NE(t.find("upgradeFlags              7    \nproductionFlags           9    \n"
                     "isMaintenanceLocked       1    \n"),
              std::string::npos);
    // 256 attitudes, each followed by a blank.
    std::string attitudes;
    for (int i = 0; i < 256; ++i)
        attitudes += i == 2 ? "2 " : "0 ";
    EXPECT_NE(t.find("\n" + attitudes + "\n"), std::string::npos);
}

TEST_F(GameStateSave, OptionalKeysAndTheAttitudeLineWithoutItsBlank) {
    fill();
    ASSERT_TRUE(state->save(DIR));
    std::remove(tree.path("save/s/game_state_exact.txt").c_str());
    replaceLine("upgradeFlags              7    \nproductionFlags           9    \n"
                "isMaintenanceLocked       1    \n",
                "");
    std::string text = file();
    size_t line = text.find("2 0 0 0");
    size_t end = text.find(" \n", line);
    text.erase(end, 1); // the trailing blank
    tree.write("save/s/game_state.txt", text);
    ASSERT_TRUE(state->load(DIR));
    const Player& p = state->players[0];
    EXPECT_EQ(p.upgradeFlags, 255);
    EXPECT_EQ(p.productionFlags, 255);
    EXPECT_FALSE(p.isMaintenanceLocked);
    EXPECT_EQ(p.attitude[2], Player::FRIENDLY);
    EXPECT_EQ(p.bloodAmount, 123.0f) << "without the exact file the blood is whole";
    EXPECT_EQ(state->players[1].state, Player::CLOSED) << "the next block reads on";
    EXPECT_EQ(state->players[2].state, Player::COMPUTER);
}

TEST_F(GameStateSave, DefaultVictoryCheckOtherThanYesIsFalse) {
    state->defaultVictoryCheck = true;
    ASSERT_TRUE(state->save(DIR));
    EXPECT_NE(file().find("defaultVictoryCheck       yes\t\n"), std::string::npos);
    replaceLine("defaultVictoryCheck       yes", "defaultVictoryCheck       maybe");
    ASSERT_TRUE(state->load(DIR));
    EXPECT_FALSE(state->defaultVictoryCheck);
}

TEST_F(GameStateSave, AMisspeltKeyOrABrokenBlockFailsWithTheLoadError) {
    struct Case {
        const char* from;
        const char* to;
        const char* box;
    } cases[] = {
        {"currentLocation ", "currentLocatoin ", "expected currentLocation"},
        {"faction                   ", "fraction                  ", "expected faction"},
        // The closed party 1 claims to be party 5: its lines belong to no one.
        {"partyIndex                1    ", "partyIndex                5    ", "party block 1"},
        // The background is a data name: one leaving its folder is no save's.
        {"\"nebula\"", "\"../../../../../../etc\"", "currentBackground"},
        // A location is one of the world's, or none.
        {"currentLocation           -1", "currentLocation           7",
         "game_state.txt(5): currentLocation 7 is no location of the world"},
        {"previousLocation          -1", "previousLocation          -2",
         "game_state.txt(6): previousLocation -2 is no location of the world"},
    };
    fill();
    ASSERT_TRUE(state->save(DIR));
    const std::string good = file();
    for (const Case& c : cases) {
        tree.write("save/s/game_state.txt", good);
        replaceLine(c.from, c.to);
        boxes.clear();
        EXPECT_FALSE(state->load(DIR)) << c.to;
        ASSERT_FALSE(boxes.empty()) << c.to;
        EXPECT_EQ(boxes[0].rfind("Load error: ", 0), 0u) << boxes[0];
        bool named = false;
        for (const std::string& b : boxes)
            named = named || b.find(c.box) != std::string::npos;
        EXPECT_TRUE(named) << c.box;
    }
    // A missing file fails without a box.
    std::remove(tree.path("save/s/game_state.txt").c_str());
    boxes.clear();
    EXPECT_FALSE(state->load(DIR));
    EXPECT_TRUE(boxes.empty());
}

// A location's status is one the map knows: one outside fails the load with
// the file, line and value; the last defined one reads.
TEST_F(GameStateSave, ALocationStatusOutsideTheMapsFailsTheLoad) {
    tree.write("worlds/test/locations/drift.ml", "1 2\n");
    state->initWorldDependentState();
    ASSERT_EQ(state->mapLocations.size(), 1u);
    fill();
    ASSERT_TRUE(state->save(DIR));
    const std::string good = file();
    struct Case {
        const char* value;
        const char* box; // null: loads
    } cases[] = {
        {"4", "game_state.txt(7): loc.status 4 is outside 0..3"},
        {"-1", "game_state.txt(7): loc.status -1 is outside 0..3"},
        {"4294967296", "game_state.txt(7): loc.status 4294967296 is outside 0..3"},
        {"3", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        tree.write("save/s/game_state.txt", good);
        replaceLine("loc.status                0", std::string("loc.status                ") + c.value);
        boxes.clear();
        if (!c.box) {
            ASSERT_TRUE(state->load(DIR));
            ASSERT_EQ(state->mapLocations.size(), 1u);
            EXPECT_EQ(state->mapLocations[0]->status, MapLocation::OBJECTIVE);
            continue;
        }
        EXPECT_FALSE(state->load(DIR));
        ASSERT_FALSE(boxes.empty());
        EXPECT_NE(boxes[0].find(c.box), std::string::npos) << boxes[0];
    }
}

// A party block's numbers in their ranges: indices of the match's tables,
// the states and statuses the match knows, the blood and maintenance limits.
// One outside fails the load with the file, line and value, never a party
// on team 4000 or with blood cut from a wider number; the limits read.
TEST_F(GameStateSave, PartyNumbersOutsideTheirRangesFailTheLoad) {
    struct Case {
        const char* key; // the first line of that key gets the value
        const char* value;
        const char* box; // null: loads
    } cases[] = {
        {"partyIndex", "256", "partyIndex 256 is outside 0..255"},
        {"state", "4", "state 4 is outside 0..3"},
        {"faction", "30", "faction 30 is outside -1..29"},
        {"team", "4000", "team 4000 is outside -1..255"},
        {"color", "100", "color 100 is outside -1..99"},
        {"lifeStatus", "3", "lifeStatus 3 is outside 0..2"},
        {"victoryStatus", "-1", "victoryStatus -1 is outside 0..2"},
        {"startPos", "256", "startPos 256 is outside -1..255"},
        {"startMaintenanceLimit", "2147483647",
         "startMaintenanceLimit 2147483647 is outside -1000000..1000000"},
        {"bloodAmount", "2147483648", "bloodAmount 2147483648 is outside -1000000000..1000000000"},
        {"bloodAmount", "-1000000001", "bloodAmount -1000000001 is outside"},
        {"numObjectives", "2000000000", "numObjectives 2000000000 is outside 0..1000"},
        {"objective->state", "3", "objective->state 3 is outside 0..2"},
        {"numParties", "257", "numParties 257 is outside 0..256"},
        // The flags hold the defined bits only; an objective names a text.
        {"upgradeFlags", "256", "upgradeFlags 256 is outside 0..255"},
        {"productionFlags", "-1", "productionFlags -1 is outside 0..255"},
        {"isMaintenanceLocked", "2", "isMaintenanceLocked 2 is outside 0..1"},
        {"objective->id", "12345", "objective->id 12345 is no text of the world"},
        {"upgradeFlags", "255", nullptr},
        {"bloodAmount", "1000000000", nullptr},
        {"team", "255", nullptr},
        {"startMaintenanceLimit", "-1000000", nullptr},
    };
    fill();
    ASSERT_TRUE(state->save(DIR));
    const std::string good = file();
    // The block's own game_state.txt line numbers start after the header.
    const std::size_t block = good.find("partyIndex");
    ASSERT_NE(block, std::string::npos);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.value);
        std::string text = good;
        const std::size_t at = text.find(std::string("\n") + c.key + " ", block - 1);
        ASSERT_NE(at, std::string::npos);
        const std::size_t end = text.find('\n', at + 1);
        text.replace(at + 1, end - at - 1, std::string(c.key) + " " + c.value);
        tree.write("save/s/game_state.txt", text);
        boxes.clear();
        EXPECT_EQ(state->load(DIR), c.box == nullptr);
        if (!c.box) {
            EXPECT_TRUE(boxes.empty()) << boxes[0];
            continue;
        }
        bool named = false;
        for (const std::string& b : boxes)
            named = named ||
                    (b.find(c.box) != std::string::npos && b.find("game_state.txt(") != std::string::npos);
        EXPECT_TRUE(named) << c.box << (boxes.empty() ? "" : "; shown: " + boxes[0]);
    }
    // An attitude past the three the match knows.
    std::string text = good;
    const std::size_t numParties = text.find("numParties", text.find("objective->state"));
    const std::size_t row = text.find('\n', numParties) + 1;
    text.replace(row, 1, "7");
    tree.write("save/s/game_state.txt", text);
    boxes.clear();
    EXPECT_FALSE(state->load(DIR));
    ASSERT_FALSE(boxes.empty());
    EXPECT_NE(boxes[0].find("attitude 7 is outside 0..2"), std::string::npos) << boxes[0];
}

// A blood amount past the limit, from a script or a cheat, is saved at the
// limit, so that the save reads back.
TEST_F(GameStateSave, BloodPastTheLimitIsSavedAtTheLimit) {
    fill();
    state->players[0].bloodAmount = 3e9f;
    state->players[2].bloodAmount = -1e20f;
    ASSERT_TRUE(state->save(DIR));
    EXPECT_NE(file().find("bloodAmount               1000000000"), std::string::npos);
    std::remove(tree.path("save/s/game_state_exact.txt").c_str());
    ASSERT_TRUE(state->load(DIR)) << (boxes.empty() ? "" : boxes[0]);
    EXPECT_EQ(state->players[0].bloodAmount, 1e9f);
    EXPECT_EQ(state->players[2].bloodAmount, -1e9f);
}

// The exact file of a save made before trades were kept loads with no trade;
// an item off the grid fails the load.
TEST_F(GameStateSave, TheExactFileWithoutItsTradeLinesOrWithAnItemOffTheGrid) {
    fill();
    ASSERT_TRUE(state->save(DIR));
    const std::string exact = tree.read("save/s/game_state_exact.txt");
    const size_t from = exact.find("tradeWindowOpen");
    const size_t to = exact.find("partyIndex", from);
    ASSERT_NE(to, std::string::npos);
    std::string older = exact;
    older.erase(from, to - from);
    tree.write("save/s/game_state_exact.txt", older);
    ASSERT_TRUE(state->load(DIR));
    EXPECT_FALSE(state->players[0].tradeWindowOpen);
    EXPECT_TRUE(state->players[0].offers[2].items.empty());
    EXPECT_EQ(state->players[2].offers[0].blood, 40) << "later parties keep theirs";

    std::string bad = exact;
    const size_t item = bad.find("\n0 3 1 12 34 0\n");
    ASSERT_NE(item, std::string::npos) << exact;
    bad.replace(item, 15, "\n0 5 1 12 34 0\n");
    tree.write("save/s/game_state_exact.txt", bad);
    EXPECT_FALSE(state->load(DIR));
}

TEST_F(GameStateSave, ASaveWhoseGlobalVariablesCannotBeWrittenFails) {
    std::filesystem::create_directories(tree.path("save/s/global.var"));
    EXPECT_FALSE(state->save(DIR));
}

} // namespace
