#pragma once

#include "foundation/Handle.h"
#include "foundation/MSmartPtr.h"
#include "foundation/collision/MBox.h"
#include "foundation/math/MVector3.h"
#include "foundation/math/MVector4.h"
#include "gui/MPoint.h"
#include "gui/MRectangle.h"
#include "interface/MGuiMiniMapInfo.h"
#include "interface/MGuiObjectInfo.h"
#include "interface/info/MPlayerInfo.h"
#include "interface/info/MProjectileInfo.h"
#include "interface/info/PlayerNameAndID.h"
#include "world/Group.h"

#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include <utility>

class DNA;
class LuaScript;
class Entity;
class GameState;
class Gene;
class Player;
class MCursor3d;
class PolarCamera;
class Ship;
class Weapon;

namespace MCore {
namespace MCollision {
class MRay;
}
} // namespace MCore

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
    ACTIVE_PLAYER_BLOOD_LABEL = 2,
    ACTIVE_PLAYER_MAINTENANCE_LABEL = 3,
    ACTIVE_PLAYER_SHIP_FRAME = 4,
    SHIP_ICON_TEMPLATE = 5,
    GENE_ICON_TEMPLATE = 6,
    SHIP_ORDER_FRAME = 7,
    SHIP_ENEMY_ORDER_FRAME = 8,
    ACTIVE_PLAYER_MINI_MAP_FRAME = 9,
    ACTIVE_PLAYER_MINI_MAP_BACK = 10,
    SOFT_SELECTION = 11,
    MASS_SELECTION = 12,
    PLAYER_GENE_ICON = 13,
    PLAYER_WEAPON_ICON = 14,
    PLAYER_MODIFIER_ICON = 15,
    ATTACK_ORDER_BUTTON = 17,
    MOVE_ORDER_BUTTON = 18,
    CONSUME_ORDER_BUTTON = 19,
    STORE_ORDER_BUTTON = 20,
    PRODUCE_ORDER_BUTTON = 21,
    HEAL_ORDER_BUTTON = 22,
    TECHNO_HEAL_ORDER_BUTTON = 23,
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
    MIL_AB_1_BUTTON = 36,
    MIL_AB_2_BUTTON = 37,
    DEF_AB_1_BUTTON = 38,
    DEF_AB_2_BUTTON = 39,
    INQ_AB_1_BUTTON = 40,
    INQ_AB_2_BUTTON = 41,
    MIL_AB_3_BUTTON = 42,
    BUILTIN_ABILITY_ORDER_BUTTON = 44,
    LABORATORY_FRAME = 45,
    LAB_SPECIAL_ITEM_GENES = 46,
    LAB_SHIP_LEFT = 47,
    LAB_SHIP_RIGHT = 48,
    LAB_FLEET_PANEL = 49,
    EMPTY_GENE_SLOT_TEMPLATE = 50,
    EMPTY_GENE_SLOT_TEMPLATE_SMALL = 51,
    GENE_TOOLTIP_TEMPLATE = 52,
    SHIP_TOOLTIP_TEMPLATE = 53,
    TRADE_SHIP_TEMPLATE = 54,
    TRADE_GENE_TEMPLATE = 55,
    TRADE_SHIP_LEFT = 56,
    TRADE_GENE_LEFT = 57,
    TRADE_ITEMS_LEFT = 58,
    TRADE_SHIP_RIGHT = 59,
    TRADE_GENE_RIGHT = 60,
    TRADE_ITEMS_RIGHT = 61,
    TRADING_FRAME = 62,
    NOTIFY_BATTLE_VIEW_ACTIVATED = 63,
    NOTIFY_DIPLOMACY_ACTIVATED = 64,
    NOTIFY_LABORATORY_ACTIVATED = 65,
    NOTIFY_STARMAP_ACTIVATED = 66,
    FRIEND_BUTTON = 67,
    NEUTRAL_BUTTON = 68,
    FLEET_PANEL_TOOLTIP = 69,
    BACK_SHIP_RENDER_PANEL = 70,
    SPACE_SHIP_NAME_LABEL_1 = 71,
    SPACE_SHIP_NAME_LABEL_2 = 72,
    SPACE_SHIP_NAME_LABEL_3 = 73,
    TEXT_TEMPLATE = 74,
    GENE_TOOLTIP = 75,
    INVADE_CONTROL = 76,
    PLAYER_PROJECTILE_FRAME = 77,
    PLAYER_PROJECTILE_ICON = 78,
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
    // The collector if one exists; never makes one.
    static MGuiInfoCollector* Existing() { return existing; }
    // Clears the singleton, so that the next use builds a fresh one.
    ~MGuiInfoCollector();
    MGuiInfoCollector(const MGuiInfoCollector&) = delete;
    MGuiInfoCollector& operator=(const MGuiInfoCollector&) = delete;

    // Publishes the in-game screens' functions, draw callbacks and
    // constants on the game's Lua state; again after every rebuild.
    void RegisterLuaFunctions();
    void RegisterLuaFunctions(LuaScript& script);

    // The start of a play and the return to the menus.
    void Initialize();
    void ClearAll();
    // The collection pass (the parties, panels, what is seen), from the frame
    // after each tick (Game::userInterfaceUpdate), never in the tick; the
    // panels come with the panels' pass.
    void Update();
    // The tick's own step: the orders the world's scripts gave the
    // interface, whose answers go into the lock-step.
    void AdvanceTick();
    // Lets go of the minimap's icons and font and the ring cursor, while
    // their managers still exist (the game's shutdown).
    void ReleaseResources();
    // One line of the debug console, typed on this machine.
    void ProcessCheat(const char* line) { ProcessCheat(line, false); }
    // A line every machine of a network game runs at the same tick: the
    // tokens of this machine's own view ("mouse", "selection", "-1", "me")
    // name nothing there, and the commands of one machine only (its link
    // to the host, the id under its mouse) do not run.
    void ProcessCheat(const char* line, bool distributed);
    // The commands a line typed here starts on this machine only; the
    // sender of a distributed line runs them beside sending it.
    void ProcessLocalCheat(const char* line);
    // The line as every machine can run it: the console's own tokens, with
    // the units and parties of this machine's view written as their ids
    // (a token naming nothing as a word that names nothing), blank-joined.
    std::string ResolveCheat(const char* line) const;
    // The last line handed to the console.
    const std::string& getLastCheat() const { return debug.lastCheat; }
    int getUpdates() const { return updates; }

    // ---- debug displays switched from Lua (the battle view reads them) ----
    enum DEBUG_DRAW {
        DBG_SSAIS = 0,
        DBG_SSAI,
        DBG_STAI,
        DBG_FPS,
        DBG_PARTIES,
        DBG_ENTITIES,
        DBG_PROFILE,
        DBG_RECYCLE,
        DBG_GENE_DAMAGE,
        DBG_PARTICLE,
        NUM_DEBUG_DRAW
    };
    bool GetDebugDraw(int flag) const { return flag >= 0 && flag < NUM_DEBUG_DRAW && debug.draw[flag]; }
    void SetDebugDraw(int flag, bool on) {
        if (flag >= 0 && flag < NUM_DEBUG_DRAW)
            debug.draw[flag] = on;
    }
    int GetGridFlag() const { return debug.grid; }
    void SetGridFlag(int on) { debug.grid = on; }
    int GetDebugPanelIndex() const { return debug.panelIndex; }
    void SetDebugPanelIndex(int index) { debug.panelIndex = index; }
    int getUpdateStamp() const { return updateStamp; }

    // ---- selections (a group argument is read, never kept) ----
    // Selection groups: 0 the own units the orders go to, 1 to 5 the
    // numbered groups, 6 to 10 spare.
    enum { NUM_SELECTIONS = 11, NUM_GROUPS = 6 };
    void NewSelection(Group* group);
    void SetPotentialSelection(Group* group);
    // Index outside 0..10: nothing happens (screens pass these numbers).
    void SetPlayerSelection(Group& group, int index);
    void AddToPlayerSelection(Group& group, int index);
    Group* GetActiveSelection() { return &selection.active; }
    Group* GetPotentialSelection() { return &selection.potential; }
    // Null outside 0..10.
    Group* GetPlayerSelection(int index) {
        return validSelection(index) ? &selection.groups[index] : nullptr;
    }
    // The groups the player stores, 0 to 5; null for any other number.
    Group* GetSelectionGroup(int n) { return n >= 0 && n < NUM_GROUPS ? &selection.groups[n] : nullptr; }
    int SelectionID(const Handle& h) const;
    int ShipInSelection(const Handle& h, const Group* group) const;
    // Adds the local party's ships of that kind (MBATTLE_SELECTION) that are
    // not carcasses to the group.
    void GetBattleSelection(Group* group, int kind) const;
    Handle GetInspectedUnit() const { return selection.inspected; }
    void SetInspectedUnit(const Handle& h) { selection.inspected = h; }

    // ---- tokens of the Lua API ----
    Handle GetHandleFromToken(const char* text) const;
    int GetPlayerFromToken(const char* text) const;

    // ---- modes and panel state ----
    int GetFireMode() const { return modes.fire; }
    void SetFireMode(int mode) { modes.fire = mode; }
    void ToggleSpecialFireMode() { modes.fire = modes.fire == MFIRE_SPECIAL ? MFIRE_NORMAL : MFIRE_SPECIAL; }
    int GetGeneMode() const { return modes.gene; }
    void SetGeneMode(int mode) { modes.gene = mode; }
    void ToggleGeneMode() { modes.gene = modes.gene == MGENE_MODE_1 ? MGENE_MODE_2 : MGENE_MODE_1; }
    int GetFactionFlag() const { return modes.faction; }
    void SetFactionFlag(int flag) { modes.faction = flag; }
    void ToggleFactionFlag() { modes.faction = modes.faction == 0 ? 1 : modes.faction == 1 ? 2 : 0; }
    void SetGenePoolFilterType(int filter) { modes.genePoolFilter = filter; }
    int GetGenePoolFilterType() const { return modes.genePoolFilter; }
    // Whether the laboratory lists a gene of that kind, index and level.
    int VisibleInPool(int kind, int index, int level, int countInPool, int highestLevel) const;

    // The party whose screens are shown; -1 when none.
    int GetActivePlayerID() const { return activePlayerID; }
    void SetActivePlayerID(int party) { activePlayerID = party; }
    // The production menu: its state (0 closed) and the producing ship.
    void SetProduceMenu(int state, const Handle& ship) {
        orderPanel.produceMenu = state;
        orderPanel.produceShip = ship;
    }
    int GetProduceMenu(Handle& ship) const {
        ship = orderPanel.produceShip;
        return orderPanel.produceMenu;
    }

    int GetOrderPanelAlways() const { return orderPanel.always; }
    int GetOrderPanelShown() const { return orderPanel.shown; }
    int GetOrderPanelEnabled() const { return orderPanel.enabled; }
    int GetOrderPanelChecked() const { return orderPanel.checked; }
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
    MCore::MSmartPtr<MCore::MCollision::MBox> GetGamePlayArea() const { return view.playArea; }
    int IsObjectInGamePlayArea(const float* p) const;
    void ClipPointToGamePlayArea(float* p) const;
    // The camera controller's camera, unless another one was set.
    PolarCamera* GetGameCamera() const;
    void SetGameCamera(PolarCamera* camera) { view.camera = camera; }
    // The camera's field of view; 0 without one.
    float GetGameCameraFOV() const;
    // The camera's interpolated viewing axis, the way it draws (-Z of its
    // orientation); untouched without a camera.
    void GetGameCameraLookAt(MMath::MVector3& out) const;

    // ---- visible objects, projection and picking ----
    void AddObject(MGuiObjectInfo& record);
    const std::map<Handle, MGuiObjectInfo>& GetVisibleObjects() const { return view.visibleObjects; }
    // 1 when the record's screen point was computed.
    int ProjectGameObjectToScreen(PolarCamera* camera, MGuiObjectInfo& record, const MRectangle* rect);
    // The camera's interpolated projection and view, as OpenGL takes them.
    void GetCameraMatrices(PolarCamera* camera, float projection[16], float modelview[16]) const;
    // The ray from the camera through a virtual-screen point (y upward).
    int CalculateCursorRay(const float& x, const float& y, MCore::MCollision::MRay& ray);
    // The ground under a virtual-screen point (y downward); inside is 1 when
    // it lies strictly inside the play area.
    MMath::MVector4 GetIntersectionPoint(MPoint p, int& inside);
    void GetObjectInSelection(const MRectangle& rect, Group& group);
    void GetProjectileInSelection(const MRectangle& rect, Group& group);
    void FillGroupStructure(const Group& group, unsigned& bits) const;

    // ---- minimap and ring cursor ----
    MGuiMiniMapInfo& GetMiniMapInfo();
    void MiniMapZoomIn();
    void MiniMapZoomOut();
    void SetCameraCenterToMiniMap() { GetMiniMapInfo().toggleFollowCamera(); }
    void ChangeMiniMapViewFilter() { GetMiniMapInfo().toggleViewFilter(); }
    void SetBestView() { GetMiniMapInfo().SetBestView(activePlayerID); }
    // A point of a width x height minimap control to the world; 0, out
    // untouched, for a control of no size.
    int GetWorldCoordFromMiniMap(int x, int y, int width, int height, MMath::MVector3& out);
    ResourceHandle<Font> GetDefaultFont() { return GetMiniMapInfo().font; }
    MCursor3d* GetMoveCursor();
    float GetScreenScaleX() const { return view.scaleX; }

    // The move cursor shows an accepted move for a few ticks.
    void ConfirmMove();
    int GetMoveConfirmCountdown();

    // ---- coordinate table, keyed by the source point ----
    void AddCoordinate(const MPoint& source, const MPoint& target) {
        view.coordinates[{source.x, source.y}] = target;
    }
    MPoint GetCoordinate(const MPoint& source) const;

    // ---- assistance granted by allies ----
    struct Assistance {
        int requestTime = 0; // whole seconds of play
        int dismissed = 0;
        int dismissTime = -1;
    };
    std::map<int, Assistance>& GetAssistance() { return diplomacy.assistance; }

    // The diplomacy list: offers and requests of the other parties.
    struct DiplomacyEntry {
        int party = -1;
        int kind = 0; // 100: an assisting party
        bool handled = false;
        int time = 0; // whole seconds of play when handled
    };
    std::vector<DiplomacyEntry>& GetDiplomacyList() { return diplomacy.list; }

    // ---- the panels' items (MGuiInfoCollectorPanels.cpp) ----
    // One call per selected own ship, after ClearOrderPanelMasks.
    void CollectShipOrderPanels(MShipInfo& info);
    void ClearOrderPanelMasks() { orderPanel.shown = orderPanel.enabled = orderPanel.checked = 0; }
    void UpdateOrderPanel(int force);

    // Lookups; null when none.
    MPlayerInfo* GetPlayerInfo(int id);
    // The player's entry made when missing.
    MPlayerInfo& PlayerInfo(int id) { return panels.players[id]; }
    const std::map<int, MPlayerInfo>& GetPlayers() const { return panels.players; }
    MShipInfo* FindShip(const Handle& ship, int& player);
    Gene* FindGene(int geneId, int& where);
    Gene* FindGene2(int geneId, int player);
    // The tooltip control of the gene's kind and index, made once by the
    // screen's "labCreateGeneTooltipControl".
    MBaseControl* GetGeneTooltip(Gene* gene);

    // ---- trade panels and player lists (MGuiInfoCollectorTrade.cpp) ----
    // The diplomacy list.
    std::vector<PlayerNameAndID> GetPlayerNames();
    // The trade lists: the parties trading with us, or the diplomacy list
    // without our trade partner.
    std::vector<PlayerNameAndID> GetPlayerNames(bool incoming);

    // ---- the battle screen's controls (MGuiInfoCollectorControls.cpp) ----
    // How DrawGenesToFrame lays out the icons: 1 rows from the top, 2 rows
    // from the bottom up, 3 columns from the left, 4 columns from the right
    // leftwards; any other value starts at (5, 5) and never wraps.
    enum DRAW_GENES_STYLE {
        DRAW_ROWS_FROM_TOP = 1,
        DRAW_ROWS_FROM_BOTTOM = 2,
        DRAW_COLUMNS_FROM_LEFT = 3,
        DRAW_COLUMNS_FROM_RIGHT = 4
    };
    void DrawGenesToFrame(MINFOCONTROLS frame, MINFOCONTROLS nameLabel, MINFOCONTROLS ownerLabel,
                          MINFOCONTROLS hpLabel, int width, int height, int margin, int style, Entity* unit);
    // The first living ship of the local player's map; the null handle when none.
    Handle GetPlayerFirstShip();
    // The local player's ship whose icon has that control id; the null
    // handle for player -1 or when none has.
    Handle FindShip(int player, int controlId);
    void UpdateGuiControls();

    // ---- the projectile panel (MGuiInfoCollectorProjectiles.cpp) ----
    void AddProjectile(const Handle& projectile, int weapon);
    void UpdateProjectiles();
    void ClearProjectiles();
    const std::map<Handle, MProjectileInfo>& GetProjectiles() const { return panels.projectiles; }

private:
    MGuiInfoCollector();
    static MGuiInfoCollector* existing;
    // ---- the pass's own steps ----
    // The collection of one pass, run by Update after it raised the stamp;
    // every item it meets gets the stamp, and the pruning drops the rest.
    // A party's items: its ships, genes and what it offers.
    void CollectPlayerInfo(Player& player, MPlayerInfo& info);
    // A ship's items, its genes and weapons (MGuiInfoCollectorPanels.cpp).
    void CollectShipInfo(Ship& ship, MShipInfo& info);
    void CollectDnaInfo(const DNA& dna, std::map<int, MGeneInfo>& genes);
    void CollectGeneInfo(const Gene& gene, MGeneInfo& info);
    void CollectAllWeaponsInfo(Ship& ship, std::map<int, MWeaponInfo>& weapons,
                               std::map<int, MWeaponInfo>& abilities);
    void CollectWeaponInfo(const Weapon* weapon, MWeaponInfo& info);
    void CollectAbilityInfo(Ship& ship, MWeaponInfo& info);
    // The trade panels' items (MGuiInfoCollectorTrade.cpp); offeredMode 0
    // lists the ships not yet offered, 1 the offered ones.
    void CollectTradeShipInfo(Player* party, Ship& ship, MShipInfo& info, int offeredMode);
    void CollectTradeGeneInfo(const Gene& gene, MGeneInfo& info, int owner);
    void CollectTradeDnaInfo(Player* party, DNA& dna, std::map<int, MGeneInfo>& genes);
    void CollectTradeItemsInfo(Player* party, int partner, std::list<std::unique_ptr<MGICInfo>>& items);
    // Pruning: entries the current pass did not refresh go, their buttons
    // released. The number of players or ships erased; 0 for genes and
    // weapons.
    int ClearPlayerMap(std::map<int, MPlayerInfo>& players);
    int ClearShipMap(std::map<Handle, MShipInfo>& ships);
    int ClearGeneMap(std::map<int, MGeneInfo>& genes);
    int ClearWeaponMap(std::map<int, MWeaponInfo>& weapons);
    void CollectCameraInfo();
    void SortGenesInLabView();
    void SortProjectiles();
    // The button of an item on its first refresh: a copy of the template
    // registered at that index, made visible and handed to the GUI; null
    // (and made no more) when the screen registered no button there.
    MBaseControl* MakeButton(MGICInfo& item, int templateIndex);
    // The tooltip of genes and ships (control 75 or 69), or of weapons.
    void AddPanelToolTip(MBaseControl* button, int tooltipIndex);
    void AddWeaponToolTip(MBaseControl* button);
    bool IsOwnShip(const Ship& ship) const;
    // The local party's record; null without a local party.
    Player* LocalPlayer() const;
    // Releases every item's button and empties the maps.
    void ReleaseItems();
    static bool validSelection(int index) { return index >= 0 && index < NUM_SELECTIONS; }
    static bool validControl(int index) { return index >= 0 && index < NUM_INFO_CONTROLS; }
    // Event 16 for group 0 with that selection operation.
    void postSelection(int operation);
    void CollectVisibleObjectInfos();
    // The steps of the per-tick pass (MGuiInfoCollectorUpdate.cpp).
    void PurgeSelectionGroups();
    void UpdateParties(GameState& gs);
    void CollectCarcasses(GameState& gs);
    void UpdateRunningTrade(GameState& gs);
    void AgeAssistance();
    void UpdateInspectedUnit();
    // The steps of the control update.
    void RaiseUnderAttackAlarm(GameState& gs);
    void BuildFleetList(Group& fleet);
    void DrawInvadeHighlights(const Group& fleet);
    void UpdateFleetBar(const Group& fleet);
    void UnlinkShipIcons(MBaseControl& bar, const MPlayerInfo& me);
    void DrawHoveredUnits();
    void DrawSpecialFireTargets(const Group& fleet);
    void UpdateTradingPanel(GameState& gs);
    // Places a unit's weapon row on the main screen; the row's height.
    int PlaceWeaponRow(MShipInfo& info, int sx, int sy, int rowY, bool allItems);
    void LayOutLabShipGenes(MBaseControl* target, const Handle& unit);
    // The selection group of each member of groups 0 to 5, built once a pass
    // so membership is answered without walking the groups.
    void BuildSelectionIndex();
    // Bits 0 to 5 the groups, then the potential and the active selection.
    enum { HOVERED_BIT = 1 << 6, ACTIVE_BIT = 1 << 7 };
    int CachedSelectionID(const Handle& h) const;
    bool InGroup0(const Handle& h) const;
    bool Indexed(const Handle& h, int bits) const;
    // Adds the nearest ship or solid body under a virtual-screen point.
    void GetIntersection(float x, float y, Group* group);

    // ---- the collector's state, by concern ----
    // The party shown, the pass's stamp and the passes run.
    int activePlayerID = -1;
    int updateStamp = 0;
    int updates = 0;
    // The tick of the last under-attack announcement.
    int lastAnnounceTick = 0;

    // The selection groups, the active and potential selection and the unit
    // whose details are shown.
    struct SelectionState {
        Group active;
        Group potential;
        Group groups[NUM_SELECTIONS];
        int lastGroupSizes[NUM_GROUPS] = {};
        // Each member's groups (bits), rebuilt once a pass.
        std::map<Handle, int> index;
        Handle inspected;
    } selection;

    // The order panel's button masks, the order names' bits and the
    // production menu.
    struct OrderPanelState {
        int shown = 0;
        int enabled = 0;
        int checked = 0;
        int always = 0;
        std::map<std::string, int> orderBits;
        int produceMenu = 0;
        Handle produceShip;
    } orderPanel;

    // The screens' modes.
    struct ModeState {
        int fire = MFIRE_NORMAL;
        int gene = MGENE_MODE_1;
        int faction = 0;
        int genePoolFilter = MSPECIAL_GENES;
    } modes;

    // The play area, the camera, what it sees and the minimap.
    struct ViewState {
        float scaleX = 1.0f;
        float scaleY = 1.0f;
        MCore::MSmartPtr<MCore::MCollision::MBox> playArea;
        PolarCamera* camera = nullptr;
        std::map<Handle, MGuiObjectInfo> visibleObjects;
        std::map<std::pair<int, int>, MPoint> coordinates;
        std::unique_ptr<MGuiMiniMapInfo> miniMap;
        MCore::MSmartPtr<MCursor3d> moveCursor;
    } view;

    // The registered controls and the panels' items.
    struct PanelState {
        int controls[NUM_INFO_CONTROLS];
        std::map<int, MPlayerInfo> players;
        std::map<Handle, MProjectileInfo> projectiles;
        // Gene tooltip control ids by kind + 256 x index.
        std::map<int, int> geneTooltips;
    } panels;

    // Assistance granted by allies and the diplomacy list.
    struct DiplomacyState {
        std::map<int, Assistance> assistance;
        std::vector<DiplomacyEntry> list;
    } diplomacy;

    // The debug displays and the console's last line.
    struct DebugState {
        bool draw[NUM_DEBUG_DRAW] = {};
        int grid = 0;
        int panelIndex = 0;
        std::string lastCheat;
    } debug;
};

} // namespace MsGUI
