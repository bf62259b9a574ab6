// Every tick on the battle screen: the collector's pass, the control update
// and the scripts' interface requests, on a headless match with the fixture
// screen's controls.
#include "LuaChecks.h"
#include "PanelsFixture.h"
#include "lua/EventReactor.h"
#include "lua/LuaScript.h"
#include "gui/MDrawInfo.h"
#include "gui/MGraphicElement.h"
#include "gui/MGameEvent.h"
#include "interface/MUiOrderProcessor.h"
#include "script/EnumElement.h"
#include "script/Type.h"
#include "core/GlobalMessages.h"
#include "core/Player.h"
#include "shipai/ShipScript.h"
#include "shipai/tests/SavedBehaviour.h"
#include "core/Attribute.h"
#include "core/DNA.h"
#include "core/Gene.h"
#include "core/Ship.h"
#include "world/Entity.h"
#include "world/Messenger.h"
#include "foundation/FloatBits.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace MsGUI;

namespace {

// Changes the state of a headless match, runs pass(), and checks what the interface made of it.
// Results come out three ways: script events, which record() turns into text lines; the state of
// controls, read through info() and button(); and world events that report finished requests.
// Script events are queued, so events() runs the reactor before it takes the lines, and taking
// them empties the list for the next step. Some tests add visible-object records by hand and then
// run only the control update. The laboratory tests at the end build on the same fixture and check
// where gene icons are laid out.
const char* const RECORDED[] = {"HideSelectionButton",
                                "UpdateDiplomatList",
                                "BLOOD_VALUE_CHANGED",
                                "BLOOD_AMOUNT_CHANGED",
                                "ResetStiches",
                                "TickAssistanceStich",
                                "RenderNonPlayerShip",
                                "StopRenderNonPlayerShip",
                                "SHOW_TRADING",
                                "SHOW_BATTLEVIEW",
                                "SHOW_HUD",
                                "SHOW_DIPLOMACY_ROOM",
                                "SHOW_LABORATORY",
                                "SHOW_DIPLOMACY_ANSWER_BUTTONS",
                                "ESHOW_CREDITS",
                                "UIORD_FadeScreen",
                                "show_sticky_note",
                                "UIORD_LoadingScreen",
                                "UIORD_ShowWideScreen",
                                "UIORD_HideWideScreen",
                                "UIORD_ActivateUIElementWithFade",
                                "UIORD_DeactivateUIElementWithFade"};

// Global because the handler is a free function. It outlives each test, so SetUp clears it.
std::vector<std::string> lines;

// Writes an event as its name and arguments, for example UIORD_FadeScreen(5,2,1). The name comes
// through the user pointer given at registration, so one function serves the whole table. Numbers
// are printed with %g, which gives 50 rather than 50.0 and keeps 1.5 as it is.
void record(const std::vector<EventData>& args, void* name) {
    std::string line = static_cast<const char*>(name);
    line += "(";
    for (std::size_t i = 0; i < args.size(); ++i) {
        // The first empty argument ends the list, so an event without arguments is written as
        // SHOW_TRADING() with no stray commas.
        if (args[i].getType() == EventData::NONE)
            break;
        char number[64];
        if (args[i].getType() == EventData::NUMBER)
            std::snprintf(number, sizeof number, "%g", double(args[i]));
        line += (i ? "," : "") +
                std::string(args[i].getType() == EventData::STRING ? (const char*)args[i] : number);
    }
    lines.push_back(line + ")");
}

} // namespace

// Registers record() for each name of the table and takes it off again in TearDown. A test for a
// script event outside the table needs its name added there, or the event leaves no line.
class BattleTickTest : public PanelsTest {
protected:
    void SetUp() override {
        PanelsTest::SetUp();
        ASSERT_TRUE(luachecks::loadScript(VX_SOURCE_DIR "/dll_Game/interface/tests/battle_screen.lua"))
            << alerts();
        // The cast only drops const to fit the user pointer; record() just reads the name. The
        // names are string literals, so the pointers stay valid for as long as the handlers are
        // registered.
        for (const char* name : RECORDED)
            gEventReactor.registerHandler(name, record, const_cast<char*>(name));
        // The test of the screens' reports adds two of these constants in a script, so they have
        // to be known to Lua by then.
        MUiOrderProcessor::Instance()->RegisterLuaConstants();
        fw->messenger->registerListener(MUiOrderProcessor::ORDER_DONE_EVENT);
        lines.clear();
        MGameEvent::Instance()->Initialize(world);
        // Long runs would see a party without ships lose on its own.
        state->defaultVictoryCheck = false;
    }
    void TearDown() override {
        for (const char* name : RECORDED)
            gEventReactor.unregisterHandler(name, record);
        PanelsTest::TearDown();
    }
    // The recorded events since the last call, in posting order.
    std::vector<std::string> events() {
        // Nothing reaches record() until the queue is run. The swap hands the lines over and
        // leaves the list empty, so a second call without new events returns nothing.
        gEventReactor.ExecuteAll();
        std::vector<std::string> out;
        out.swap(lines);
        return out;
    }
    // Only those whose name begins so.
    std::vector<std::string> events(const std::string& prefix) {
        std::vector<std::string> out;
        // Takes all the waiting lines and keeps the matching ones; the rest are gone. Asking for
        // two prefixes in a row after one pass would find nothing the second time.
        for (const std::string& e : events())
            if (e.compare(0, prefix.size(), prefix) == 0)
                out.push_back(e);
        return out;
    }
    // The tick delivers the report before it is read. The three words are the kind of request, its
    // result and the request's own number: {47, 0, 21} is request 21 of kind 47, done without
    // failure.
    std::vector<int32_t> orderDone() {
        tick();
        return eventWords(MUiOrderProcessor::ORDER_DONE_EVENT, 3);
    }
    // The assistance news of the last passes.
    std::vector<std::string> assistance() {
        std::vector<std::string> out;
        // The trading panel's event is left out because it is news of another kind and would only
        // blur the order of the assistance lines.
        for (const std::string& e : events())
            if (e.rfind("SHOW_TRADING", 0) != 0)
                out.push_back(e);
        return out;
    }
    // Counts signals of all kinds, so a test that wants its own has to subtract the count taken
    // before.
    int signals() { return int(MGameEvent::Instance()->GetAllEvents()->size()); }
    // A visible-object record for the unit at that virtual-screen point.
    void seeAt(Entity* e, float x, float y, float radius = 10.0f) {
        // Makes the record by hand instead of by projecting the unit through the camera. The tests
        // call it after pass() and follow it with UpdateGuiControls() alone, since another pass
        // would collect anew. Here y counts upwards: a record at y 300 gives a highlight at 1024 -
        // 300 = 724.
        MGuiObjectInfo r;
        r.handle = e->getHandle();
        r.screen[0] = x;
        r.screen[1] = y;
        r.radius = radius;
        r.onScreen = 1;
        gui->AddObject(r);
    }
    // The highlights the main screen holds, by their handle's id.
    std::vector<const MDrawInfo*> highlights() {
        // Copies the pointers so that tests can index them. The stamps belong to the control, so
        // the list has to be fetched again after each control update.
        std::vector<const MDrawInfo*> out;
        for (const MDrawInfo* d : info(MAIN_GAME_SCREEN)->GetDrawStamps())
            out.push_back(d);
        return out;
    }
};

// ---- the collector's pass ----

TEST_F(BattleTickTest, EmptiedGroupsAreHiddenOnceAndFailingMembersGoInOnePass) {
    Entity* a = plainShip(0);
    Entity* b = plainShip(0);
    Entity* c = plainShip(0);
    Entity* foreign = plainShip(1);
    tick();
    Group g3 = groupOf({a, b, foreign});
    gui->GetSelectionGroup(3)->add(&g3);
    Group g2 = groupOf({c});
    gui->GetSelectionGroup(2)->add(&g2);
    pass();
    EXPECT_EQ(gui->GetSelectionGroup(3)->getSize(), 2) << "the foreign member goes";
    EXPECT_TRUE(events("HideSelectionButton").empty());
    // Two failing members side by side both go.
    shipOf(a)->isDead = true;
    // Neighbours are the hard case: a loop that removes a member and then steps on would skip the
    // one that moved into its place.
    shipOf(b)->isDead = true;
    pass();
    EXPECT_TRUE(gui->GetSelectionGroup(3)->isEmpty());
    // The argument is the number of the group, and group 2, which still has its ship, is not
    // named.
    EXPECT_EQ(events("HideSelectionButton"), std::vector<std::string>{"HideSelectionButton(3)"});
    pass();
    EXPECT_TRUE(events("HideSelectionButton").empty()) << "once";
    EXPECT_EQ(gui->GetSelectionGroup(2)->getSize(), 1);
}

TEST_F(BattleTickTest, DiplomacyNewsIsPostedOncePerPassAndInvitationsAreAnnounced) {
    useTexts({{GM_PARTY_INVITES_YOU_TO_TRADE, "trading/party_invites_you_to_trade", " %p"}});
    state->activePlayer = 0;
    std::snprintf(state->players[1].name, sizeof state->players[1].name, "%s", "Vesna");
    pass();
    // The argument tells the kind of news: 2 here for parties and attitudes, 1 further down for an
    // invitation, and 3 in the assistance tests.
    EXPECT_EQ(events("UpdateDiplomatList"), std::vector<std::string>{"UpdateDiplomatList(2)"});
    // A new party together with an attitude change: one refresh.
    party(2, Player::COMPUTER);
    state->players[1].attitude[0] = Player::FRIENDLY;
    pass();
    EXPECT_EQ(events("UpdateDiplomatList"), std::vector<std::string>{"UpdateDiplomatList(2)"});
    pass();
    EXPECT_TRUE(events("UpdateDiplomatList").empty());
    // An invitation: the list and the announcement with the inviter's name.
    state->players[1].offers[0].open = true;
    pass();
    EXPECT_EQ(events("UpdateDiplomatList"), std::vector<std::string>{"UpdateDiplomatList(1)"});
    EXPECT_EQ(announced(), "party_invites_you_to_trade Vesna");
    // From the party already trading with us: absorbed, nothing posted.
    state->players[1].offers[0].open = false;
    // This pass lets the interface take in the closed offer. Without it, reopening the offer would
    // be no change at all and the next check would prove nothing.
    pass();
    state->players[0].tradePartner = 1;
    state->players[1].offers[0].open = true;
    state->players[1].attitude[0] = Player::NEUTRAL;
    pass();
    EXPECT_TRUE(events("UpdateDiplomatList").empty());
    // The displayed copies follow even though nothing was posted. If they stayed behind, the same
    // change would come up as news in a later pass.
    EXPECT_TRUE(state->players[1].offers[0].displayedOpen);
    EXPECT_EQ(state->players[1].displayedAttitude[0], Player::NEUTRAL);
}

TEST_F(BattleTickTest, WithoutALocalPlayerOnlyTheCollectionRuns) {
    Entity* a = plainShip(1);
    tick();
    state->activePlayer = -1;
    // With a local player this open request would post assistance events, so the empty list below
    // shows that the step is passed over.
    gui->GetAssistance()[1].requestTime = 0;
    pass();
    EXPECT_TRUE(events().empty());
    ASSERT_TRUE(gui->GetPlayerInfo(1));
    EXPECT_EQ(gui->GetPlayerInfo(1)->ships.count(a->getHandle()), 1u);
}

TEST_F(BattleTickTest, CarcassesOfEveryPartyAreCollected) {
    Entity* mine = plainShip(0);
    Entity* theirs = plainShip(1);
    Entity* zombie = plainShip(1);
    tick();
    for (Entity* e : {mine, theirs, zombie})
        shipOf(e)->isDead = true;
    // As dead as the other two, but this flag keeps a ship out of the carcasses: its count below
    // is 0 where theirs are 1.
    shipOf(zombie)->zombie = true;
    // Dead ships leave the parties' lists but stay in the world's group.
    state->players[1].shipsList.clear();
    state->players[0].shipsList.clear();
    pass();
    EXPECT_EQ(gui->GetPlayerInfo(0)->ships.count(mine->getHandle()), 1u);
    EXPECT_EQ(gui->GetPlayerInfo(1)->ships.count(theirs->getHandle()), 1u);
    EXPECT_EQ(gui->GetPlayerInfo(1)->ships.count(zombie->getHandle()), 0u);
}

TEST_F(BattleTickTest, ATradesBloodEventsComeInOrder) {
    // The trade starts before the first pass, so that pass finds nothing displayed yet and reports
    // everything, even amounts of 0.
    state->players[0].tradePartner = 1;
    pass();
    // The first pass of a trade reports the offers and amounts.
    EXPECT_EQ(events("BLOOD"), (std::vector<std::string>{"BLOOD_VALUE_CHANGED()", "BLOOD_AMOUNT_CHANGED(0,0)",
                                                         "BLOOD_AMOUNT_CHANGED(1,0)"}));
    pass();
    EXPECT_TRUE(events("BLOOD").empty());
    // Only the partner's amount changed: both, the local one first.
    state->players[1].bloodAmount = 50.0f;
    pass();
    EXPECT_EQ(events("BLOOD"),
              (std::vector<std::string>{"BLOOD_AMOUNT_CHANGED(0,0)", "BLOOD_AMOUNT_CHANGED(1,50)"}));
    // Changes an offer and no amount, so the value event comes alone.
    state->players[1].offers[0].blood = 30;
    pass();
    EXPECT_EQ(events("BLOOD"), std::vector<std::string>{"BLOOD_VALUE_CHANGED()"});
    // The end of a trade lets the next one report again.
    state->players[0].endTrading(1);
    // With -1 an offer of 0 still differs from what is displayed, so the first pass of the next
    // trade reports it.
    EXPECT_EQ(state->players[0].offers[1].displayedBlood, -1);
}

TEST_F(BattleTickTest, AssistanceRunsThenReloadsAndIsErased) {
    // Short times keep the run small: at 15 ticks a second the call is over after 30 ticks and its
    // reload after another 60.
    Player::helpCallActiveTime = 2.0f;
    Player::helpCallReloadTime = 4.0f;
    pass();
    // Drops the news of the first pass, which would otherwise mix with the assistance lines.
    events();
    gui->GetAssistance()[1].requestTime = 0;
    tick(15); // one second
    pass();
    // Half of the two seconds has gone, hence 50. The first argument is 0 while the help is
    // running and the second is the ally's party.
    EXPECT_EQ(assistance(), (std::vector<std::string>{"ResetStiches()", "TickAssistanceStich(0,1,50)"}));
    tick(15);
    pass();
    // After two seconds the help ends: the list is refreshed, and the first argument turns to 1
    // for the reload, which starts at 0.
    EXPECT_EQ(assistance(), (std::vector<std::string>{"ResetStiches()", "UpdateDiplomatList(3)",
                                                      "TickAssistanceStich(1,1,0)"}));
    EXPECT_EQ(gui->GetAssistance()[1].dismissed, 1);
    tick(60);
    pass();
    EXPECT_EQ(assistance(), (std::vector<std::string>{"ResetStiches()", "UpdateDiplomatList(3)"}));
    EXPECT_TRUE(gui->GetAssistance().empty());
    // These are static members, shared with the tests that run later, so the values have to be put
    // back. The checks above are EXPECTs, which carry on after a failure, so this is still
    // reached.
    Player::helpCallActiveTime = 120.0f;
    Player::helpCallReloadTime = 240.0f;
}

TEST_F(BattleTickTest, TheInspectedUnitIsDrawnWhileSelectedAndForgottenAfter) {
    Entity* foreign = plainShip(1);
    arm(foreign, 0, 1);
    arm(foreign, 1, 1);
    tick();
    Group g = groupOf({foreign});
    gui->NewSelection(&g);
    gui->SetInspectedUnit(foreign->getHandle());
    pass();
    EXPECT_EQ(events("RenderNonPlayerShip").size(), 1u);
    // One stamp for each of the two weapons given to the ship above.
    EXPECT_EQ(info(BACK_SHIP_RENDER_PANEL)->GetDrawStamps().size(), 2u);
    // Clearing the selection is enough: the next pass stops the drawing, removes the stamps and
    // forgets the handle without being told to.
    gui->NewSelection(nullptr);
    pass();
    EXPECT_EQ(events("StopRenderNonPlayerShip").size(), 1u);
    EXPECT_TRUE(info(BACK_SHIP_RENDER_PANEL)->GetDrawStamps().empty());
    EXPECT_EQ(gui->GetInspectedUnit(), Handle());
}

TEST_F(BattleTickTest, APassLeavesAScreensDisabledGuiEventsDisabled) {
    // Both starting states are tried, because a pass that always switched events back on at its
    // end would satisfy the second check but not the first.
    mgui->DisableGuiEvents();
    pass();
    EXPECT_EQ(mgui->GuiEventEnabled(), 0);
    mgui->EnableGuiEvents();
    pass();
    EXPECT_EQ(mgui->GuiEventEnabled(), 1);
}

// ---- the control update ----

TEST_F(BattleTickTest, LabelsAndTheFleetBarWithSelectionGroups) {
    pass();
    EXPECT_EQ(std::string(info(ACTIVE_PLAYER_BLOOD_LABEL)->GetText().GetString()), "0");
    Entity* a = plainShip(0);
    Entity* b = plainShip(0);
    tick();
    state->players[0].bloodAmount = 42.7f;
    state->players[0].maintenance = 3;
    state->players[0].maintenanceLimit = 20;
    Group g = groupOf({b});
    gui->GetSelectionGroup(2)->add(&g);
    pass();
    // The amount 42.7 is cut to 42, not rounded to 43.
    EXPECT_EQ(std::string(info(ACTIVE_PLAYER_BLOOD_LABEL)->GetText().GetString()), "42");
    EXPECT_EQ(std::string(info(ACTIVE_PLAYER_MAINTENANCE_LABEL)->GetText().GetString()), "3/20");
    std::list<MBaseControl*>& bar = info(ACTIVE_PLAYER_SHIP_FRAME)->GetChilds();
    ASSERT_EQ(bar.size(), 2u);
    const MShipInfo& ia = gui->GetPlayerInfo(0)->ships.at(a->getHandle());
    const MShipInfo& ib = gui->GetPlayerInfo(0)->ships.at(b->getHandle());
    // Ungrouped ships first, then the groups in order.
    EXPECT_EQ(bar.front()->GetID(), ia.controlId);
    EXPECT_EQ(bar.back()->GetID(), ib.controlId);
    // The icon's first draw value holds the number of the selection group, here group 2.
    EXPECT_FLOAT_EQ(bar.back()->GetDrawData(0), 2.0f);
    EXPECT_EQ(gui->FindShip(0, ib.controlId), b->getHandle());
    // A party number of -1 gives the empty handle, even with a control id that exists.
    EXPECT_EQ(gui->FindShip(-1, ib.controlId), Handle());
    // The first ship is the one with the smallest handle, whatever the order of the bar.
    EXPECT_EQ(gui->GetPlayerFirstShip(), std::min(a->getHandle(), b->getHandle()));
}

TEST_F(BattleTickTest, HighlightsFollowSelectionHoverDockingAndFireMode) {
    Entity* selected = plainShip(0);
    Entity* docked = plainShip(0);
    Entity* other = plainShip(0);
    Entity* foreign = plainShip(1);
    Entity* hovered = plainShip(1);
    tick();
    // This ship is selected like the first one, so being docked is the one thing that can keep its
    // highlight away.
    shipOf(docked)->docking.docked = true;
    Group g0 = groupOf({selected, docked});
    gui->SetPlayerSelection(g0, 0);
    Group hover = groupOf({hovered});
    gui->SetPotentialSelection(&hover);
    pass();
    // All five share one point and one radius, so what gets highlighted depends on the state of
    // the units and not on where they are.
    for (Entity* e : {selected, docked, other, foreign, hovered})
        seeAt(e, 400.0f, 300.0f, 5.0f);
    gui->UpdateGuiControls();
    std::vector<Handle> tags;
    for (const MDrawInfo* d : highlights())
        tags.push_back(d->m_Tag);
    EXPECT_EQ(tags, (std::vector<Handle>{selected->getHandle(), hovered->getHandle()}))
        << "a docked selected ship has its icon but no highlight";
    const MDrawInfo* own = highlights()[0];
    EXPECT_FLOAT_EQ(own->m_DrawData.GetData(1), 18.0f) << "radius raised to 18";
    // The record's y counts from the bottom and the stamp's from the top, so 300 becomes 724.
    EXPECT_EQ(own->m_Position, MPoint(400, 1024 - 300));
    // The fleet bar holds all three own ships, the docked one included.
    EXPECT_EQ(info(ACTIVE_PLAYER_SHIP_FRAME)->GetChilds().size(), 3u);
    // Special fire: every visible foreign ship outside the fleet.
    gui->SetFireMode(MFIRE_SPECIAL);
    gui->UpdateGuiControls();
    tags.clear();
    for (const MDrawInfo* d : highlights())
        tags.push_back(d->m_Tag);
    // Counting instead of searching also catches a unit that is highlighted twice.
    EXPECT_EQ(std::count(tags.begin(), tags.end(), foreign->getHandle()), 1);
    EXPECT_EQ(std::count(tags.begin(), tags.end(), other->getHandle()), 1) << "own ships highlight too";
    EXPECT_EQ(std::count(tags.begin(), tags.end(), docked->getHandle()), 0);
}

TEST_F(BattleTickTest, TheUnitAnOwnShipInvadesIsHighlighted) {
    Entity* invader = plainShip(0);
    Entity* victim = plainShip(1);
    tick();
    ASSERT_TRUE(invader->setAiScript("ShipScript", nullptr));
    // The invaded unit is given nowhere but in the handles of the ship's script, loaded here as if
    // from a saved state. The flag set on the next line only says that an invasion is going on.
    SavedBehaviour(ShipScript::of(invader)).setHandle("handles", 12, victim->getHandle()).loadInto(invader);
    shipOf(invader)->invasion.invading = true;
    pass();
    seeAt(victim, 500.0f, 400.0f, 30.0f);
    gui->UpdateGuiControls();
    std::vector<const MDrawInfo*> invades;
    // The main screen holds highlights of several kinds, so they are told apart by the control
    // they are drawn with.
    for (const MDrawInfo* d : highlights())
        if (d->GetControl() == info(INVADE_CONTROL))
            invades.push_back(d);
    ASSERT_EQ(invades.size(), 1u);
    EXPECT_EQ(invades[0]->m_Tag, victim->getHandle());
    // The invade highlight keeps the radius in draw value 0, whereas the selection highlight of
    // the test above has it in 1.
    EXPECT_FLOAT_EQ(invades[0]->m_DrawData.GetData(0), 30.0f);
    // A selected victim shows its selection instead.
    Group g = groupOf({victim});
    gui->NewSelection(&g);
    gui->UpdateGuiControls();
    // With the victim selected, no stamp of the invade control may remain among the highlights.
    for (const MDrawInfo* d : highlights())
        EXPECT_NE(d->GetControl(), info(INVADE_CONTROL));
}

TEST_F(BattleTickTest, WeaponRowsAboveUnitsAndWeaponsInTheIcons) {
    Entity* a = plainShip(0);
    Entity* b = plainShip(0);
    for (Entity* e : {a, b}) {
        arm(e, 0, 1); // fired by the player: special
        arm(e, 1, 1);
    }
    tick();
    Group g0 = groupOf({a});
    // Only the first ship gets a screen record below. The second stays without one, which makes it
    // the off-screen case for the icon checks.
    gui->SetPlayerSelection(g0, 0);
    gui->SetPotentialSelection(&g0);
    pass();
    seeAt(a, 400.0f, 300.0f, 20.0f);
    gui->UpdateGuiControls();
    const MShipInfo& ia = gui->GetPlayerInfo(0)->ships.at(a->getHandle());
    MBaseControl* special = button(ia.weapons.at(0));
    MBaseControl* plain = button(ia.weapons.at(1));
    ASSERT_TRUE(special && plain);
    // Hovered: every item; the row line is 1024 - (300 + 20 + 56).
    EXPECT_EQ(special->GetParentControl(), info(MAIN_GAME_SCREEN));
    // Two items 36 apart stand evenly about the ship's x of 400, at 382 and 418. The special
    // weapon is placed on the row line at 648.
    EXPECT_EQ(special->GetPosition(), MPoint(400 - 18, 648));
    // The plain weapon sits 5 lower than the special one, at 653.
    EXPECT_EQ(plain->GetPosition(), MPoint(400 - 18 + 36, 653));
    // Draw values 3 and 4 hold the point of the unit the item belongs to: x 400, and y 1024 - 300
    // = 724.
    EXPECT_FLOAT_EQ(special->GetDrawData(3), 400.0f);
    EXPECT_FLOAT_EQ(special->GetDrawData(4), 724.0f);
    ASSERT_FALSE(highlights().empty());
    EXPECT_FLOAT_EQ(highlights()[0]->m_DrawData.GetData(2), 35.0f) << "a row with a special weapon";
    // Not hovered in normal fire mode: no row.
    gui->SetPotentialSelection(nullptr);
    gui->UpdateGuiControls();
    // The highlight stays, as the ship is still selected; only its room for a weapon row drops
    // from 35 to 0.
    EXPECT_FLOAT_EQ(highlights()[0]->m_DrawData.GetData(2), 0.0f);
    // Off screen in special fire mode: the special weapons go into the icon.
    gui->SetFireMode(MFIRE_SPECIAL);
    gui->UpdateGuiControls();
    const MShipInfo& ib = gui->GetPlayerInfo(0)->ships.at(b->getHandle());
    MBaseControl* inIcon = button(ib.weapons.at(0));
    ASSERT_TRUE(inIcon);
    EXPECT_EQ(inIcon->GetParentControl(), button(ib));
    EXPECT_EQ(inIcon->GetPosition(), MPoint(-40, 21));
    // A weapon inside an icon has no unit's point on the screen to refer to, and -1 stands where a
    // row item has the x.
    EXPECT_FLOAT_EQ(inIcon->GetDrawData(3), -1.0f);
    EXPECT_NE(button(ib.weapons.at(1))->GetParentControl(), button(ib)) << "only special weapons";
    // Fire mode 3: abilities and the other weapons first, 26 apart.
    gui->SetFireMode(3);
    gui->UpdateGuiControls();
    EXPECT_EQ(button(ib.weapons.at(1))->GetPosition(), MPoint(-30, 21));
    // Alone in the icon the special weapon stood at -40. The plain one now goes before it and
    // pushes it 26 further left, to -66, while the plain one starts from its own -30.
    EXPECT_EQ(inIcon->GetPosition(), MPoint(-66, 21));
}

TEST_F(BattleTickTest, UnderAttackAlarmsRaiseSignalsAndOneAnnouncement) {
    useTexts({{GM_BASE_UNDER_ATTACK, "game_events/base_under_attack", ""},
              {GM_FORCES_UNDER_ATTACK, "game_events/forces_under_attack", ""}});
    state->activePlayer = 0;
    // Far from the camera: not seen on screen.
    const float far[3] = {5000.0f, 0.0f, 5000.0f};
    Entity* a = ship(0, Ship::FIGHTER, far);
    Entity* b = ship(0, Ship::FIGHTER, far);
    // At 15 ticks a second the first 20 seconds end at tick 300, so no alarm below can be held
    // back by them.
    tick(400); // past the first 20 seconds
    pass();
    // Signals raised before the attack are counted here and subtracted below, so only new ones
    // matter.
    const int base = signals();
    for (Entity* e : {a, b}) {
        // Both ships are made freshly hit and long unseen by the player, the two things the alarm
        // depends on.
        shipOf(e)->lastDamageTick = fw->getTickCount();
        shipOf(e)->lastSeenOnScreenTick = 0;
    }
    pass();
    // Each of the two ships gets its signal, but one announcement speaks for both.
    EXPECT_EQ(signals() - base, 2);
    EXPECT_EQ(announced(), "forces_under_attack");
    // Not again for 20 seconds.
    pass();
    EXPECT_EQ(signals() - base, 2);
    // An own station beside them: they are in base.
    ship(0, Ship::STATION, far);
    // One tick more than 20 seconds, so the pause since the last alarm has just run out.
    tick(301);
    for (Entity* e : {a, b})
        shipOf(e)->lastDamageTick = fw->getTickCount();
    // The damage ticks were renewed after the wait, because the old ones lie 20 seconds back by
    // now. The station beside the ships turns the alarm into one for the base.
    pass();
    EXPECT_EQ(signals() - base, 3) << "a base alarm stops the scan";
    EXPECT_EQ(announced(), "base_under_attack");
}

TEST_F(BattleTickTest, TheTradingPanelFollowsThePartnerAndTheAttitude) {
    pass();
    // Without a partner the event carries no argument; with one it carries the partner's party
    // number, as the next pass shows.
    EXPECT_EQ(events("SHOW_TRADING"), std::vector<std::string>{"SHOW_TRADING()"});
    Entity* theirs = plainShip(1);
    tick();
    state->players[0].tradePartner = 1;
    // It is the local player's own attitude towards the partner that decides about the ships, not
    // the partner's towards the player.
    state->players[0].attitude[1] = Player::HOSTILE;
    pass();
    EXPECT_EQ(events("SHOW_TRADING"), std::vector<std::string>{"SHOW_TRADING(1)"});
    EXPECT_TRUE(info(TRADE_SHIP_LEFT)->GetChilds().empty()) << "a hostile partner's ships stay hidden";
    state->players[0].attitude[1] = Player::NEUTRAL;
    pass();
    ASSERT_EQ(info(TRADE_SHIP_LEFT)->GetChilds().size(), 1u);
    // The icons on the panel come from the separate tradeShips records, so a ship can have one
    // here and another control elsewhere.
    EXPECT_EQ(info(TRADE_SHIP_LEFT)->GetChilds().front()->GetID(),
              gui->GetPlayerInfo(1)->tradeShips.at(theirs->getHandle()).controlId);
}

TEST_F(BattleTickTest, GenesDrawnInColumnsFromTheLeft) {
    Entity* e = plainShip(0);
    for (int w = 0; w < 3; ++w)
        arm(e, w, 1);
    tick();
    pass();
    // Three weapons of 43 (or 25) pixels in a 100 high frame: a new column
    // when the next would pass 95.
    gui->DrawGenesToFrame(BACK_SHIP_RENDER_PANEL, SPACE_SHIP_NAME_LABEL_1, SPACE_SHIP_NAME_LABEL_2,
                          SPACE_SHIP_NAME_LABEL_3, 227, 100, 5, MGuiInfoCollector::DRAW_COLUMNS_FROM_LEFT, e);
    std::vector<MPoint> at;
    for (const MDrawInfo* d : info(BACK_SHIP_RENDER_PANEL)->GetDrawStamps())
        at.push_back(d->m_Position);
    // The first weapon takes 43 and the other two 25 each. Down the column that is 5, then 5 + 43
    // = 48, then 48 + 25 = 73; the third would end at 98, past 95, so it opens a column at x = 5 +
    // 43 = 48.
    EXPECT_EQ(at, (std::vector<MPoint>{MPoint(5, 5), MPoint(5, 48), MPoint(48, 5)}));
    EXPECT_EQ(std::string(info(SPACE_SHIP_NAME_LABEL_3)->GetText().GetString()), "HP: 50");
    // Rows from the top wrap to the next row instead.
    gui->RemoveGenesFrame(BACK_SHIP_RENDER_PANEL);
    gui->DrawGenesToFrame(BACK_SHIP_RENDER_PANEL, SPACE_SHIP_NAME_LABEL_1, SPACE_SHIP_NAME_LABEL_2,
                          SPACE_SHIP_NAME_LABEL_3, 100, 170, 5, MGuiInfoCollector::DRAW_ROWS_FROM_TOP, e);
    at.clear();
    for (const MDrawInfo* d : info(BACK_SHIP_RENDER_PANEL)->GetDrawStamps())
        at.push_back(d->m_Position);
    // The same sum across a width of 100: the third would end at 98, past 95, and starts a row 43
    // further down.
    EXPECT_EQ(at, (std::vector<MPoint>{MPoint(5, 5), MPoint(48, 5), MPoint(5, 48)}));
    // Rows from the bottom up, and columns from the right leftwards.
    gui->RemoveGenesFrame(BACK_SHIP_RENDER_PANEL);
    gui->DrawGenesToFrame(BACK_SHIP_RENDER_PANEL, SPACE_SHIP_NAME_LABEL_1, SPACE_SHIP_NAME_LABEL_2,
                          SPACE_SHIP_NAME_LABEL_3, 100, 170, 5, MGuiInfoCollector::DRAW_ROWS_FROM_BOTTOM, e);
    at.clear();
    for (const MDrawInfo* d : info(BACK_SHIP_RENDER_PANEL)->GetDrawStamps())
        at.push_back(d->m_Position);
    // The first row stands at 170 - 5 - 43 = 122 and the next one 43 higher, at 79.
    EXPECT_EQ(at, (std::vector<MPoint>{MPoint(5, 122), MPoint(48, 122), MPoint(5, 79)}));
    // Takes the stamps of the last layout away, so that the list read next holds the new one
    // alone.
    gui->RemoveGenesFrame(BACK_SHIP_RENDER_PANEL);
    gui->DrawGenesToFrame(BACK_SHIP_RENDER_PANEL, SPACE_SHIP_NAME_LABEL_1, SPACE_SHIP_NAME_LABEL_2,
                          SPACE_SHIP_NAME_LABEL_3, 227, 100, 5, MGuiInfoCollector::DRAW_COLUMNS_FROM_RIGHT,
                          e);
    at.clear();
    for (const MDrawInfo* d : info(BACK_SHIP_RENDER_PANEL)->GetDrawStamps())
        at.push_back(d->m_Position);
    // The first column stands at 227 - 5 - 43 = 179 and the next one 43 to the left, at 136.
    EXPECT_EQ(at, (std::vector<MPoint>{MPoint(179, 5), MPoint(179, 48), MPoint(136, 5)}));
    // Any other style starts at (5, 5) and never wraps.
    gui->RemoveGenesFrame(BACK_SHIP_RENDER_PANEL);
    gui->DrawGenesToFrame(BACK_SHIP_RENDER_PANEL, SPACE_SHIP_NAME_LABEL_1, SPACE_SHIP_NAME_LABEL_2,
                          SPACE_SHIP_NAME_LABEL_3, 60, 60, 5, 9, e);
    at.clear();
    for (const MDrawInfo* d : info(BACK_SHIP_RENDER_PANEL)->GetDrawStamps())
        at.push_back(d->m_Position);
    // The steps are again 43 and 25. The third item lies at 73, outside the frame's width of 60,
    // which shows that nothing wraps.
    EXPECT_EQ(at, (std::vector<MPoint>{MPoint(5, 5), MPoint(48, 5), MPoint(73, 5)}));
    // No entity: nothing.
    gui->RemoveGenesFrame(BACK_SHIP_RENDER_PANEL);
    gui->DrawGenesToFrame(BACK_SHIP_RENDER_PANEL, SPACE_SHIP_NAME_LABEL_1, SPACE_SHIP_NAME_LABEL_2,
                          SPACE_SHIP_NAME_LABEL_3, 100, 170, 5, 3, nullptr);
    EXPECT_TRUE(info(BACK_SHIP_RENDER_PANEL)->GetDrawStamps().empty());
}

// ---- the scripts' interface requests ----

TEST_F(BattleTickTest, RequestsOfTheLocalPartyBecomeScreenEvents) {
    // Requests travel as whole-number words, so fractions are sent as their raw bits. The words
    // here are the request's number, the party, the target shade and the time. The shade is held
    // to the range 0 to 1 and comes last in the event, so 1.7 with time 2 gives (5,2,1), and -0.2
    // with time 1 gives (6,1,0).
    event(41, {5, 0, FloatBits::signedOf(1.7f), FloatBits::signedOf(2.0f)});
    event(41, {6, 0, FloatBits::signedOf(-0.2f), FloatBits::signedOf(1.0f)});
    event(41, {7, 1, FloatBits::signedOf(0.5f), FloatBits::signedOf(1.0f)});
    event(31, {0, MUiOrderProcessor::DIPLOMACY});
    event(31, {1, MUiOrderProcessor::BATTLEVIEW});
    // Element 1 is the HUD, and asking for it posts SHOW_HUD(1,1).
    event(31, {0, 1});
    event(45, {8, 0, 4, FloatBits::signedOf(1.0f)});
    event(45, {9, 3, 1, FloatBits::signedOf(0.5f)});
    event(42, {10, 2});
    // Requests are served kind by kind and not in the order they were sent: the credits, sent
    // last, come out before the fades.
    MUiOrderProcessor::Instance()->ProcessUiOrders();
    // Another party's activation and fade are skipped; credits and fades of
    // the HUD serve every party; a fade of the laboratory posts nothing.
    EXPECT_EQ(events(),
              (std::vector<std::string>{"SHOW_DIPLOMACY_ROOM(1)", "SHOW_HUD(1,1)", "ESHOW_CREDITS(10)",
                                        "UIORD_FadeScreen(5,2,1)", "UIORD_FadeScreen(6,1,0)",
                                        "UIORD_ActivateUIElementWithFade(0.5,9)"}));
}

TEST_F(BattleTickTest, DiplomacyMutesAndTheBattleViewUnmutes) {
    sound->mutes.clear();
    event(31, {0, MUiOrderProcessor::DIPLOMACY});
    event(32, {0, MUiOrderProcessor::DIPLOMACY});
    MUiOrderProcessor::Instance()->ProcessUiOrders();
    // One entry after opening and closing the room: closing posts its event but does not bring the
    // sound back. That waits for the battle view below.
    EXPECT_EQ(sound->mutes, (std::vector<std::pair<int, bool>>{{26, true}}));
    EXPECT_EQ(events(), (std::vector<std::string>{"SHOW_DIPLOMACY_ROOM(1)", "SHOW_DIPLOMACY_ROOM()"}));
    tick();
    event(31, {0, MUiOrderProcessor::BATTLEVIEW});
    MUiOrderProcessor::Instance()->ProcessUiOrders();
    EXPECT_EQ(sound->mutes.back(), (std::pair<int, bool>{26, false}));
    EXPECT_EQ(events(), std::vector<std::string>{"SHOW_BATTLEVIEW(1)"});
}

TEST_F(BattleTickTest, ObjectivesWideScreenAndAnswerButtons) {
    // Word 0 comes before the text, which fills the words from 1 on.
    std::vector<int32_t> words(66, 0);
    words[0] = 3;
    // Fourteen bytes are the thirteen characters and the closing zero, so the text ends properly
    // inside the words.
    std::memcpy(&words[1], "Hold the gate", 14);
    event(38, words);
    // A request of a single word carries no text and gives the event without arguments, after the
    // note that was shown.
    event(38, {1});
    // The request's number leads the words but ends the event: 11 comes out last, behind the three
    // fractions and the flag. The second word, 4, does not appear in it.
    event(43, {11, 4, FloatBits::signedOf(1.5f), FloatBits::signedOf(0.2f), FloatBits::signedOf(0.5f), 1});
    event(44, {12, 4, FloatBits::signedOf(0.75f)});
    // Of these two only the one that starts with the local party, 0, posts its event. It comes out
    // first although it was sent near the end.
    event(49, {0, 2});
    event(49, {1, 2});
    MUiOrderProcessor::Instance()->ProcessUiOrders();
    EXPECT_EQ(events(), (std::vector<std::string>{"SHOW_DIPLOMACY_ANSWER_BUTTONS(1)",
                                                  "show_sticky_note(1,Hold the gate)", "show_sticky_note()",
                                                  "UIORD_ShowWideScreen(1.5,0.2,0.5,1,11)",
                                                  "UIORD_HideWideScreen(0.75,12)"}));
}

TEST_F(BattleTickTest, LoadingScreenPathsAndTheirCompletion) {
    // The world's name becomes part of the text's path, while the picture is looked for in the
    // common data folder.
    std::snprintf(fw->worldName, sizeof fw->worldName, "%s", "rift");
    Type* pictures = Type::getType(Type::PICTURE);
    Type* texts = Type::getType(Type::TEXT);
    ASSERT_TRUE(pictures && texts);
    std::snprintf(pictures->folder, sizeof pictures->folder, "%s", "loading");
    std::snprintf(texts->folder, sizeof texts->folder, "%s", "texts");
    // A path is put together from the folder, the element's name and its extension: value 801
    // becomes ../data/loading/nebula.dds, and 802 becomes ../worlds/rift/texts/briefing.txt.
    pictures->addElementToEnumeration(801, "nebula", EnumElement::DATA, "dds");
    texts->addElementToEnumeration(802, "briefing", EnumElement::DATA, "txt");
    texts->addElementToEnumeration(803, "../../etc/passwd", EnumElement::DATA, "txt");
    event(47, {21, 0, 801, 802});
    MUiOrderProcessor::Instance()->ProcessUiOrders();
    EXPECT_EQ(events(),
              std::vector<std::string>{
                  "UIORD_LoadingScreen(../data/loading/nebula.dds,../worlds/rift/texts/briefing.txt)"});
    // The report follows without any answer from the screen: result 0 for request 21.
    EXPECT_EQ(orderDone(), (std::vector<int32_t>{47, 0, 21}));
    // A value missing from its enumeration, or a name that climbs out of
    // its folder: nothing shown, the request fails.
    event(47, {22, 0, 801, 999});
    event(47, {23, 0, 801, 803});
    MUiOrderProcessor::Instance()->ProcessUiOrders();
    EXPECT_TRUE(events().empty());
    tick();
    // Failed requests are reported as well, both of them, with result 1. A script that waits for
    // its request is therefore not left hanging.
    ASSERT_EQ(fw->messenger->pollEvent(MUiOrderProcessor::ORDER_DONE_EVENT), 2);
    EXPECT_EQ(fw->messenger->getEventCollection()[0]->parameters[1].getInt(), 1);
    EXPECT_EQ(fw->messenger->getEventCollection()[1]->parameters[2].getInt(), 23);
    // Clears the two reports just read, so that the empty result expected below speaks for the
    // other party's request alone.
    fw->messenger->clearResultEvents();
    // Another party's request is not this machine's to serve.
    event(47, {24, 3, 801, 802});
    MUiOrderProcessor::Instance()->ProcessUiOrders();
    EXPECT_TRUE(events().empty());
    EXPECT_TRUE(orderDone().empty());
    char picture[512], text[512];
    std::string longName(600, 'a');
    // The long name is cut to 99 characters for the world and to 49 for the picture.
    std::snprintf(fw->worldName, sizeof fw->worldName, "%s", longName.substr(0, 99).c_str());
    pictures->addElementToEnumeration(804, longName.substr(0, 49).c_str(), EnumElement::DATA, "dds");
    ASSERT_TRUE(MUiOrderProcessor::LoadingScreenPaths(804, 802, picture, text, sizeof picture));
    // At most 511 characters, since the buffer of 512 also has to hold the closing zero.
    EXPECT_LE(std::strlen(text), 511u);
    // The types are looked up globally and not owned by the fixture, so the elements added above
    // are taken out again for the tests that follow.
    pictures->removeElementFromEnumeration(801);
    pictures->removeElementFromEnumeration(804);
    texts->removeElementFromEnumeration(802);
    texts->removeElementFromEnumeration(803);
}

TEST_F(BattleTickTest, TheScreensDoneReportsToTheWaitingScript) {
    gEventReactor.postEvent("UIORD_DONE", EventData(41), EventData(4), EventData(17));
    gEventReactor.ExecuteAll();
    // The screen's three numbers arrive unchanged and in the same order as an event of the world,
    // where a waiting script can see them.
    EXPECT_EQ(orderDone(), (std::vector<int32_t>{41, 4, 17}));
    // Two arguments are too few and a request number of -1 names no request, so neither of the
    // first two sends a report. The third has strings for all three and still goes out, as zeros.
    gEventReactor.postEvent("UIORD_DONE", EventData(41), EventData(4));
    gEventReactor.postEvent("UIORD_DONE", EventData(41), EventData(0), EventData(-1));
    gEventReactor.postEvent("UIORD_DONE", EventData("x"), EventData("y"), EventData("z"));
    gEventReactor.ExecuteAll();
    std::vector<int32_t> done = orderDone();
    EXPECT_EQ(done, (std::vector<int32_t>{0, 0, 0}))
        << "strings read as 0; fewer than three and -1 send nothing";
    // A screen's number out of range saturates.
    gEventReactor.postEvent("UIORD_DONE", EventData(41), EventData(1e12), EventData(18));
    gEventReactor.ExecuteAll();
    // 1e12 does not fit into 32 bits and is held at the largest value instead of wrapping round.
    EXPECT_EQ(orderDone(), (std::vector<int32_t>{41, INT32_MAX, 18}));
    // The nine constants.
    ASSERT_EQ(GlobalScript.DoString("uiordTest = UIORD_INTERRUPTED + UIORD_DEACTIVATEUIELEMENTWITHFADE"), 0);
    lua_getglobal(GlobalScript.GetState(), "uiordTest");
    // Two constants checked in one sum. If either were missing, Lua would have to add nil, and the
    // script above would have failed instead of returning 0.
    EXPECT_EQ(lua_tonumber(GlobalScript.GetState(), -1), 50.0);
    // Takes the value off again, so the shared Lua stack is left as it was found.
    lua_pop(GlobalScript.GetState(), 1);
}

// ---- the laboratory ----

class LabTest : public BattleTickTest {
protected:
    void SetUp() override {
        BattleTickTest::SetUp();
        // Shows the frame itself without doing the same to its children, before the passes whose
        // gene layouts the tests read.
        info(LABORATORY_FRAME)->SetVisibleNoChilds(1);
        // More modifiers than weapons.
        Type* modifiers = Type::getType(Attribute::MODIFIER_TYPE_ID);
        // Adds the values 2 to 4, so that a modifier of index 4 exists while no weapon has that
        // index.
        for (int i = 2; i < 5; ++i) {
            EnumElement e;
            e.setName(("m" + std::to_string(i)).c_str());
            e.value = i;
            e.state = EnumElement::PRESENT;
            modifiers->elements.add(e);
        }
    }
    // Hands the new gene over to the local player's pool. The pointer returned lets a test find
    // the gene's icon by its id.
    Gene* poolGene(AttributeType kind, int index, int level) {
        Gene* g = new Gene(kind, index, level);
        state->players[0].genePool->addGene(g);
        return g;
    }
    // Works only after a pass has collected the gene, because at() throws for an id without a
    // record.
    MBaseControl* poolIcon(const Gene* g) { return button(gui->GetPlayerInfo(0)->poolGenes.at(g->id)); }
};

TEST_F(LabTest, ThePoolStacksEightCopiesAndShowsBlueprintsFaintly) {
    std::vector<Gene*> copies;
    for (int i = 0; i < 9; ++i)
        copies.push_back(poolGene(ATTRIBUTE_WEAPON, 0, 1));
    Gene* lone = poolGene(ATTRIBUTE_MODIFIER, 4, 1);
    Gene* blueprint = new Gene(ATTRIBUTE_WEAPON, 1, 1);
    // Blueprints are kept apart from the pool and get their own records, though their icons share
    // the frame with the pool's.
    state->players[0].blueprints->addGene(blueprint);
    mgui->DisableGuiEvents();
    pass();
    EXPECT_EQ(mgui->GuiEventEnabled(), 0) << "each icon's move leaves the events as they were";
    mgui->EnableGuiEvents();
    std::vector<int> xs;
    for (const Gene* g : copies)
        xs.push_back(poolIcon(g)->GetPositionX());
    // The weapons' column (0) sits furthest right; copies step 10 apart
    // and stop at the eighth.
    EXPECT_EQ(xs, (std::vector<int>{810, 820, 830, 840, 850, 860, 870, 880, 880}));
    // The row follows from the index of the gene: index 0 lies at 0, and the blueprint of index 1
    // below lies at 42.
    EXPECT_EQ(poolIcon(copies[0])->GetPositionY(), 0);
    // A modifier without a weapon of its index goes with the items.
    EXPECT_EQ(poolIcon(lone)->GetPositionX(), 0);
    MBaseControl* faint = button(gui->GetPlayerInfo(0)->blueprintGenes.at(blueprint->id));
    ASSERT_TRUE(faint);
    EXPECT_EQ(faint->GetParentControl(), info(LAB_SPECIAL_ITEM_GENES));
    EXPECT_EQ(faint->GetPosition(), MPoint(810, 42));
    EXPECT_FLOAT_EQ(faint->GetSkin()->m_StateColors[0].a, 0.3f);
    // Nine copies, the lone modifier and the blueprint make eleven. The ninth copy has an icon of
    // its own even though it lies exactly on the eighth.
    EXPECT_EQ(info(LAB_SPECIAL_ITEM_GENES)->GetChilds().size(), 11u);
    // The next pass lays the same icons out again, none twice.
    pass();
    EXPECT_EQ(info(LAB_SPECIAL_ITEM_GENES)->GetChilds().size(), 11u);
}

TEST_F(LabTest, AShipsGenesLineUpByKindWithTheirTransferScales) {
    Entity* e = plainShip(0);
    tick();
    Ship* s = shipOf(e);
    // Room for four genes.
    delete s->genes;
    // The ship's old genes are deleted first, as the pointer is about to be overwritten. Three
    // genes in four places leave one place free for the check at the end.
    s->genes = new DNA(4);
    Gene* a = new Gene(ATTRIBUTE_WEAPON, 0, 1);
    Gene* b = new Gene(ATTRIBUTE_ABILITY, 2, 1);
    Gene* c = new Gene(ATTRIBUTE_WEAPON, 0, 2);
    // One second of four has passed for this arriving gene, so its icon is drawn at a quarter of
    // its height, 0.25. Genes that are not on the move keep the full scale of 1.
    c->state = Gene::ARRIVING;
    c->transferTime = 1.0f;
    c->cloningDuration = 4.0f;
    for (Gene* g : {a, b, c})
        s->genes->addGene(g);
    // The tag tells the panel whose genes to show; it has to be set before the pass that lays them
    // out.
    info(LAB_SHIP_RIGHT)->SetTag(e->getHandle());
    pass();
    const MShipInfo& si = gui->GetPlayerInfo(0)->ships.at(e->getHandle());
    MBaseControl* ia = button(si.genes.at(a->id));
    MBaseControl* ib = button(si.genes.at(b->id));
    MBaseControl* ic = button(si.genes.at(c->id));
    ASSERT_TRUE(ia && ib && ic);
    EXPECT_EQ(ia->GetPosition(), MPoint(10, 10));
    // The two weapons stand side by side although the ability was added between them and their
    // levels differ: rows go by kind and index alone.
    EXPECT_EQ(ic->GetPosition(), MPoint(10 + 41, 10)) << "the same kind and index on one row";
    EXPECT_EQ(ib->GetPosition(), MPoint(10, 10 + 42));
    EXPECT_FLOAT_EQ(ic->GetScale().y, 0.25f);
    EXPECT_FLOAT_EQ(ia->GetScale().y, 1.0f);
    EXPECT_EQ(ia->GetParentControl(), info(LAB_SHIP_RIGHT));
    // One free slot: one empty-slot stamp below the rows.
    ASSERT_EQ(info(LAB_SHIP_RIGHT)->GetDrawStamps().size(), 1u);
    // Two rows are taken, so the empty place lies at 10 + 2 * 42 = 94, at the start of the third.
    EXPECT_EQ(info(LAB_SHIP_RIGHT)->GetDrawStamps().front()->m_Position, MPoint(10, 10 + 2 * 42));
}
