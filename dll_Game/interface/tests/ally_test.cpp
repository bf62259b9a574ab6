// Help calls to an allied computer player and their end: the records, the
// messages to its controller, the announcements and the triggers' events.
#include "InterfaceFixture.h"

#include "core/Solid.h"
#include "foundation/File.h"
#include "lua/EventReactor.h"
#include "core/GlobalMessages.h"
#include "core/Player.h"
#include "core/Ship.h"
#include "world/Entity.h"
#include "world/Messenger.h"
#include "world/SpecificParams.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace MsGUI;

namespace {

// Sends help calls and dismissals from the local player, party 0, to the allied party 1 and checks
// what comes out at the other end. SetUp gives party 1 a name and a controller entity and makes it
// the assistant, so a dispatched order has someone to reach. Each test then dispatches an order
// and reads the message records, the announcements, the world events and the assistance table.
// Records can be read at once, while world events need a tick first, and list refreshes wait in
// the reactor until diplomacyLists() runs it.
class AllyTest : public InterfaceTest {
protected:
    void SetUp() override {
        InterfaceTest::SetUp();
        // An announcement reads as the last part of the key followed by the filled format: " %p
        // %s" with Vesna and Warden gives "ally_assist_near_ship Vesna Warden".
        useTexts({{GM_ALLY_ASSIST_NEAR_SHIP, "ally_assistance/ally_assist_near_ship", " %p %s"},
                  {GM_ALLY_ASSIST_NEAR_PLANET, "ally_assistance/ally_assist_near_planet", " %p"},
                  {GM_ALLY_ASSIST_NEAR_ASTEROID, "ally_assistance/ally_assist_near_asteroid", " %p"},
                  {GM_ALLY_ASSIST_NEAR_OBJECT, "ally_assistance/ally_assist_near_object", " %p"},
                  {GM_ALLY_DISMISS, "ally_assistance/ally_dismiss", " %p"}});
        state->activePlayer = 0;
        std::snprintf(state->players[1].name, sizeof state->players[1].name, "%s", "Vesna");
        controller = unit(1, {});
        enemy = unit(2, {});
        tick();
        state->players[1].controller = controller->getHandle();
        std::snprintf(shipOf(enemy)->displayName, sizeof shipOf(enemy)->displayName, "%s", "Warden");
        orders->SetAssistantID(1);
        posted();
        gEventReactor.registerHandler("UpdateDiplomatList", noteList, &lists);
    }
    void TearDown() override {
        // The registration holds a pointer to lists, a member of this fixture, so it has to go
        // before the fixture does.
        gEventReactor.unregisterHandler("UpdateDiplomatList", noteList);
        InterfaceTest::TearDown();
    }
    // Static because the reactor takes a plain function; the fixture's vector comes in through
    // user. A refresh without arguments is noted as -1.
    static void noteList(const std::vector<EventData>& args, void* user) {
        static_cast<std::vector<int>*>(user)->push_back(args.empty() ? -1 : int(double(args[0])));
    }
    // The arguments of the list refreshes asked for since the last call.
    std::vector<int> diplomacyLists() {
        // Posted events wait in a queue until this runs them. The swap then empties lists, so the
        // next call starts from nothing.
        gEventReactor.ExecuteAll();
        std::vector<int> out;
        out.swap(lists);
        return out;
    }
    std::vector<int> lists;
    Entity* controller = nullptr;
    Entity* enemy = nullptr;
};

TEST_F(AllyTest, AHelpCallGoesToTheAllysComputerPlayer) {
    fw->messenger->registerListener(25);
    Group own = groupOf({unit(0, {})});
    tick();
    gui->SetPlayerSelection(own, 0);
    orders->SetOrderState(MOS_ASSIST, 0);
    ASSERT_EQ(orders->GetOrderState(), MOS_ASSIST);
    Group target = groupOf({enemy});
    // Taken before the dispatch with no tick in between, so the request's time has to equal it
    // exactly, in whole seconds.
    const int seconds = int(float(fw->getTickCount()) * fw->getTickLength());
    orders->DispatchOrderASSIST(&target);
    const auto recs = records();
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_EQ(recs[0]->receiver.getId(), controller->getHandle().getId());
    EXPECT_EQ(recs[0]->type, 48);
    ASSERT_EQ(recs[0]->count, 7);
    const Handle t = enemy->getHandle();
    // Entries 2 and 3 carry the target's handle, index before id; the other five are 0 in this
    // call.
    const int32_t expected[] = {0, 0, t.getIndex(), t.getId(), 0, 0, 0};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(recs[0]->parameters[i].getInt(), expected[i]) << i;
    EXPECT_EQ(orders->GetOrderState(), 0);
    ASSERT_EQ(gui->GetAssistance().count(1), 1u);
    EXPECT_EQ(gui->GetAssistance()[1].requestTime, seconds);
    EXPECT_EQ(gui->GetAssistance()[1].dismissed, 0);
    EXPECT_EQ(gui->GetAssistance()[1].dismissTime, -1);
    tick();
    // The calling party, the ally, then the target's handle.
    EXPECT_EQ(eventWords(25, 4), (std::vector<int32_t>{0, 1, t.getIndex(), t.getId()}));
    bool shown = false;
    // Looks through all posted lines, as others may stand beside it. rfind with position 0 matches
    // only at the start, so whatever follows the text is left open.
    for (const std::string& p : posted())
        shown = shown || p.rfind("show_announce(ally_assist_near_ship Vesna Warden", 0) == 0;
    EXPECT_TRUE(shown);
    EXPECT_EQ(diplomacyLists(), (std::vector<int>{3}));
    fw->messenger->unregisterListener(25);
}

TEST_F(AllyTest, TheAnnouncementNamesWhatTheTargetIs) {
    Entity* planet = spawn("solid", -1, nullptr);
    Entity* rock = spawn("solid", -1, nullptr);
    Entity* quake = spawn("quaker", -1, nullptr);
    tick();
    // A solid without a definition is one restored from a state.
    File state;
    SpecificParams params;
    params.stateFile = &state;
    for (Entity* e : {planet, rock}) {
        params.entity = e;
        ASSERT_TRUE(e->setSpecific("Solid", &params));
    }
    // Planet and rock are set up alike; this flag alone tells them apart in the announcement.
    Solid::of(planet)->isPlanet = true;
    const std::pair<Entity*, const char*> cases[] = {{planet, "ally_assist_near_planet Vesna"},
                                                     {rock, "ally_assist_near_asteroid Vesna"},
                                                     {quake, "ally_assist_near_object Vesna"}};
    for (const auto& c : cases) {
        Group target = groupOf({c.first});
        orders->DispatchOrderASSIST(&target);
        EXPECT_EQ(announced(), c.second);
    }
}

TEST_F(AllyTest, AHelpCallWithoutATargetIsStillRecorded) {
    orders->SetOrderState(MOS_ASSIST, 0);
    gui->GetAssistance()[3] = {42, 1, 50};
    orders->SetAssistantID(3);
    Group empty;
    orders->DispatchOrderASSIST(&empty);
    orders->DispatchOrderASSIST(nullptr);
    EXPECT_TRUE(records().empty());
    EXPECT_EQ(orders->GetOrderState(), MOS_ASSIST) << "the state is kept";
    EXPECT_EQ(gui->GetAssistance()[3].requestTime, 42) << "an earlier request is kept";
    EXPECT_EQ(gui->GetAssistance()[3].dismissed, 1);
    orders->SetAssistantID(1);
    orders->DispatchOrderASSIST(&empty);
    EXPECT_EQ(gui->GetAssistance().count(1), 1u);
    // One refresh for each of the three calls. The 3 is not the ally's number, since the last call
    // was for party 1.
    EXPECT_EQ(diplomacyLists(), (std::vector<int>{3, 3, 3}));
}

TEST_F(AllyTest, DismissingAnAllyTellsItsComputerPlayerAndTheTriggers) {
    fw->messenger->registerListener(26);
    orders->DispatchOrderDISMISS(1);
    const auto recs = records();
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_EQ(recs[0]->receiver.getId(), controller->getHandle().getId());
    EXPECT_EQ(recs[0]->type, 49);
    EXPECT_EQ(recs[0]->count, 5);
    EXPECT_EQ(recs[0]->parameters[1].getInt(), 0) << "the local player";
    EXPECT_EQ(announced(), "ally_dismiss Vesna");
    orders->DispatchOrderDISMISS(1);
    tick();
    EXPECT_EQ(eventWords(26, 2), (std::vector<int32_t>{0, 1}));
    orders->DispatchOrderDISMISS(-3);
    orders->DispatchOrderDISMISS(100000);
    // The two dismissals of party 1 account for both records, so the out-of-range numbers added
    // none.
    EXPECT_EQ(records().size(), 2u) << "no such party";
    fw->messenger->unregisterListener(26);
}

} // namespace
