// Player commands as game events: every event of the table, the order of
// the queues within one tick, parties that take no part, and commands whose
// party lies outside the party tables.
#include "MatchFixture.h"

#include "interface/MGuiInfoCollector.h"
#include "script/Type.h"
#include "core/PlayerObjective.h"
#include "world/Entity.h"
#include "world/Messenger.h"

#include <cstring>
#include <fstream>
#include <sstream>

namespace {

class MatchEvents : public MatchTest {
protected:
    void SetUp() override {
        MatchTest::SetUp();
        std::snprintf(fw->worldFolder, sizeof fw->worldFolder, "%s", "../worlds/test");
        write("worlds/test/texts/find_the_gate.txt", "Find the gate\nIt lies beyond the ring.\n");
        write("worlds/test/texts/hold_the_line.txt", "Hold the line\n");
        state->initWorldDependentState();
        gate = text("find_the_gate");
        line = text("hold_the_line");
        party(1, Player::HUMAN);
        party(3, Player::COMPUTER);
        fw->messenger->registerListener(21);
    }
    void TearDown() override {
        fw->messenger->unregisterListener(21);
        MatchTest::TearDown();
    }

    static int text(const char* name) { return Type::getType(Type::TEXT)->elements.getValue(name); }

    std::vector<int> objectiveIds(int p) {
        std::vector<int> ids;
        for (PlayerObjective* o : state->players[p].objectives)
            ids.push_back(o->id);
        return ids;
    }

    int gate = -1;
    int line = -1;
};

TEST_F(MatchEvents, ObjectivesWithTheirTextsNoticesAndTitle) {
    ASSERT_GE(gate, 0);
    event(70, {1, gate});
    tick();
    ASSERT_EQ(objectiveIds(1), std::vector<int>{gate});
    PlayerObjective* o = state->players[1].getObjectiveByID(gate);
    EXPECT_STREQ(o->title->getLine(0), "Find the gate");
    EXPECT_GT(o->text->getNumLines(), 0);
    const std::vector<std::string> events = posted();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0], "objectivesUpdated()");
    EXPECT_EQ(events[1].rfind("show_announce(Find the gate", 0), 0u) << events[1];
    // Event 21 is generated for whoever listens, for the next tick.
    EXPECT_EQ(fw->messenger->getQueuedCount(21), 1);

    event(71, {1, gate, line});
    event(74, {1, gate});
    event(75, {1, line});
    tick();
    EXPECT_EQ(objectiveIds(1), (std::vector<int>{line, gate}));
    EXPECT_EQ(state->players[1].getObjectiveByID(gate)->state, PlayerObjective::COMPLETED);
    EXPECT_EQ(state->players[1].getObjectiveByID(line)->state, PlayerObjective::FAILED);
    EXPECT_TRUE(state->players[1].getObjectiveByID(line)->text->getNumLines() == 0) << "no second line";

    event(72, {1, gate});
    tick();
    EXPECT_EQ(objectiveIds(1), std::vector<int>{line});
    posted();
    event(72, {1, gate});
    tick();
    EXPECT_TRUE(posted().empty()) << "removing a missing objective tells nobody";
    event(73, {1});
    tick();
    EXPECT_TRUE(objectiveIds(1).empty());
    EXPECT_EQ(posted(), std::vector<std::string>{"objectivesUpdated()"});
}

TEST_F(MatchEvents, QueuesRunInTheTablesOrderWithinATick) {
    // Queued add, then remove and remove-all, then mark: the removals run
    // first, the mark after the add.
    event(70, {1, gate});
    event(74, {1, gate});
    event(72, {1, gate});
    event(73, {1});
    tick();
    ASSERT_EQ(objectiveIds(1), std::vector<int>{gate});
    EXPECT_EQ(state->players[1].getObjectiveByID(gate)->state, PlayerObjective::COMPLETED);

    // Upgrade before production: both apply in the same tick.
    event(80, {1, 0, 4});
    event(79, {1, 0, 2});
    tick();
    EXPECT_EQ(state->players[1].upgradeFlags, 255 & ~2);
    EXPECT_EQ(state->players[1].productionFlags, 255 & ~4);
    event(79, {1, 1, 2});
    event(80, {1, 1, 4});
    tick();
    EXPECT_EQ(state->players[1].upgradeFlags, 255);
    EXPECT_EQ(state->players[1].productionFlags, 255);
    // A bit past the defined ones is no flag: a save must read back what it holds.
    event(79, {1, 1, 0x10000});
    event(80, {1, 1, -1});
    tick();
    EXPECT_EQ(state->players[1].upgradeFlags, 255);
    EXPECT_EQ(state->players[1].productionFlags, 255);
}

TEST_F(MatchEvents, PartiesThatTakeNoPartAreIgnored) {
    event(70, {5, gate});
    event(73, {5});
    event(58, {5, 1});
    event(59, {5, 1});
    tick();
    EXPECT_TRUE(objectiveIds(5).empty());
    EXPECT_TRUE(posted().empty());
    // A computer party takes part.
    event(70, {3, line});
    tick();
    EXPECT_EQ(objectiveIds(3), std::vector<int>{line});
    // Upgrades and productions name any party of the table.
    event(79, {5, 0, 1});
    tick();
    EXPECT_EQ(state->players[5].upgradeFlags, 254);
}

TEST_F(MatchEvents, APartyOutsideTheTablesIsIgnored) {
    // From a replay file, a script or a peer: indexes past either end of the
    // 256 party records change nothing.
    for (int bad : {-1, 256, 1000000, -1000000}) {
        event(79, {bad, 0, 255});
        event(80, {bad, 0, 255});
        event(70, {bad, gate});
        event(58, {bad, 1});
        event(59, {bad, 1});
        event(78, {bad, 1});
        event(78, {1, bad});
    }
    tick();
    for (const Player& p : state->players) {
        EXPECT_EQ(p.upgradeFlags, 255);
        EXPECT_EQ(p.productionFlags, 255);
        EXPECT_TRUE(p.objectives.empty());
    }
}

TEST_F(MatchEvents, SetObjectiveTextAndPlayArea) {
    std::vector<int32_t> words(65, 0);
    words[0] = 77; // the party is not used
    const char* text = "Reach the northern gate";
    std::memcpy(&words[1], text, std::strlen(text) + 1);
    event(38, words);
    tick();
    EXPECT_STREQ(state->objectiveText, text);

    // A text that fills all 256 bytes without an end is cut, not overrun.
    std::vector<int32_t> full(65, 0x41414141);
    event(38, full);
    tick();
    EXPECT_EQ(std::strlen(state->objectiveText), 256u);

    const float at[3] = {10, 0, 0};
    Entity* region = spawn("solid", -1, at);
    event(77, {-1, 999999});
    tick();
    EXPECT_FALSE(world->IsCollisionInfoAvailable()) << "a missing region changes nothing";
    event(77, {region->getHandle().getIndex(), region->getHandle().getId()});
    tick();
    EXPECT_TRUE(world->IsCollisionInfoAvailable());
    EXPECT_FALSE(MsGUI::MGuiInfoCollector::Instance()->GetGamePlayArea().get() == nullptr);
}

TEST_F(MatchEvents, ProductionMenuIsRefreshed) {
    MsGUI::MGuiInfoCollector::Instance()->SetProduceMenu(true, Handle(1, 2));
    event(80, {1, 0, 1});
    tick();
    EXPECT_EQ(posted(), std::vector<std::string>{"EREFRESH_PRODUCE_MENU()"});
    MsGUI::MGuiInfoCollector::Instance()->SetProduceMenu(false, Handle::dummy());
    event(80, {1, 1, 1});
    tick();
    EXPECT_TRUE(posted().empty());
}

} // namespace

namespace {

// The objectives of the world "first" read their titles and texts.
TEST_F(MatchEvents, TheFirstWorldsObjectives) {
    for (const char* name : {"objective_first_station", "objective_hold_the_rim"}) {
        std::ifstream in(std::string(VX_SOURCE_DIR) + "/worlds/first/texts/" + name + ".txt");
        std::stringstream text;
        text << in.rdbuf();
        ASSERT_FALSE(text.str().empty()) << name;
        write(std::string("worlds/first/texts/") + name + ".txt", text.str());
    }
    std::snprintf(fw->worldFolder, sizeof fw->worldFolder, "%s", "../worlds/first");
    state->initWorldDependentState();
    const int station = text("objective_first_station");
    const int rim = text("objective_hold_the_rim");
    event(70, {1, station});
    event(70, {1, rim});
    tick();
    ASSERT_EQ(objectiveIds(1), (std::vector<int>{station, rim}));
    EXPECT_STREQ(state->players[1].getObjectiveByID(station)->title->getLine(0), "Raise a station");
    EXPECT_GT(state->players[1].getObjectiveByID(rim)->text->getNumLines(), 0);
}

} // namespace
