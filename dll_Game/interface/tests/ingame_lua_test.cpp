// The in-game screens' Lua calls into the info collector, run on a headless
// match: counts and kinds of arguments, the tables, the minimap and camera,
// modes, notifications, the debug displays, and the registration.
#include "PanelsFixture.h"

#include "LuaChecks.h"
#include "foundation/CfgVar.h"
#include "foundation/Config.h"
#include "foundation/RTProfiler.h"
#include "lua/LuaScript.h"
#include "gui/MDrawInfo.h"
#include "gui/MFunction.h"
#include "gui/MFunctionManager.h"
#include "net/ClientSession.h"
#include "core/GameState.h"
#include "core/Player.h"
#include "core/PlayerObjective.h"
#include "core/WorldDef.h"
#include "core/DNA.h"
#include "core/Gene.h"
#include "core/Ship.h"
#include "world/Entity.h"
#include "world/Messenger.h"
#include "world/WorldHooks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace MsGUI;

namespace {

// Calls the in-game Lua functions the way a screen's script does. A test sets up parties, ships
// and controls in C++, runs a snippet through luachecks, and then compares the returned table,
// flattened to text, or the state the call changed. The functions are registered before the helper
// script is loaded. Some tests replace things that outlive them, such as the price factors, the
// world hooks, the session or the profiler, and must put them back before they end.
class InGameLuaTest : public PanelsTest {
protected:
    // A helper script that fails to load is a fatal failure here, so the test body is not run and
    // the alerts are printed instead.
    void SetUp() override {
        PanelsTest::SetUp();
        gui->RegisterLuaFunctions(GlobalScript);
        ASSERT_TRUE(luachecks::loadScript(VX_SOURCE_DIR "/dll_Game/interface/tests/ingame_lua.lua"))
            << alerts();
    }
    // The tooltip ids may still name controls made by hoverWith, so they are set to none before
    // the base takes the rest down.
    void TearDown() override {
        mgui->m_ToolTipControlID = mgui->m_ToolTipOwnerID = -1;
        PanelsTest::TearDown();
    }
    // A plain control standing for an icon whose tooltip is shown, tagged.
    MBaseControl* hoverWith(int tooltip, const Handle& tag) {
        // The control is made through Lua as well, which returns its id as a number.
        const int id = int(luachecks::number("mAddControl({TYPE = 3, DIMENSION = {0, 0, 10, 10}})"));
        MBaseControl* c = mgui->GetControl(id);
        c->SetTag(tag);
        // Two ids are needed: the tooltip being shown, and the icon it belongs to. The tag that
        // says what to describe sits on the icon, not on the tooltip.
        mgui->m_ToolTipControlID = info(tooltip)->GetID();
        mgui->m_ToolTipOwnerID = id;
        return c;
    }
    // Writes a table as KEY=value; pairs in alphabetical order of the keys, so one string
    // comparison also catches a key too many. A call that has nothing to tell comes out as an
    // empty string.
    std::string flat(const std::string& expression) { return luachecks::text("flat(" + expression + ")"); }
    // Null while the key has not been added, which the debug test relies on.
    CfgVar* config(const char* name) { return fw->config->get(name); }
};

// The own ship is selected before the calls with odd arguments, so that they run against a filled
// group 0.
TEST_F(InGameLuaTest, EveryCountedFunctionRaisesItsOwnTextAndAnyKindsOfArgumentsAreSafe) {
    luachecks::run("checkErrors(COUNT_ERRORS)");
    Entity* e = plainShip(0);
    tick();
    Group own = groupOf({e});
    gui->SetPlayerSelection(own, 0);
    luachecks::run("callWithAnyKinds()");
    // number() gives -12345 when the expression yields no number, so a real id cannot be mistaken
    // for it.
    EXPECT_EQ(luachecks::number("mGetInfoControlID(3)"), -12345.0) << "no control registered there: nothing";
    EXPECT_EQ(luachecks::number("mGetInfoControlID(GENE_TOOLTIP)"), double(info(GENE_TOOLTIP)->GetID()));
}

TEST_F(InGameLuaTest, TheRegistrationSetsEveryConstantAndCallbackAgainEachTime) {
    // The second round shows that registering again restores what was cleared, and is not skipped
    // because it was done before.
    for (int run = 0; run < 2; ++run) {
        luachecks::run("clearConstants()");
        gui->RegisterLuaFunctions(GlobalScript);
        luachecks::run("checkConstants()");
    }
    // The constant is a float widened to Lua's double: 0.1f printed with 17 digits is not 0.1.
    EXPECT_EQ(luachecks::text("format('%.17g', ROTATE_CAMERA_TIME)"), "0.10000000149011612");
    for (const char* name :
         {"MiniMapRenderFunction", "RenderBattleView", "RenderDiplomacyRoomView", "RenderCurrentEntityView",
          "RenderShipIcon", "RenderShipInspectView", "RenderBuildUnitButton", "RenderWeaponGene",
          "RenderTexts", "RenderGene", "RenderShipInvadeBar", "RenderModifier", "RenderProjectile"}) {
        MFunction* f = MFunctionManager::Instance()->GetFunction(MString(name));
        ASSERT_TRUE(f) << name;
        EXPECT_TRUE(f->GetFuntionPtr()) << name << " is a native callback";
    }
    const int id = int(luachecks::number("mAddControl({TYPE = 1, DIMENSION = {0, 0, 5, 5}})"));
    luachecks::run("mSetInfoControls(GENE_TOOLTIP, " + std::to_string(id) + ")");
    // Asked for by plain number, this also pins the value the script's GENE_TOOLTIP has to have.
    ASSERT_TRUE(info(75));
    EXPECT_EQ(info(75)->GetID(), id);
}

// The row of the factor table is the seller's kind and the column an attitude. With a base value
// of 100, the partner's ship costs 100 * 1.5 = 150 and our own 100 * 0.5 = 50. Party 2 does not
// trade with us, so its ships keep the plain 100.
TEST_F(InGameLuaTest, TheShipTooltipPricesByTheTradePartnersFactor) {
    // The factors are static and shared with the other tests, so they are kept here and written
    // back at the end.
    const float kept[2][3] = {
        {Player::priceFactor[0][0], Player::priceFactor[0][1], Player::priceFactor[0][2]},
        {Player::priceFactor[1][0], Player::priceFactor[1][1], Player::priceFactor[1][2]}};
    Player::priceFactor[0][1] = 1.5f; // a computer party selling to a neutral human
    Player::priceFactor[1][2] = 0.5f; // a human selling to a friendly computer party
    party(1, Player::COMPUTER);
    party(2, Player::COMPUTER);
    state->players[0].tradePartner = 1;
    state->players[1].attitude[0] = Player::NEUTRAL;
    state->players[0].attitude[1] = Player::FRIENDLY;
    // The extra column holds the blood entries: a fighter shows capacity and content, a station
    // only its content, and a mothership or a ship without capacity neither.
    struct Case {
        int party;
        int category;
        float capacity;
        const char* extra;
        int price;
    } cases[] = {
        {1, Ship::FIGHTER, 50.0f, "BLOODCAPACITY=50;CURRENTBLOOD=20;", 150},
        {0, Ship::STATION, 50.0f, "CURRENTBLOOD=20;", 50},
        {2, Ship::MOTHERSHIP, 50.0f, "", 100},
        {2, Ship::FIGHTER, 0.0f, "", 100},
    };
    for (const Case& c : cases) {
        Entity* e = plainShip(c.party, c.category);
        Ship* s = shipOf(e);
        s->baseValue = 100;
        s->maintenance = 7;
        s->bloodCapacity = c.capacity;
        s->blood = 20.0f;
        // Fractions are cut off, not rounded: 3.9 is shown as 3, and the speed of 1.5 as 1.
        s->setAbility(Attribute::ARMOR, 3.9f);
        s->setAbility(Attribute::STEALTH, 2.0f);
        s->setAbility(Attribute::SPEED, 1.5f);
        std::snprintf(s->displayName, sizeof s->displayName, "%s", "Wasp");
        tick();
        hoverWith(FLEET_PANEL_TOOLTIP, e->getHandle());
        // Read from the ship after the tick, so that the expected text follows whatever hit points
        // it has by then.
        const std::string hp = std::to_string(s->getDisplayHP()),
                          maxHp = std::to_string(s->getDisplayMaxHP());
        EXPECT_EQ(flat("mUpdateToolTipText()"),
                  "ARMOR=3;" + std::string(c.extra) + "HP=" + hp + ";MAINTENANCE=7;MAXHP=" + maxHp +
                      ";NAME=Wasp;PRICE=" + std::to_string(c.price) + ";SPEED=1;STEALTH=2;")
            << "party " << c.party << " category " << c.category;
    }
    hoverWith(FLEET_PANEL_TOOLTIP, Handle(-1, 999999));
    EXPECT_EQ(flat("mUpdateToolTipText()"), "") << "a unit that is gone";
    // With no owner there is no tag to read, and the table is empty again.
    mgui->m_ToolTipOwnerID = -1;
    EXPECT_EQ(flat("mUpdateToolTipText()"), "");
    state->players[0].tradePartner = -1;
    for (int i = 0; i < 2; ++i)
        for (int k = 0; k < 3; ++k)
            Player::priceFactor[i][k] = kept[i][k];
}

// The icon's tag carries the gene's id first and the party second. A party of -1 means the local
// one, 0 names it outright, and 1 finds nothing because the gene is not in that party's pool.
TEST_F(InGameLuaTest, TheGeneTooltipDescribesPricesAndListsAWeaponsProperties) {
    Gene* weapon = new Gene(ATTRIBUTE_WEAPON, 0, 2);
    Gene* ability = new Gene(ATTRIBUTE_ABILITY, 2, 1);
    state->players[0].genePool->addGene(weapon);
    state->players[0].genePool->addGene(ability);
    const char* line = "Quick";
    Attribute::abilityInfos[2].tooltip.setLines(&line, 1);
    // Sets the range in the weapon's definition, which is where the MAXRANGE=300 below comes from.
    setField(Attribute::weaponInfos[0]->definition, Weapon::MAX_RANGE, 300.0f);
    hoverWith(GENE_TOOLTIP, Handle(weapon->id, -1));
    const std::string price = std::to_string(weapon->calcValueInBlood());
    EXPECT_EQ(flat("mGetGeneInfo()"),
              "APPE=" + std::to_string(int(Attribute::getWeapon(0)->yes(Weapon::APPLICABLE_TO_ENEMY))) +
                  ";APPF=" + std::to_string(int(Attribute::getWeapon(0)->yes(Weapon::APPLICABLE_TO_FRIEND))) +
                  ";APPS=" + std::to_string(int(Attribute::getWeapon(0)->yes(Weapon::APPLICABLE_TO_SELF))) +
                  ";COOLDOWN=10;DESCRIPTION=Laser\\n;HEATING=30;MAXRANGE=300;PRICE=" + price + ";");
    // The flattened text cannot tell a number from a string, so the type is asked for separately.
    EXPECT_EQ(luachecks::text("type(mGetGeneInfo().PRICE)"), "string");
    hoverWith(GENE_TOOLTIP, Handle(ability->id, 0));
    EXPECT_EQ(flat("mGetGeneInfo()"),
              "DESCRIPTION=Quick\\n\\n;PRICE=" + std::to_string(ability->calcValueInBlood()) + ";")
        << "an ability's text ends with one more line break; the party named in the tag";
    hoverWith(GENE_TOOLTIP, Handle(ability->id, 1));
    EXPECT_EQ(flat("mGetGeneInfo()"), "") << "not a gene of party 1";
}

TEST_F(InGameLuaTest, PlayerListsCarryTheAssistanceAndNamesAreFoundById) {
    // The world definition is replaced by one with two diplomats. At the end it is deleted and the
    // pointer cleared, so that nothing reaches for the freed one.
    delete state->worldDef;
    state->worldDef = new WorldDef();
    for (int p : {1, 2}) {
        party(p, p == 1 ? Player::HUMAN : Player::COMPUTER);
        state->worldDef->parties[p].isDiplomat = true;
        state->players[p].attitude[0] = p == 1 ? Player::FRIENDLY : Player::NEUTRAL;
        state->players[p].slotKind = p == 1 ? Player::SLOT_HUMAN : Player::SLOT_COMPUTER;
        std::snprintf(state->players[p].name, sizeof state->players[p].name, "P%d", p);
    }
    pass();
    gui->GetAssistance()[2].dismissed = 1;
    // A row begins with the party's id and name, then the attitude towards us, 2 for friendly and
    // 1 for neutral. The last two fields are 1 for party 2 alone, the computer party whose
    // assistance is marked dismissed.
    EXPECT_EQ(luachecks::text("rows(mGetPlayersNamesAndIDs1())"), "1:P1:2:1:0:0;2:P2:1:0:1:1;");
    EXPECT_EQ(luachecks::text("rows(mGetPlayersNamesAndIDs(0))"), "1:P1:2:1:0:0;2:P2:1:0:1:1;");
    // Party 1 has no trade with us, so the list asked for with 1 drops it while the others still
    // hold both.
    state->players[2].tradePartner = 0;
    EXPECT_EQ(luachecks::text("rows(mGetPlayersNamesAndIDs(1))"), "2:P2:1:0:1:1;")
        << "the parties trading with us";
    EXPECT_EQ(luachecks::text("mGetPlayerNameById(2).NAME"), "P2");
    // Party 7 was never set up here; its name comes back empty instead of raising an error.
    EXPECT_EQ(luachecks::text("mGetPlayerNameById(7).NAME"), "");
    delete state->worldDef;
    state->worldDef = nullptr;
}

TEST_F(InGameLuaTest, ObjectivesInOrderAndNilWithoutALocalParty) {
    const char* titles[] = {"Hold", "Take"};
    for (int k = 0; k < 2; ++k) {
        auto* o = new PlayerObjective(-1);
        o->state = k == 0 ? PlayerObjective::COMPLETED : PlayerObjective::OPEN;
        o->title->setLines(&titles[k], 1);
        state->players[0].objectives.push_back(o);
    }
    // Lua counts from 1, so entry 1 is the completed "Hold" with state 1 and entry 2 the open
    // "Take" with state 0. Nothing follows the slash because no description was set.
    EXPECT_EQ(
        luachecks::text("getn(mGetPlayerObjectives()) .. mGetPlayerObjectives()[1].TEXT .. "
                        "mGetPlayerObjectives()[1].STATE .. mGetPlayerObjectives()[2].TEXT .. "
                        "mGetPlayerObjectives()[2].STATE .. '/' .. mGetPlayerObjectives()[2].DESCRIPTION"),
        "2Hold\\n1Take\\n0/");
    gui->SetActivePlayerID(-1);
    // The inner parentheses force exactly one value. Without them a function that returns nothing
    // would make type() raise an error instead of giving "nil".
    EXPECT_EQ(luachecks::text("type((mGetPlayerObjectives()))"), "nil");
}

// Of the slots 2, 4, 0, 5, 3, three drop out for different reasons: 4 is inactive, 5 fills an open
// slot with a computer, and 3 is still open. That leaves 2 and then 0, in slot order and not by
// id.
TEST_F(InGameLuaTest, StatisticsListTheWorldsPartiesInOrderSkippingThoseOutOfTheMatch) {
    delete state->worldDef;
    state->worldDef = new WorldDef();
    WorldDef& def = *state->worldDef;
    const int order[] = {2, 4, 0, 5, 3};
    def.numSlots = 5;
    for (int s = 0; s < 5; ++s)
        def.slotParties[s] = order[s];
    party(2, Player::COMPUTER);
    party(4, Player::HUMAN);
    state->players[4].active = false; // takes no part
    party(5, Player::COMPUTER);
    state->players[5].slotKind = Player::SLOT_OPEN_TURNED_COMPUTER;
    party(3, Player::OPEN);
    for (int p : {0, 2}) {
        Player& pl = state->players[p];
        std::snprintf(pl.name, sizeof pl.name, "N%d", p);
        pl.stats.assign(Player::MSTAT_COUNT, 0);
        // Each value tells its party and its index: statistic 26 is 226 for party 2 and 26 for
        // party 0. A column filled from the wrong place therefore shows up in the text.
        for (int k = 0; k < Player::MSTAT_COUNT; ++k)
            pl.stats[size_t(k)] = 100 * p + k;
    }
    // The level 4 blueprint is what makes the top level of party 2 come out as 4.
    state->players[2].blueprints->addGene(new Gene(ATTRIBUTE_WEAPON, 1, 4));
    const std::string got = luachecks::text("statisticsText(mGetGameStatistic())");
    // Builds the line expected for one party. The offsets jump about because they follow the
    // columns of the table, not the order of the statistics; scores and blood totals are asked of
    // the player.
    auto line = [](int p, int topLevel) {
        const Player& pl = GameState::current()->players[p];
        const int b = 100 * p;
        char text[512];
        std::snprintf(text, sizeof text,
                      "N%d|%d,%d,%d,%d,%d,%d|%d,%d,0,%d,%d,%d|%d,%d,%d/%d,%d/%d,%d/%d,%d/%d|%d,%d,%d,%d|\n",
                      p, b, b + 3, b + 2, b + 1, b + 4, b + 8, topLevel, b + 10, b + 12, b + 5, b + 11,
                      pl.GetBloodHarvested(), pl.GetBloodSpent(), b + 26, b + 25, b + 24, b + 23, b + 18,
                      b + 17, b + 20, b + 19, pl.GetUnitScore(), pl.GetGeneticScore(), pl.GetResourceScore(),
                      pl.GetTotalScore());
        return std::string(text);
    };
    // The top level of party 0 is looked up, since this test puts nothing into its blueprints.
    EXPECT_EQ(got, line(2, 4) + line(0, state->players[0].blueprints->findMaxLevel()));
    delete state->worldDef;
    state->worldDef = nullptr;
}

TEST_F(InGameLuaTest, TheMinimapMovesTheCameraAndSendsGroupZeroAndTheCoordinateTableFills) {
    // An area of 1000 by 1000 around the origin, against which places on the minimap are measured.
    gui->SetGamePlayArea(MCore::MSmartPtr<MCore::MCollision::MBox>(
        new MCore::MCollision::MBox(MMath::MVector3(-500, -100, -500), MMath::MVector3(500, 100, 500))));
    Entity* a = unit(0, {"move"});
    Entity* b = unit(0, {"move"}, 50.0f);
    tick();
    fw->orderReplay->clear();
    // 64 of 128 and 51 of 102 is the middle of the map. Group 0 is still empty here, so the call
    // has nobody to send.
    luachecks::run("mMoveUnitToMiniMapLocation(64, 51, 128, 102)");
    EXPECT_TRUE(records().empty()) << "an empty group 0 is sent nothing";
    Group own = groupOf({a, b});
    gui->SetPlayerSelection(own, 0);
    luachecks::run("mMoveUnitToMiniMapLocation(64, 51, 128, 102)");
    EXPECT_EQ(records().size(), 2u) << "one move a ship";
    EXPECT_EQ(orders->GetStackOrder(), 0);
    // Bit 30 of the key state counts as a shift key. It is cleared again below, or later orders
    // would go on stacking.
    mgui->SetShiftCtrlState(1u << 30);
    luachecks::run("mMoveUnitToMiniMapLocation(64, 51, 128, 102)");
    EXPECT_EQ(orders->GetStackOrder(), 1) << "a shift key stacks the orders";
    mgui->SetShiftCtrlState(0);

    const float before = gui->GetMiniMapInfo().targetZoom;
    luachecks::run("mZoomMiniMap(1)");
    EXPECT_GT(gui->GetMiniMapInfo().targetZoom, before);
    luachecks::run("mZoomMiniMap(0)");
    // Compared with the zoom before both calls: one step out after one step in ends lower than it
    // began, so a step out takes away more than a step in gives.
    EXPECT_LT(gui->GetMiniMapInfo().targetZoom, before) << "0 zooms out";
    const bool follow = gui->GetMiniMapInfo().followCamera;
    luachecks::run("mCenterCameraToMiniMap()");
    EXPECT_NE(gui->GetMiniMapInfo().followCamera, follow);
    luachecks::run("mChangeMiniMapViewFilter()");
    EXPECT_EQ(gui->GetMiniMapInfo().viewFilter, 1);

    // The first two numbers of a row are the point looked up, the last two the point found. The
    // text in third place ends the walk, so the row of nines is not entered.
    luachecks::run("mCreateCoordinateTable({{1, 2, 3, 4}, {5, 6, 7, 8}, 'stop', {9, 9, 9, 9}})");
    // A number in place of the table is ignored and must not empty what the call before filled in,
    // as the lookups below show.
    luachecks::run("mCreateCoordinateTable(5)");
    EXPECT_EQ(gui->GetCoordinate(MPoint(1, 2)), MPoint(3, 4));
    EXPECT_EQ(gui->GetCoordinate(MPoint(5, 6)), MPoint(7, 8));
    EXPECT_FALSE(gui->GetCoordinate(MPoint(9, 9)) == MPoint(9, 9))
        << "the walk stops at the first entry that is no table";
}

TEST_F(InGameLuaTest, TheBattleGroupResetsTheOrderStateAndModesToggle) {
    Entity* a = unit(0, {"move"});
    unit(0, {"move"}, 50.0f);
    tick();
    // Serves as the active selection, next to group 0, to show that choosing a battle group
    // empties it.
    Group foreign = groupOf({a});
    gui->NewSelection(&foreign);
    orders->SetOrderState(MOS_MOVE, 0);
    luachecks::run("mSelectBattleGroup(MALL_SHIPS)");
    EXPECT_EQ(gui->GetPlayerSelection(0)->getSize(), 2);
    EXPECT_EQ(orders->GetOrderState(), 0);
    EXPECT_TRUE(gui->GetActiveSelection()->isEmpty());
    gui->NewSelection(&foreign);
    orders->SetOrderState(MOS_MOVE, 0);
    // Party 5 takes no part in the match, so there are no ships to choose from. Group 0 keeps its
    // two ships, yet the order state and the active selection are still reset.
    gui->SetActivePlayerID(5);
    luachecks::run("mSelectBattleGroup(MALL_COMBAT)");
    EXPECT_EQ(gui->GetPlayerSelection(0)->getSize(), 2) << "no match: group 0 stays";
    EXPECT_EQ(orders->GetOrderState(), 0);
    EXPECT_TRUE(gui->GetActiveSelection()->isEmpty());

    luachecks::run("mSetFireMode(3)");
    EXPECT_EQ(gui->GetFireMode(), 3);
    // Starts from an ordinary mode, so that the toggle has to switch to the special one.
    luachecks::run("mSetFireMode(1) mToggleSpecialFireMode()");
    EXPECT_EQ(gui->GetFireMode(), MFIRE_SPECIAL);
    luachecks::run("mToggleGeneMode()");
    EXPECT_EQ(gui->GetGeneMode(), MGENE_MODE_2);
    luachecks::run("mToggleFactionFlagMode() mToggleFactionFlagMode()");
    EXPECT_EQ(gui->GetFactionFlag(), 2);
}

// The hook below is a lambda without captures, so it cannot reach a local of the test and writes
// here instead. The list lives on between calls and has to be cleared before use.
std::vector<int>& networkEvents() {
    static std::vector<int> sent;
    return sent;
}

// Without a listener nothing is kept, even if one registers later, so the listener comes before
// the table of calls.
TEST_F(InGameLuaTest, NotificationsGoToEveryMachineAndOnlyWhileSomebodyListens) {
    luachecks::run("mNotifyOnFrameActivated(NOTIFY_BATTLE_VIEW_ACTIVATED)");
    tick();
    EXPECT_TRUE(eventWords(13, 2).empty()) << "nobody listens";
    fw->messenger->registerListener(13);
    // The second word tells what was opened, and it does not follow the order of the constants: 64
    // gives 2 and 65 gives 1. Empty words mean that no event was sent, as for 67 and nil.
    struct Case {
        const char* call;
        std::vector<int32_t> words;
    } cases[] = {
        {"mNotifyOnFrameActivated(63)", {0, 0}},     {"mNotifyOnFrameActivated(64)", {0, 2}},
        {"mNotifyOnFrameActivated(65)", {0, 1}},     {"mNotifyOnFrameActivated(66)", {0, 3}},
        {"mNotifyOnFrameActivated(67)", {}},         {"mNotifyOnFrameActivated(nil)", {}},
        {"mNotifyOnShowDiplomatList(nil)", {0, 8}},  {"mNotifyOnShowDiplomatList(1)", {0, 7}},
        {"mNotifyOnOpenProductionPannel()", {0, 6}},
    };
    for (const Case& c : cases) {
        luachecks::run(c.call);
        tick();
        EXPECT_EQ(eventWords(13, 2), c.words) << c.call;
    }
    // Kept as a copy, because the hook is replaced in place and is restored from it below.
    const WorldHooks kept = worldHooks();
    worldHooks().sendEvent = [](int id, const void*, unsigned, int) {
        networkEvents().push_back(id);
        return true;
    };
    networkEvents().clear();
    ClientSession session(0, 0, 0, false, nullptr, nullptr, nullptr);
    // While a session is set, the notification goes out through the sendEvent hook. The session is
    // a local object, so the pointer is cleared right after the call.
    fw->session = &session;
    luachecks::run("mNotifyOnOpenProductionPannel()");
    fw->session = nullptr;
    worldHooks() = kept;
    // One call sends one event, not one for the session and another besides.
    EXPECT_EQ(networkEvents(), std::vector<int>{13});
    fw->messenger->unregisterListener(13);
}

TEST_F(InGameLuaTest, DebugFlagsOneByOneAndAllWithTheirConfigurationKeys) {
    using C = MGuiInfoCollector;
    // Without the keys the flags still switch, and nothing is written.
    ASSERT_EQ(config("drawDebugInfo"), nullptr);
    // The name is written in small letters here and as SsAIs in the table below; both reach the
    // same flag.
    luachecks::run("mEnableDebugDraw('ssais', 1) mEnableDebugDraw('Spheres', 1) mToggleDebugDraw('Spheres')");
    EXPECT_TRUE(gui->GetDebugDraw(C::DBG_SSAIS));
    EXPECT_EQ(config("drawDebugInfo"), nullptr);
    EXPECT_EQ(config("dbgDrawSpheres"), nullptr);

    // Both keys are added as false, so that a later true must have been written by a flag call.
    fw->config->add(CfgVar("drawDebugInfo", false), true);
    fw->config->add(CfgVar("dbgDrawSpheres", false), true);
    // Spheres is not in this table, since it is followed through its configuration key and is
    // checked on its own.
    const struct {
        const char* id;
        int flag;
    } ids[] = {{"SsAIs", C::DBG_SSAIS},
               {"FPS", C::DBG_FPS},
               {"Parties", C::DBG_PARTIES},
               {"Entities", C::DBG_ENTITIES},
               {"Profile", C::DBG_PROFILE},
               {"Recycle", C::DBG_RECYCLE},
               {"GeneDamage", C::DBG_GENE_DAMAGE},
               {"SsAI", C::DBG_SSAI},
               {"StAI", C::DBG_STAI},
               {"Particle", C::DBG_PARTICLE}};
    // Every flag is switched off, on and off again by the toggle, then left on, so that ALL starts
    // with all of these set.
    for (const auto& d : ids) {
        luachecks::run(std::string("mEnableDebugDraw('") + d.id + "', nil)");
        EXPECT_FALSE(gui->GetDebugDraw(d.flag)) << d.id;
        luachecks::run(std::string("mEnableDebugDraw('") + d.id + "', 1)");
        EXPECT_TRUE(gui->GetDebugDraw(d.flag)) << d.id;
        luachecks::run(std::string("mToggleDebugDraw('") + d.id + "')");
        EXPECT_FALSE(gui->GetDebugDraw(d.flag)) << d.id;
        luachecks::run(std::string("mEnableDebugDraw('") + d.id + "', 1)");
    }
    EXPECT_TRUE(config("drawDebugInfo")->getBool());
    EXPECT_FALSE(config("dbgDrawSpheres")->getBool()) << "only Spheres writes it";
    // The earlier calls for the spheres came before the key existed and left nothing behind, so
    // this toggle turns false into true.
    luachecks::run("mToggleDebugDraw('Spheres')");
    EXPECT_TRUE(config("dbgDrawSpheres")->getBool());
    // Arguments of the wrong kind and a name that does not exist; the flags stay as they are.
    luachecks::run("mEnableDebugDraw(5, nil) mEnableDebugDraw('nothing', nil) mToggleDebugDraw({})");

    luachecks::run("mEnableDebugDraw('ALL', nil)");
    for (int f = 0; f < C::NUM_DEBUG_DRAW; ++f)
        EXPECT_EQ(gui->GetDebugDraw(f), f == C::DBG_GENE_DAMAGE) << "all off but the weapon statistics " << f;
    EXPECT_FALSE(config("drawDebugInfo")->getBool());
    EXPECT_FALSE(config("dbgDrawSpheres")->getBool());
    // All but the weapon statistics are off before FPS is switched on. The toggle then inverts
    // each flag by itself: FPS goes off and the others come on.
    luachecks::run("mEnableDebugDraw('FPS', 1) mToggleDebugDraw('ALL')");
    EXPECT_FALSE(gui->GetDebugDraw(C::DBG_FPS)) << "mixed flags stay mixed";
    EXPECT_TRUE(gui->GetDebugDraw(C::DBG_ENTITIES));
    EXPECT_TRUE(gui->GetDebugDraw(C::DBG_GENE_DAMAGE)) << "not inverted by ALL";
    EXPECT_TRUE(config("drawDebugInfo")->getBool());
    EXPECT_FALSE(config("dbgDrawSpheres")->getBool()) << "ALL leaves the spheres alone when toggling";
}

TEST_F(InGameLuaTest, TheGridAndThePanelIndexAndTheProfilersPage) {
    // Any number but zero need not be 1: 2 is stored as a flag of 1, and a text switches the grid
    // off.
    luachecks::run("mShowHideGrid(2)");
    EXPECT_EQ(gui->GetGridFlag(), 1);
    luachecks::run("mShowHideGrid('x')");
    EXPECT_EQ(gui->GetGridFlag(), 0);
    luachecks::run("mDebugDrawPannelIndex(5)");
    EXPECT_EQ(gui->GetDebugPanelIndex(), 0) << "only while the ship-AI display is on";
    // Once the display is on, the index is held between 0 and 7: 12 becomes 7 and -3 becomes 0.
    luachecks::run("mEnableDebugDraw('SsAIs', 1) mDebugDrawPannelIndex(12)");
    EXPECT_EQ(gui->GetDebugPanelIndex(), 7);
    luachecks::run("mDebugDrawPannelIndex(-3)");
    EXPECT_EQ(gui->GetDebugPanelIndex(), 0);
    luachecks::run("mDebugDrawPannelIndex('4')");
    EXPECT_EQ(gui->GetDebugPanelIndex(), 0) << "a text is no number here";
    RTProfiler* kept = fw->profiler;
    // A local profiler stands in for the framework's and must be swapped out again before it goes
    // out of scope.
    RTProfiler profiler;
    fw->profiler = &profiler;
    luachecks::run("mEnableDebugDraw('Profile', 1) mDebugDrawPannelIndex(3)");
    // Pages count from 1 and the profiler from 0, so page 3 selects 2.
    EXPECT_EQ(profiler.getDisplayStats(), 2);
    luachecks::run("mDebugDrawPannelIndex(6)");
    EXPECT_EQ(profiler.getDisplayStats(), 2) << "pages 1 to 5 only";
    fw->profiler = kept;
}

// Party 1 is open and party 200 inactive, so only 0 and 3 can be landed on. The walk wraps round
// in both directions, which is why next and previous agree here.
TEST_F(InGameLuaTest, ThePlayerSwitchWalksThePlayingPartiesOutsideANetworkGame) {
    party(3, Player::COMPUTER);
    party(200, Player::HUMAN);
    state->players[200].active = false;
    state->players[1].state = Player::OPEN;
    struct Step {
        const char* call;
        int from;
        int to;
    } steps[] = {{"mNextPlayer()", 0, 3},
                 {"mNextPlayer()", 3, 0},
                 {"mPreviousPlayer()", 0, 3},
                 {"mPreviousPlayer()", 3, 0}};
    for (const Step& s : steps) {
        // Each step sets its own starting party and does not depend on the result of the one
        // before.
        gui->SetActivePlayerID(s.from);
        luachecks::run(s.call);
        EXPECT_EQ(state->activePlayer, s.to) << s.call << " from " << s.from;
    }
    flow->isMultiplayer = true;
    gui->SetActivePlayerID(0);
    state->activePlayer = 0;
    luachecks::run("mNextPlayer() mPreviousPlayer()");
    EXPECT_EQ(state->activePlayer, 0) << "a network player never takes another party";
    flow->isMultiplayer = false;
    // With every party closed, the search has to end and leave the active party alone instead of
    // going round for ever.
    for (Player& p : state->players)
        p.state = Player::CLOSED;
    luachecks::run("mNextPlayer()");
    EXPECT_EQ(state->activePlayer, 0) << "no party qualifies";
}

// All three parties start with 9 in every statistic. The reset clears 0 and 2, which are playing,
// and leaves the open party 4 untouched.
TEST_F(InGameLuaTest, StatisticsResetOnThePlayingParties) {
    party(2, Player::COMPUTER);
    state->players[4].state = Player::OPEN;
    for (int p : {0, 2, 4})
        state->players[p].stats.assign(Player::MSTAT_COUNT, 9);
    luachecks::run("mResetStatistic() mCaptureScreen()");
    EXPECT_EQ(state->players[0].stats[0], 0);
    EXPECT_EQ(state->players[2].stats[5], 0);
    EXPECT_EQ(state->players[4].stats[0], 9);
}

// Three weapons and the speed ability make four icons. The layout starts at x 4 and y 10: the
// second icon goes to 4 + 43 = 47, still within 56. The third would start at 90, so it opens a row
// at 10 + 44 + 4 = 58, and the last follows at 4 + 25 = 29.
TEST_F(InGameLuaTest, TheUnitTooltipLaysItsIconsOutInRowsAndTheWeaponPanelTakesTheText) {
    Entity* e = plainShip(0);
    arm(e, 0, 2);
    arm(e, 1, 1);
    arm(e, 2, 1);
    shipOf(e)->abilityRecords[Attribute::SPEED].level = 1.0f;
    tick();
    pass();
    hoverWith(FLEET_PANEL_TOOLTIP, e->getHandle());
    luachecks::run("mDrawGenesOnToolTip(10, 100, 4)");
    MBaseControl* tip = info(FLEET_PANEL_TOOLTIP);
    std::vector<std::string> places;
    for (const MDrawInfo* d : tip->GetDrawStamps())
        places.push_back(std::to_string(d->m_Position.x) + "," + std::to_string(d->m_Position.y));
    // Icons 43 (fired by the player) and 25 wide, the tallest 44: a new row
    // when the next would pass 100 - 44.
    EXPECT_EQ(places, (std::vector<std::string>{"4,10", "47,10", "4,58", "29,58"}));
    // The tooltip is fitted to its last row: 58 + 44 + 4 + 5 = 111.
    EXPECT_EQ(tip->GetHeight(), 58 + 44 + 4 + 5);
    luachecks::run("mClearGenesFromToolTip()");
    EXPECT_TRUE(tip->GetDrawStamps().empty());

    const MPlayerInfo* p = gui->GetPlayerInfo(0);
    ASSERT_TRUE(p);
    // The weapon's own button, found through the player info the pass has built; its id is what
    // the panel call starts from.
    MBaseControl* icon = button(p->ships.at(e->getHandle()).weapons.at(0));
    ASSERT_TRUE(icon);
    const int frame = int(luachecks::number("mAddControl({TYPE = 1, DIMENSION = {0, 0, 200, 100}})"));
    const int label = int(luachecks::number("mAddControl({TYPE = 2, DIMENSION = {0, 0, 180, 10}})"));
    const int image =
        int(luachecks::number("mAddControl({TYPE = 3, DIMENSION = {0, 0, 30, 30}, "
                              "GRPELEMENT = {MATNAMES = {'panel.tga'}, COLORS = {{1, 1, 1, 1}}}})"));
    luachecks::run("mSetWeaponInfo(" + std::to_string(icon->GetID()) + ", " + std::to_string(frame) + ", " +
                   std::to_string(label) + ", " + std::to_string(image) + ")");
    EXPECT_EQ(std::string(mgui->GetControl(label)->GetText().GetString()), "Laser\\n");
    EXPECT_EQ(mgui->GetControl(image)->GetTexture(0), weaponIcons[0]);
    // The label's height is read after the call, and the frame is expected to be 20 higher than
    // that.
    const int h = mgui->GetControl(label)->GetHeight();
    EXPECT_EQ(mgui->GetControl(frame)->GetHeight(), h + 20);
    // The image sits 6 from the right and lower edges of the frame: 200 - 30 - 6 = 164 across, and
    // h + 20 - 30 - 6 = h - 16 down.
    EXPECT_EQ(mgui->GetControl(image)->GetPositionX(), 200 - 30 - 6);
    EXPECT_EQ(mgui->GetControl(image)->GetPositionY(), h + 20 - 30 - 6);
    // No control has the id 99999; the call has to return without touching a frame.
    luachecks::run("mSetWeaponInfo(" + std::to_string(icon->GetID()) + ", 99999, 1, 1)");
}

} // namespace
