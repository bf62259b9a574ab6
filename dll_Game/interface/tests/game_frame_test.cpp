// The battle screen's mouse and keys ("mUpdateGameFrame"), the right-click
// order, and the order dispatcher's Lua functions.
#include "InterfaceFixture.h"

#include "LuaChecks.h"
#include "lua/LuaScript.h"
#include "gui/MCursor.h"
#include "gui/MGUIInterface.h"
#include "interface/GameFrameInput.h"
#include "interface/MCameraManager.h"
#include "core/GameState.h"
#include "core/MatchEvents.h"
#include "core/Party.h"
#include "core/Player.h"
#include "core/WorldDef.h"
#include "core/DefiniteOrder.h"
#include "core/Order.h"
#include "core/Ship.h"
#include "world/Entity.h"
#include "world/EntityParams.h"
#include "world/EntityType.h"
#include "world/World.h"
#include "world/Messenger.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace MsGUI;

namespace {

// These tests run the Lua functions a battle screen script would call and check three outcomes:
// the camera's queues, the dispatcher's pending order state, and the records or events that leave
// for the simulation. The fixture sets up a fresh camera manager, its own global cursor, the
// registered functions and three units, two of party 0 and an enemy of party 1. Input goes in
// through mUpdateGameFrame with an event number, or through a named function. Selection, order
// state and shift state outlive a call, so the tests reset them between cases.
class GameFrameTest : public InterfaceTest {
protected:
    void SetUp() override {
        InterfaceTest::SetUp();
        saved = globalCursor;
        globalCursor = &mouse;
        // Dropping the old manager gives the test one whose pan, zoom and focus queues are empty,
        // which the exact queue values checked below depend on.
        delete MCameraManager::Instance();
        camera = MCameraManager::Instance();
        GlobalScript.Register("_ALERT", luachecks::recordAlert);
        // The recorded alerts are shared between tests, so what an earlier one left behind must
        // go.
        luachecks::alerts().clear();
        orders->InitGameOrderDispatcher();
        orders->RegisterLuaFunctions(GlobalScript);
        a = unit(0, {"move"}, 0.0f, 0.0f);
        b = unit(0, {"move"}, 50.0f, 0.0f);
        enemy = unit(1, {}, 0.0f, 100.0f);
        tick();
        // Each party is friendly to itself.
        GameState::current()->players[0].attitude[0] = Player::FRIENDLY;
    }
    void TearDown() override {
        // One test holds shift down; left set, it would turn later orders into queued ones.
        MGUIInterface::Instance()->SetShiftCtrlState(0);
        // A test may leave camera control disabled or a focus queued, and neither may reach the
        // next test.
        delete MCameraManager::Instance();
        globalCursor = saved;
        InterfaceTest::TearDown();
    }
    void select(const std::vector<Entity*>& members) {
        Group g = groupOf(members);
        gui->SetPlayerSelection(g, 0);
    }
    // Returns the first n parameters as integers, or fewer if the record is shorter. A short
    // record therefore fails a comparison instead of being read past its end, but code that
    // indexes the result must know that the record is long enough.
    static std::vector<int32_t> head(const OrderReplay::Data* d, int n) {
        std::vector<int32_t> out;
        for (int i = 0; i < n && i < d->count; ++i)
            out.push_back(d->parameters[i].getInt());
        return out;
    }
    MCursor mouse{nullptr};
    MCursor* saved = nullptr;
    MCameraManager* camera = nullptr;
    Entity* a = nullptr;
    Entity* b = nullptr;
    Entity* enemy = nullptr;
};

TEST_F(GameFrameTest, NothingHappensOutsidePlay) {
    // In play, event 4 would queue a zoom and event 11 a focus on the selection. In the menu both
    // queues must stay as they were.
    flow->gameState = GameFlow::MENU;
    luachecks::run("mUpdateGameFrame(4, 0)");
    select({a});
    luachecks::run("mUpdateGameFrame(11, 0)");
    EXPECT_EQ(camera->GetRotateZoomQueue().z, 0.0f);
    EXPECT_TRUE(camera->GetQueuedFocus().isEmpty());
}

TEST_F(GameFrameTest, ZoomTakesTheWheelOrAStepAndRotationTheTickDelta) {
    mouse.SetPosition(100, 100, 0);
    luachecks::run("mUpdateGameFrame(3, 0)");
    EXPECT_EQ(camera->GetRotateZoomQueue().z, -120.0f) << "no wheel value: one step out";
    luachecks::run("mUpdateGameFrame(4, 0)");
    // The queue adds up: -120 from the step out and 120 from the step in make 0.
    EXPECT_EQ(camera->GetRotateZoomQueue().z, 0.0f) << "and one in";
    luachecks::run("mUpdateGameFrame(7, 0)");
    EXPECT_EQ(camera->GetRotateZoomQueue().x, 0.0f) << "no movement this tick";
    // Numbers far outside the range of an int, a string where an id could stand, and no arguments
    // at all: the handler has to cope with each.
    luachecks::run("mUpdateGameFrame(1e300, -1e300, 'x')");
    luachecks::run("mUpdateGameFrame()");
}

TEST_F(GameFrameTest, FocusTakesGroupZeroOrTheActiveSelection) {
    select({a, b});
    // In Lua an undefined global is nil, so the expression falls back to 11 where the constant is
    // not registered.
    luachecks::run("mUpdateGameFrame(FOCUS_EV or 11, 0)");
    EXPECT_EQ(camera->GetQueuedFocus().getSize(), 2);
    // With group zero empty the focus falls back to the active selection, here a foreign ship that
    // group zero would not supply.
    gui->GetPlayerSelection(0)->clear();
    Group foreign = groupOf({enemy});
    gui->NewSelection(&foreign);
    luachecks::run("mUpdateGameFrame(11, 0)");
    ASSERT_EQ(camera->GetQueuedFocus().getSize(), 1);
    EXPECT_TRUE(camera->GetQueuedFocus().getMember(0) == enemy->getHandle());
}

TEST_F(GameFrameTest, AReleaseEndsMoveButLeavesAttackPendingAfterARefusal) {
    select({a});
    // Event 2 is the button release, here with no target under the mouse. Attack, guard and
    // harvest stay pending so that another click can still give them a target, while the other
    // three states end at 0.
    struct Case {
        int state;
        int after;
    } cases[] = {{MOS_MOVE, 0},          {MOS_ATTACK, MOS_ATTACK},
                 {MOS_GUARD, MOS_GUARD}, {MOS_HARVEST, MOS_HARVEST},
                 {MOS_FIRE_SPECIAL, 0},  {MOS_PRODUCE_FROM_TARGET, 0}};
    for (const Case& c : cases) {
        orders->SetOrderState(c.state, 0);
        ASSERT_EQ(orders->GetOrderState(), c.state);
        luachecks::run("mUpdateGameFrame(2, 0)");
        EXPECT_EQ(orders->GetOrderState(), c.after) << "state " << c.state;
        // Some states survive the release, so the order is cleared by hand before the next case.
        orders->SetOrderState(0, 0);
    }
    EXPECT_TRUE(records().empty()) << "no target, no order";
}

TEST_F(GameFrameTest, ARightClickCancelsAPendingOrder) {
    select({a});
    orders->SetOrderState(MOS_ATTACK, 0);
    luachecks::run("mUpdateGameFrame(5, 0)");
    EXPECT_EQ(orders->GetOrderState(), 0);
    EXPECT_TRUE(records().empty());
    // The same outcome is expected when no order is pending and the third argument is nil.
    luachecks::run("mUpdateGameFrame(9, 0, nil)");
    EXPECT_EQ(orders->GetOrderState(), 0);
}

TEST_F(GameFrameTest, TheSmartOrderAttacksAnEnemyAndQueuesWithShift) {
    Group selection = groupOf({a, b});
    Group targets = groupOf({enemy});
    int code = 0;
    // The code pointer selects the mode. With one, the function just reports the cursor for the
    // order it would give; with nullptr, as further down, it sends the order.
    EXPECT_EQ(dispatchSmartOrder(&selection, &targets, &code), 1);
    EXPECT_EQ(code, MCATTACK_STATE);
    EXPECT_TRUE(records().empty()) << "a query dispatches nothing";

    Group empty;
    EXPECT_EQ(dispatchSmartOrder(&selection, &empty, &code), 1);
    EXPECT_EQ(code, MCMOVE_STATE);
    // 7 is a marker: it would be overwritten if the refused query wrote any cursor code.
    code = 7;
    EXPECT_EQ(dispatchSmartOrder(&empty, &targets, &code), 0);
    EXPECT_EQ(code, 7) << "an empty selection leaves the code alone";
    EXPECT_EQ(dispatchSmartOrder(nullptr, &targets, &code), 0);

    Group own = groupOf({b});
    EXPECT_EQ(dispatchSmartOrder(&selection, &own, &code), 1);
    EXPECT_EQ(code, MCGUARD_STATE) << "an own fighter is guarded";

    // Stacking changes the message type to MSG_QUEUE_ORDER, while the parameters still begin with
    // -1 and the template order.
    orders->SetStackOrder(1);
    dispatchSmartOrder(&selection, &targets, nullptr);
    const std::vector<OrderReplay::Data*> recs = records();
    ASSERT_EQ(recs.size(), 2u) << "one order to each member";
    for (const OrderReplay::Data* d : recs) {
        EXPECT_EQ(head(d, 2), (std::vector<int32_t>{-1, MGameOrderDispatcher::ORDER_ATTACK}));
        EXPECT_EQ(d->type, MGameOrderDispatcher::MSG_QUEUE_ORDER);
    }
    orders->SetStackOrder(0);

    // Without an active player there is nobody to order for, so even a good selection and target
    // give 0.
    gui->SetActivePlayerID(-1);
    EXPECT_EQ(dispatchSmartOrder(&selection, &targets, &code), 0);
}

TEST_F(GameFrameTest, TheOrderStateFollowsTheButtonAndKeepsOwnLiveShips) {
    // The call filters group zero down to own live ships before it looks at the button. An enemy
    // alone leaves the group empty, and the attack button then changes nothing.
    select({enemy});
    luachecks::run("mSetOrderState(17)");
    EXPECT_EQ(orders->GetOrderState(), 0) << "no own ship: no change";
    EXPECT_TRUE(gui->GetPlayerSelection(0)->isEmpty());
    select({a});
    // The first value is the number the button passes, the second the state it leaves pending.
    // Buttons 19 and 24 both lead to harvest.
    struct Case {
        int button;
        int state;
    } cases[] = {{17, MOS_ATTACK}, {18, MOS_MOVE}, {19, MOS_HARVEST}, {24, MOS_HARVEST}, {29, MOS_GUARD}};
    for (const Case& c : cases) {
        luachecks::run("mSetOrderState(" + std::to_string(c.button) + ")");
        EXPECT_EQ(orders->GetOrderState(), c.state) << c.button;
        orders->SetOrderState(0, 0);
    }
    luachecks::run("mSetOrderState(17, 1)");
    EXPECT_EQ(orders->GetOrderState(), 0) << "two arguments: no effect";
    // The top bit stands for shift. Button 25 needs no target, so its stop order goes out at once,
    // and the held key makes it a queued one.
    MGUIInterface::Instance()->SetShiftCtrlState(0x80000000u);
    luachecks::run("mSetOrderState(25)");
    const std::vector<OrderReplay::Data*> recs = records();
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_EQ(head(recs[0], 2), (std::vector<int32_t>{-1, MGameOrderDispatcher::ORDER_STOP}));
    EXPECT_EQ(recs[0]->type, MGameOrderDispatcher::MSG_QUEUE_ORDER) << "shift queues the stop";
}

TEST_F(GameFrameTest, ABuiltInAbilityOfNoWeaponDoesNothing) {
    select({a});
    luachecks::run("mActivateBuiltInAbilityOrder('no_such_weapon')");
    // The longer form with two more arguments must be just as quiet when the weapon is unknown.
    luachecks::run("mActivateBuiltInAbilityOrder('no_such_weapon', 1, 3)");
    EXPECT_TRUE(records().empty());
    EXPECT_EQ(orders->GetOrderState(), 0);
}

TEST_F(GameFrameTest, TheCountedFunctionsRaiseTheirErrors) {
    // A wrong argument count makes the script fail and sends the text to the alert recorder. The
    // texts are compared literally, including the L_ prefix in the one for mFocusOnProjectile, so
    // changing a message means changing it here too.
    struct Case {
        const char* call;
        const char* error;
    } cases[] = {
        {"mActivateFireSpecialOrder()",
         "mActivateFireSpecialOrder: invalid argument count; expected: controlID"},
        {"mCameraPan(1)", "mCameraPan: invalid argument count; expected: dirX , dirY"},
        {"mFocusOnProjectile(1, 2)", "L_FocusOnProjectile: invalid argument count; expected: cntID"},
        {"mSeqStatus()", "mSeqStatus: invalid argument count; expected: action ID"},
        {"mShowCharacter(1)", "mShowCharacter: invalid argument count; expected: id , index"},
        {"mGetDiplomacyListVisibility()",
         "mGetDiplomacyListVisibility: invalid argument count; expected: VISIBILITY"},
    };
    for (const Case& c : cases) {
        // Cleared for each call, so that the text found below comes from this call and not from an
        // earlier one.
        luachecks::alerts().clear();
        EXPECT_NE(GlobalScript.DoString(c.call), 0) << c.call;
        EXPECT_NE(luachecks::alerts().find(c.error), std::string::npos)
            << c.call << ": " << luachecks::alerts();
    }
    // Counted functions without a message return quietly.
    for (const char* call : {"mSetOrderState()", "mCallTrade()", "mBuyGene(1, 2)", "mSellGene()",
                             "mTransferGene(1)", "mTradeGene(0)", "mTradeBlood(1)", "mSetShipInLabView(1)"})
        EXPECT_EQ(GlobalScript.DoString(call), 0) << call;
}

TEST_F(GameFrameTest, TheConstantsAndTheResults) {
    // One sum checks two registered constants: TRADING_CONFIRM is 4, which leaves 2 for
    // TRADING_RESUME. A missing constant would be nil and the addition would raise an error.
    EXPECT_EQ(luachecks::number("TRADING_CONFIRM + TRADING_RESUME"), 6.0);
    EXPECT_EQ(luachecks::number("SPACE_SHIP_NAME_LABEL_3 + FRIEND_BUTTON"), 140.0);
    camera->EnableCameraControl();
    EXPECT_EQ(luachecks::text("mOrderSkip()"), "(none)") << "normal play: nil";
    // Disabled camera control is what mOrderSkip takes as the sign of a running cut-scene, and its
    // result turns from nil into 1.
    camera->DisableCameraControl();
    EXPECT_EQ(luachecks::number("mOrderSkip()"), 1.0) << "a cut-scene runs";
    // With no unit inspected the function still returns a table, with this fixed text as the name,
    // so a script can index the result without a nil test.
    EXPECT_EQ(luachecks::text("mGetNonPlayerRenderingShipName().NAME"), "Ne_postoji");
    gui->SetInspectedUnit(enemy->getHandle());
    EXPECT_EQ(luachecks::text("mGetNonPlayerRenderingShipName().NAME"), "ship");
    EXPECT_EQ(luachecks::number("mTradeGetBloodGiven(0)"), 0.0) << "no trade partner";
    EXPECT_EQ(luachecks::text("mGetCurrentTraderInfo()"), "(none)");
    EXPECT_EQ(luachecks::text("type(mGetActivePlayerInfo())"), "table");
    luachecks::run("mSetGenePoolFilterType(3.9)");
    // The fraction is cut off, not rounded: 3.9 becomes 3.
    EXPECT_EQ(gui->GetGenePoolFilterType(), 3);
}

TEST_F(GameFrameTest, TheDiplomacyAnswersGoToEveryMachine) {
    luachecks::run("mOrderDiplomacyYES()");
    tick();
    // The two words are the local party, 0, and the answer, 4 for yes and 5 for no. The answer
    // travels as an event, so a tick has to pass before it can be read.
    EXPECT_EQ(eventWords(13, 2), (std::vector<int32_t>{0, 4}));
    luachecks::run("mOrderDiplomacyNO()");
    tick();
    EXPECT_EQ(eventWords(13, 2), (std::vector<int32_t>{0, 5}));
}

TEST_F(GameFrameTest, ThePanAndTheProductionMenu) {
    luachecks::run("mCameraPan(1.7, -2.2)");
    Handle ship;
    select({a});
    // The produce call takes its ship from the open menu, so the menu must be opened for this ship
    // first.
    gui->SetProduceMenu(1, a->getHandle());
    // The second argument says that the product needs a target. The order therefore waits as a
    // pending state and no record is sent yet.
    luachecks::run("mSendProduceOrder('rock', 1)");
    EXPECT_EQ(orders->GetOrderState(), MOS_PRODUCE_FROM_TARGET);
    std::string name;
    // A string as second argument asks for the name of the product, where an int would ask for a
    // weapon number.
    orders->GetOrderOwner(ship, name);
    EXPECT_EQ(name, "rock");
    EXPECT_TRUE(ship == a->getHandle());
    luachecks::run("mCloseProductionMenu()");
    EXPECT_EQ(gui->GetProduceMenu(ship), 0);
    orders->SetOrderState(0, 0);
    luachecks::run("mSendProduceOrder('rock')");
    EXPECT_TRUE(records().empty()) << "a closed menu sends nothing";
}

} // namespace

namespace {

TEST_F(GameFrameTest, TheProductionMenuListsTheShownButtonsButBack) {
    // What follows the produce_ prefix names the prototype: produce_ship leads to the unit ship,
    // while produce_none leads to a prototype that does not exist.
    for (const char* name : {"back", "produce_ship", "produce_none"})
        Order::createDefiniteOrder(name, ResourceHandle<ITexture>(), 0, nullptr, 0, DefiniteOrder::COMMON,
                                   Order::getOrderId("CreateUnit"), nullptr);
    Ship* s = shipOf(a);
    s->numOrderPanels = 2;
    // The menu is read from the second panel, index 1, so the ship must report at least two
    // panels.
    OrderPanel& panel = s->orderPanels[1];
    for (const char* name : {"back", "produce_ship", "produce_none", "move"}) {
        OrderButton& b = panel.buttons[panel.buttonCount++];
        b.definiteOrder = Order::getDefiniteOrderIndex(name);
    }
    // A disabled button stays in the list with ENABLE 0, while a button that is not shown drops
    // out. With back left out as well, the four buttons give two entries. Lua counts from 1, so
    // entry 1 is buttons[1], produce_ship, and entry 2 is buttons[2], produce_none.
    panel.buttons[2].enabled = false;
    panel.buttons[3].shown = false;
    EXPECT_EQ(luachecks::text("mGetProductionMenuList()"), "(none)") << "the menu is closed";
    gui->SetProduceMenu(1, a->getHandle());
    EXPECT_EQ(luachecks::number("getn(mGetProductionMenuList())"), 2.0);
    EXPECT_EQ(luachecks::text("mGetProductionMenuList()[1].UNIT"), "ship");
    EXPECT_EQ(luachecks::number("mGetProductionMenuList()[1].ENABLE"), 1.0);
    EXPECT_EQ(luachecks::number("mGetProductionMenuList()[1].NEEDTARGET"), 0.0);
    // The doubled backslash is meant: the text holds a backslash and the letter n as two
    // characters, not a line break.
    EXPECT_NE(luachecks::text("mGetProductionMenuList()[1].DESCRIPTION").find("\\nCost: "),
              std::string::npos);
    EXPECT_EQ(luachecks::number("mGetProductionMenuList()[1].IMAGE"), double(s->icons.main.getIndex()))
        << "the prototype's icon";
    EXPECT_EQ(luachecks::number("mGetProductionMenuList()[2].ENABLE"), 0.0);
    EXPECT_EQ(luachecks::text("mGetProductionMenuList()[2].DESCRIPTION"), "(none)") << "no such prototype";
    EXPECT_EQ(luachecks::text("mGetProductionMenuList()[2].IMAGE"), "(none)");
    EXPECT_EQ(luachecks::text("mSeqStatus(12345)"), "(none)") << "no trigger script holds it";
}

} // namespace

namespace {

TEST_F(GameFrameTest, TheTradeCallsReachTradingForTheLocalParty) {
    luachecks::run("mCallTrade(2)");
    tick();
    // The words are the calling party, 0, and the party it wants to trade with, 2.
    EXPECT_EQ(eventWords(MatchEvents::CALL_TRADE, 2), (std::vector<int32_t>{0, 2}));
    luachecks::run("mChangeTradeStatus(TRADING_CONFIRM)");
    tick();
    EXPECT_EQ(eventWords(MatchEvents::CHANGE_TRADE_STATUS, 2), (std::vector<int32_t>{0, 4}));
    luachecks::run("mCallTrade(2, 3)");
    tick();
    // The event of the first mCallTrade must no longer show up at this point, or the check for an
    // empty list would fail.
    EXPECT_TRUE(eventWords(MatchEvents::CALL_TRADE, 2).empty()) << "two arguments: nothing";
}

} // namespace

namespace {

TEST_F(GameFrameTest, TheSmartOrderOnATableOfTargetsAndSelections) {
    Entity* worker = unit(0, {"move"}, 10.0f, 0.0f);
    Entity* lab = unit(0, {"move"}, 20.0f, 0.0f);
    Entity* station = unit(0, {"move"}, 30.0f, 0.0f);
    Entity* carcass = unit(1, {}, 40.0f, 0.0f);
    tick();
    shipOf(worker)->category = 16;
    shipOf(lab)->category = Ship::LABORATORY;
    shipOf(station)->category = Ship::STATION;
    // Setting the flag by hand turns a unit of the enemy party into a carcass, which is to be
    // harvested and not attacked.
    shipOf(carcass)->isDead = true;
    // a body of a neutral party, and a jump gate
    const float at[3] = {0, 0, 300};
    Entity* body = spawn("solid", 2, at);
    // The attitude is what makes the body of party 2 neutral to the local player, and so something
    // to follow.
    GameState::current()->players[0].attitude[2] = Player::NEUTRAL;
    EntityParams gateParams;
    gateParams.type = EntityType::JUMPGATE;
    gateParams.collisionType = Entity::SPHERE;
    gateParams.acceptsMessages = true;
    Entity* gate = world->createEntity(&gateParams, nullptr);
    ASSERT_NE(body, nullptr);
    ASSERT_NE(gate, nullptr);
    tick();
    // The cursor is one answer for the whole selection, while the orders may differ from ship to
    // ship. At the carcass the worker harvests and the laboratory follows, under one harvest
    // cursor. At the own station a single fighter in the selection turns the order into guard for
    // the worker too.
    struct Case {
        const char* name;
        std::vector<Entity*> selection;
        Entity* target;
        int cursor;
        // The template order each selected ship receives, in selection order.
        std::vector<int> orders;
    } cases[] = {
        {"carcass",
         {worker, lab},
         carcass,
         MCHARVEST_STATE,
         {MGameOrderDispatcher::ORDER_HARVEST, MGameOrderDispatcher::ORDER_FOLLOW}},
        {"own station, workers", {worker}, station, MCHARVEST_STATE, {MGameOrderDispatcher::ORDER_HARVEST}},
        {"own station, a fighter among them",
         {worker, a},
         station,
         MCGUARD_STATE,
         {MGameOrderDispatcher::ORDER_GUARD, MGameOrderDispatcher::ORDER_GUARD}},
        {"a neutral body", {a}, body, MCGUARD_STATE, {MGameOrderDispatcher::ORDER_FOLLOW}},
        {"a jump gate",
         {a, worker},
         gate,
         MCGUARD_STATE,
         {MGameOrderDispatcher::ORDER_MOVE_TO_ENTITY, MGameOrderDispatcher::ORDER_MOVE_TO_ENTITY}},
    };
    for (const Case& c : cases) {
        Group selection = groupOf(c.selection);
        Group targets = groupOf({c.target});
        int code = 0;
        EXPECT_EQ(dispatchSmartOrder(&selection, &targets, &code), 1) << c.name;
        EXPECT_EQ(code, c.cursor) << c.name;
        // Whatever was recorded before must go, since the checks below match record i with ship i
        // of the selection.
        fw->orderReplay->clear();
        dispatchSmartOrder(&selection, &targets, nullptr);
        const std::vector<OrderReplay::Data*> recs = records();
        ASSERT_EQ(recs.size(), c.orders.size()) << c.name;
        for (size_t i = 0; i < recs.size(); ++i) {
            EXPECT_TRUE(recs[i]->receiver == c.selection[i]->getHandle()) << c.name << " " << i;
            // Index 1 is the template order, after the leading -1.
            EXPECT_EQ(head(recs[i], 2)[1], c.orders[i]) << c.name << " " << i;
        }
        fw->orderReplay->clear();
    }
}

} // namespace

namespace {

TEST_F(GameFrameTest, ThePlayerTablesNameTheirPartysImage) {
    GameState* gs = GameState::current();
    // The test needs party entries it can fill, so it replaces the definition. The game state
    // holds a bare pointer, so the old object has to be deleted here or it would leak.
    delete gs->worldDef; // the match start made one
    gs->worldDef = new WorldDef();
    // The party indices differ from the player indices 0 and 1, so a lookup by player number would
    // miss the images set below.
    gs->players[0].partyIndex = 3;
    gs->players[1].partyIndex = 4;
    // The sixteen characters fill the field and leave no room for a terminating zero. A reader
    // that relied on one would run on into the bytes behind it.
    std::memcpy(gs->worldDef->parties[3].displayImage, "face_of_us_long!", Party::IMAGE_SIZE); // no end
    std::strcpy(gs->worldDef->parties[4].displayImage, "them");
    gs->players[0].slotKind = 1;
    // Slot kinds 1 and 2 both have to be reported as human.
    gs->players[1].slotKind = 2;
    gs->players[0].attitude[1] = Player::NEUTRAL;
    EXPECT_EQ(luachecks::text("mGetActivePlayerInfo().IMAGE"), "face_of_us_long!") << "read up to its size";
    EXPECT_EQ(luachecks::number("mGetActivePlayerInfo().ISHUMAN"), 1.0);
    gs->players[0].tradePartner = 1;
    EXPECT_EQ(luachecks::text("mGetCurrentTraderInfo().IMAGE"), "them");
    EXPECT_EQ(luachecks::number("mGetCurrentTraderInfo().RELATION"), 1.0);
    EXPECT_EQ(luachecks::number("mGetCurrentTraderInfo().ISHUMAN"), 1.0);
    // offers is indexed by the receiver: player 1 offers 40 to player 0, and player 0 offers 15 to
    // player 1. The argument of mTradeGetBloodGiven names the giver, so 1 yields 40 and 0 yields
    // 15.
    gs->players[1].offers[0].blood = 40;
    gs->players[0].offers[1].blood = 15;
    EXPECT_EQ(luachecks::number("mTradeGetBloodGiven(1)"), 40.0);
    EXPECT_EQ(luachecks::number("mTradeGetBloodGiven(0)"), 15.0);
    gs->players[0].tradePartner = -1;
    delete gs->worldDef;
    // The game state lives on after this test body, so it must not keep a pointer to the deleted
    // definition.
    gs->worldDef = nullptr;
}

} // namespace
