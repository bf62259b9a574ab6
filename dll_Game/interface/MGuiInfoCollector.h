#pragma once

#include "foundation/Handle.h"
#include "foundation/MSmartPtr.h"
#include "foundation/collision/MBox.h"
#include "gui/MPoint.h"
#include "world/Group.h"

#include <map>
#include <string>
#include <vector>
#include <utility>

class PolarCamera;

namespace MsGUI {

class MBaseControl;

enum MGENE_POOL_FILTER { MNO_GENES = 1, MSPECIAL_GENES = 2, MALL_GENES = 3 };
enum MBATTLE_SELECTION { MALL_SHIPS = 0, MALL_COMBAT = 1, MALL_COMBAT_NO_MOTHERSHIP = 2 };
enum MFIRE_MODE { MFIRE_NORMAL = 1, MFIRE_SPECIAL = 2 };
enum MGENE_DISPLAY_MODE { MGENE_MODE_1 = 1, MGENE_MODE_2 = 2 };
enum MFACTION_FLAG { MFACTION_0 = 0, MFACTION_1 = 1, MFACTION_2 = 2 };

// Indexes of the in-game panels' controls; the order buttons are 17 to 42.
enum MINFOCONTROLS {
    MAIN_GAME_SCREEN = 1,
    ACTIVE_PLAYER_SHIP_FRAME = 4,
    ACTIVE_PLAYER_MINI_MAP_BACK = 10,
    MASS_SELECTION = 12,
    ATTACK_ORDER_BUTTON = 17,
    MOVE_ORDER_BUTTON = 18,
    CONSUME_ORDER_BUTTON = 19,
    STORE_ORDER_BUTTON = 20,
    PRODUCE_ORDER_BUTTON = 21,
    HEAL_ORDER_BUTTON = 22,
    TEHNO_HEAL_ORDER_BUTTON = 23,
    HARVEST_ORDER_BUTTON = 24,
    STOP_ORDER_BUTTON = 25,
    HOLD_FIRE_ORDER_BUTTON = 26,
    HOLD_POSITION_ORDER_BUTTON = 27,
    ABORT_CREATION_ORDER_BUTTON = 28,
    GUARD_ORDER_BUTTON = 29,
    UPGRADE_PRODUCE_MOTHERSHIP_ORDER_BUTTON = 30,
    ABORT_UPGRADE_PRODUCE_MOTHER_SHIP_ORDER_BUTTON = 31,
    UPGRADE_PRODUCE_LAB_ORDER_BUTTON = 32,
    ABORT_UPGRADE_PRODUCE_LAB_ORDER_BUTTON = 33,
    UPGRADE_STORE_BLOOD_ORDER_BUTTON = 34,
    ABORT_STORE_BLOOD_ORDER_BUTTON = 35,
    LAB_SPECIAL_ITEM_GENES = 46,
    TRADE_SHIP_LEFT = 56,
    TRADE_GENE_LEFT = 57,
    TRADE_ITEMS_LEFT = 58,
    TRADE_SHIP_RIGHT = 59,
    TRADE_GENE_RIGHT = 60,
    TRADE_ITEMS_RIGHT = 61,
    NUM_INFO_CONTROLS = 79
};

// The in-game screens' data between frames: the local party, the
// selections and selection groups, the order panel's modes, the controls the
// Lua screens registered, the play area. It reads the world and the match
// state and never changes them: orders leave through the order dispatcher.
class MGuiInfoCollector {
public:
    // The one collector, created on first use.
    static MGuiInfoCollector* Instance();
    // Clears the singleton, so that the next use builds a fresh one.
    ~MGuiInfoCollector();
    MGuiInfoCollector(const MGuiInfoCollector&) = delete;
    MGuiInfoCollector& operator=(const MGuiInfoCollector&) = delete;

    // Registers the collector's Lua functions and constants; none yet.
    void RegisterLuaFunctions() {}

    // An incoming artillery shot the screens show. Least form: the shots
    // are kept (the newest last, at most MAX_INCOMING) for the screens to read.
    struct IncomingShot {
        Handle shot;
        char text[128];
        int32_t weapon;
    };
    enum { MAX_INCOMING = 32 };
    void AddProjectile(const Handle& shot, const char* text, int weapon);
    int GetIncomingCount() const { return m_incomingCount; }
    const IncomingShot* GetIncoming(int i) const {
        return i >= 0 && i < m_incomingCount ? &m_incoming[i] : nullptr;
    }

    // The start of a play and the return to the menus.
    void Initialize();
    void ClearAll();
    // Each tick's collection pass; the panels come with the panels' pass.
    void Update() {
        ++m_updateStamp;
        ++updates;
    }
    // The debug console's commands; the console comes with the interface.
    void ProcessCheat(const char* text) { lastCheat = text ? text : ""; }
    int getInitializations() const { return initializations; }
    int getUpdates() const { return updates; }
    const std::string& getLastCheat() const { return lastCheat; }
    int getUpdateStamp() const { return m_updateStamp; }

    // ---- selections (a group argument is read, never kept) ----
    // Selection groups: 0 the own units the orders go to, 1 to 5 the
    // numbered groups, 6 to 10 spare.
    enum { NUM_SELECTIONS = 11, NUM_GROUPS = 6 };
    void NewSelection(Group* group);
    void AddToSelection(Group* group);
    void SetPotentialSelection(Group* group);
    // Index outside 0..10: nothing happens (screens pass these numbers).
    void SetPlayerSelection(Group& group, int index);
    void AddToPlayerSelection(Group& group, int index);
    Group* GetActiveSelection() { return &m_activeSelection; }
    Group* GetPotencialSelection() { return &m_potentialSelection; }
    // Null outside 0..10.
    Group* GetPlayerSelection(int index) {
        return validSelection(index) ? &m_playerSelections[index] : nullptr;
    }
    // The groups the player stores, 0 to 5; null for any other number.
    Group* GetSelectionGroup(int n) { return n >= 0 && n < NUM_GROUPS ? &m_playerSelections[n] : nullptr; }
    int SelectionID(const Handle& h) const;
    int ShipInSelection(const Handle& h, const Group* group) const;
    int GetLastSlectiongroupIndex() const { return m_lastSelectionGroupIndex; }
    void SetLastSelectionGroupIndex(int index) { m_lastSelectionGroupIndex = index; }
    Handle GetInspectedUnit() const { return m_inspectedUnit; }
    void SetInspectedUnit(const Handle& h) { m_inspectedUnit = h; }

    // ---- tokens of the Lua API ----
    Handle GetHandleFromToken(const char* text) const;
    int GetPlayerFromToken(const char* text) const;

    // ---- modes and panel state ----
    int GetFireMode() const { return m_fireMode; }
    void SetFireMode(int mode) { m_fireMode = mode; }
    void ToggleSpecialFireMode() { m_fireMode = m_fireMode == MFIRE_SPECIAL ? MFIRE_NORMAL : MFIRE_SPECIAL; }
    int GetGeneMode() const { return m_geneMode; }
    void SetGeneMode(int mode) { m_geneMode = mode; }
    void ToggleGeneMode() { m_geneMode = m_geneMode == MGENE_MODE_1 ? MGENE_MODE_2 : MGENE_MODE_1; }
    int GetFactionFlag() const { return m_factionFlag; }
    void SetFactionFlag(int flag) { m_factionFlag = flag; }
    void ToggleFactionFlag() { m_factionFlag = m_factionFlag == 0 ? 1 : m_factionFlag == 1 ? 2 : 0; }
    void SetGenePoolFilterType(int filter) { m_genePoolFilter = filter; }
    int GetGenePoolFilterType() const { return m_genePoolFilter; }
    // Whether the laboratory lists a gene of that kind, index and level.
    int VisibleInPool(int kind, int index, int level, int countInPool, int highestLevel) const;

    // The party whose screens are shown; -1 when none.
    int GetActivePlayerID() const { return m_activePlayerID; }
    void SetActivePlayerID(int party) { m_activePlayerID = party; }
    // The production menu: its state (0 closed) and the producing ship.
    void SetProduceMeni(int state, const Handle& ship) {
        m_produceMenu = state;
        m_produceMenuShip = ship;
    }
    int GetProduceMeni(Handle& ship) const {
        ship = m_produceMenuShip;
        return m_produceMenu;
    }
    void SetProduceMenu(bool open, const Handle& ship) { SetProduceMeni(open ? 1 : 0, ship); }
    void SetShipInLabView(const Handle& ship) { m_labViewShip = ship; }
    Handle GetShipInLabView() const { return m_labViewShip; }

    // The order panel's masks; the panels' pass fills them.
    void UpdateOrderPanel(int) {}
    int GetOrderPanelAlways() const { return m_orderPanelAlways; }
    int GetOrderPanelShown() const { return m_orderPanelShown; }
    // The button bit of an order name; an unknown name gains an entry of 0.
    int GetShipOrderBit(const char* name);
    // The order name whose bit is that one; null when none.
    const char* GetShipOrderName(int bit) const;

    // ---- info controls, kept by id and found at use ----
    // Stores the control of that id; 1 when a control was found, 0 (nothing
    // stored) outside 0..78.
    int SetInfoControlID(int index, int controlId);
    // The control now registered there; null outside 0..78, when none is
    // registered or when the GUI no longer has it.
    MBaseControl* GetInfoControl(int index) const;
    void RemoveGenesFrame(int index);
    void ShowBattleView();
    void HideBattleView();

    // ---- play area and camera ----
    void SetGamePlayArea(const MCore::MSmartPtr<MCore::MCollision::MBox>& box);
    MCore::MSmartPtr<MCore::MCollision::MBox> GetGamePlayArea() const { return m_gamePlayArea; }
    int IsObjectInGamePlayArea(const float* p) const;
    void ClippPointToGamePlayArea(float* p) const;
    // The camera of the camera controller; none until it comes.
    PolarCamera* GetGameCamera() const { return gameCamera; }
    void SetGameCamera(PolarCamera* camera) { gameCamera = camera; }

    // ---- coordinate table, keyed by the source point ----
    void AddCordinate(const MPoint& source, const MPoint& target) {
        m_coordinates[{source.x, source.y}] = target;
    }
    MPoint GetCoordinate(const MPoint& source) const;

    // ---- assistance granted by allies ----
    struct Assistance {
        int requestTime = 0; // whole seconds of play
        int dismissed = 0;
        int dismissTime = -1;
    };
    std::map<int, Assistance>& GetAssistance() { return m_assistance; }

    // The diplomacy list: offers and requests of the other parties.
    struct DiplomacyEntry {
        int party = -1;
        int kind = 0; // 100: an assisting party
        bool handled = false;
        int time = 0; // whole seconds of play when handled
    };
    std::vector<DiplomacyEntry>& GetDiplomacyList() { return diplomacyList; }

private:
    IncomingShot m_incoming[MAX_INCOMING] = {};
    int m_incomingCount = 0;
    MGuiInfoCollector();
    static MGuiInfoCollector* m_instance;
    static bool validSelection(int index) { return index >= 0 && index < NUM_SELECTIONS; }
    static bool validControl(int index) { return index >= 0 && index < NUM_INFO_CONTROLS; }
    // Event 16 for group 0 with that selection operation.
    void postSelection(int operation);

    Handle m_inspectedUnit;
    int m_lastAnnounceTick = 0;
    float m_screenScaleX = 1.0f;
    float m_screenScaleY = 1.0f;
    int m_activePlayerID = -1;
    int m_updateStamp = 0;
    int m_genePoolFilter = MSPECIAL_GENES;
    int m_infoControls[NUM_INFO_CONTROLS];
    std::map<std::pair<int, int>, MPoint> m_coordinates;
    Group m_activeSelection;
    Group m_potentialSelection;
    Group m_playerSelections[NUM_SELECTIONS];
    int m_orderPanelShown = 0;
    int m_orderPanelEnabled = 0;
    int m_orderPanelChecked = 0;
    int m_orderPanelAlways = 0;
    Handle m_labViewShip;
    Handle m_produceMenuShip;
    int m_produceMenu = 0;
    int m_fireMode = MFIRE_NORMAL;
    int m_geneMode = MGENE_MODE_1;
    MCore::MSmartPtr<MCore::MCollision::MBox> m_gamePlayArea;
    int m_lastSelectionGroupIndex = 0;
    int m_lastGroupSizes[NUM_GROUPS] = {};
    int m_factionFlag = 0;
    std::map<std::string, int> m_shipOrderBits;
    std::map<int, Assistance> m_assistance;

    std::vector<DiplomacyEntry> diplomacyList;

    PolarCamera* gameCamera = nullptr;
    int initializations = 0;
    int updates = 0;
    std::string lastCheat;
};

} // namespace MsGUI
