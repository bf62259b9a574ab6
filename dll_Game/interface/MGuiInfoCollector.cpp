/*
 * Keeps what the game interface knows about the local player: the selections, the registered info
 * controls, the bits of the order buttons and the play area. One instance is made on first use;
 * Initialize reads the active player and the window scale and then calls ClearAll to empty the
 * rest. Changes to player selections are filtered to the player's own live ships, and changes to
 * selection 0 can also raise an event for trigger scripts. Controls are kept as ids and looked up
 * again at each use, so a control the GUI has dropped gives null and not a dangling pointer.
 */
#include "interface/MGuiInfoCollector.h"

#include "drivers/ISystem.h"
#include "drivers/IWindow.h"

#include <cstdio>
#include "foundation/LineTokens.h"
#include "framework/Framework.h"
#include "gui/MBaseControl.h"
#include "view/PolarCamera.h"
#include "gui/MGUIInterface.h"
#include "gui/MGameEvent.h"
#include "interface/MCursor3d.h"
#include "interface/MGameOrderDispatcher.h"
#include "interface/Countdown.h"
#include "core/GameState.h"
#include "core/MatchFilters.h"
#include "core/Player.h"
#include "core/Attribute.h"
#include "core/DNA.h"
#include "core/Gene.h"
#include "core/Ship.h"
#include "world/Entity.h"
#include "world/Messenger.h"
#include "world/World.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace MsGUI {

MGuiInfoCollector* MGuiInfoCollector::existing = nullptr;

namespace {

// Order names and their buttons' bits; bit k belongs to button 17 + k.
const char* const ORDER_BITS[] = {"attack",
                                  "move",
                                  "consume",
                                  "store",
                                  "produce_ship",
                                  "heal",
                                  "techno_heal_self",
                                  "harvest",
                                  "dismiss",
                                  "hold_fire",
                                  "hold_position",
                                  "abort_creation",
                                  "guard",
                                  "upg_mother_produce",
                                  "abort_upg_mother_produce",
                                  "upg_lab_produce",
                                  "abort_upg_lab_produce",
                                  "upg_lab_harvest",
                                  "abort_upg_lab_harvest",
                                  "reconstruct",
                                  "blood_rain",
                                  "sacrifice",
                                  "one_for_all",
                                  "ironwill",
                                  "gene_therapy",
                                  "reconstruct_baby"};
constexpr int NUM_ORDER_BITS = int(sizeof ORDER_BITS / sizeof ORDER_BITS[0]);

// "attack", "move", "heal", "dismiss" and "hold_fire".
constexpr int ALWAYS_SHOWN = 803;

constexpr int EVENT_MOUSE_SELECTION = 16;

} // namespace

MGuiInfoCollector* MGuiInfoCollector::Instance() {
    if (!existing)
        existing = new MGuiInfoCollector();
    return existing;
}

MGuiInfoCollector::MGuiInfoCollector() {
    // -1 marks a slot without a control; GetInfoControl returns null for it.
    std::fill(std::begin(infoControls), std::end(infoControls), -1);
    for (int k = 0; k < NUM_ORDER_BITS; ++k)
        shipOrderBits[ORDER_BITS[k]] = 1 << k;
    // 803 is 1 + 2 + 32 + 256 + 512, the bits 0, 1, 5, 8 and 9 of ORDER_BITS. Moving a name in
    // that table changes which orders the number stands for.
    orderPanelAlways = ALWAYS_SHOWN;
}

MGuiInfoCollector::~MGuiInfoCollector() {
    // Only the shared instance clears the pointer, after which Instance() would build a new one.
    if (existing == this)
        existing = nullptr;
    // The buttons are the GUI's: it deletes them once they are released.
    ReleaseItems();
    shipOrderBits.clear();
}

void MGuiInfoCollector::Initialize() {
    ++initializations;
    lastAnnounceTick = 0;
    // Stays -1 when there is no game state; the methods that index players by it test for that.
    activePlayerID = -1;
    updateStamp = -1;
    genePoolFilter = MSPECIAL_GENES;
    if (GameState* gs = GameState::current())
        activePlayerID = gs->GetActivePlayerID();
    activeSelection.clear();
    orderPanelShown = orderPanelEnabled = orderPanelChecked = 0;
    // Window pixels to the 1280 x 1024 virtual screen; without a window the
    // window is that screen.
    ISystem* system = ISystem::instance();
    IWindow* window = system ? system->getWindow() : nullptr;
    const int width = window ? window->getWidth() : 0;
    const int height = window ? window->getHeight() : 0;
    // A window 2560 pixels wide gives 0.5, so pixel 100 becomes 50 on the virtual screen. The test
    // for a positive size also prevents a division by zero.
    screenScaleX = width > 0 ? 1280.0f / float(width) : 1.0f;
    screenScaleY = height > 0 ? 1024.0f / float(height) : 1.0f;
    ClearAll();
    Framework* fw = Framework::framework;
    MGameEvent::Instance()->Initialize(fw ? fw->world : nullptr);
}

void MGuiInfoCollector::ClearAll() {
    ReleaseItems();
    // An unregistered control is skipped: a screen may lack any of them.
    for (int index : {ACTIVE_PLAYER_SHIP_FRAME, LAB_SPECIAL_ITEM_GENES, TRADE_GENE_LEFT, TRADE_GENE_RIGHT,
                      TRADE_SHIP_RIGHT, TRADE_SHIP_LEFT, TRADE_ITEMS_RIGHT, TRADE_ITEMS_LEFT})
        if (MBaseControl* c = GetInfoControl(index))
            c->ClearChilds();
    if (MBaseControl* screen = GetInfoControl(MAIN_GAME_SCREEN)) {
        screen->ClearDrawElements();
        screen->ClearTempChilds();
    }
    updateStamp = 0;
    produceMenu = 0;
    fireMode = MFIRE_NORMAL;
    factionFlag = 0;
    geneMode = MGENE_MODE_1;
    lastSelectionGroupIndex = 0;
    std::fill(std::begin(lastGroupSizes), std::end(lastGroupSizes), 0);
    for (Group& g : playerSelections)
        g.clear();
    activeSelection.clear();
    // The reset reaches beyond this object: the dispatcher and the countdown are set back as well,
    // so no order or timer is carried over into the cleared state.
    MGameOrderDispatcher::Instance()->InitGameOrderDispatcher();
    Countdown::Instance()->stop();
    grantedAssistance.clear();
    diplomacyList.clear();
}

// ---- selections ----

void MGuiInfoCollector::NewSelection(Group* group) {
    // A null group therefore just empties the selection, whereas AddToSelection leaves the members
    // alone when given null.
    activeSelection.clear();
    if (group)
        activeSelection.add(group);
    lastSelectionGroupIndex = 0;
}

void MGuiInfoCollector::AddToSelection(Group* group) {
    if (group)
        activeSelection.add(group);
    lastSelectionGroupIndex = 0;
}

void MGuiInfoCollector::SetPotentialSelection(Group* group) {
    potentialSelection.clear();
    if (group)
        potentialSelection.add(group);
}

// Reports a change of selection 0; operation is 0 for a replaced selection and 2 for an extended
// one. An empty selection is not reported, so scripts do not hear of a deselection.
void MGuiInfoCollector::postSelection(int operation) {
    Framework* fw = Framework::framework;
    Group& current = playerSelections[0];
    if (!fw || !fw->messenger || current.isEmpty() || !fw->messenger->hasListeners(EVENT_MOUSE_SELECTION))
        return;
    const Handle first = current.getMember(0);
    // Listeners read this by position: the player, a fixed 2, the operation, the first ship's slot
    // and id, then the number of ships. Only the first ship is named.
    const int32_t data[] = {activePlayerID, 2, operation, first.getIndex(), first.getId(), current.getSize()};
    // Trigger scripts wait for it on every machine.
    fw->messenger->generateEvent(EVENT_MOUSE_SELECTION, data, true);
}

void MGuiInfoCollector::SetPlayerSelection(Group& group, int index) {
    if (!validSelection(index))
        return;
    // Filters the caller's group in place, so the caller also sees the shortened group afterwards.
    KeepOwnLiveShips(group);
    Group& target = playerSelections[index];
    // The target is emptied before the group is added, so the group passed in must not be this
    // same stored selection, or both would end up empty.
    target.clear();
    target.add(&group);
    if (index == 0)
        postSelection(0);
}

void MGuiInfoCollector::AddToPlayerSelection(Group& group, int index) {
    if (!validSelection(index))
        return;
    KeepOwnLiveShips(group);
    Group& target = playerSelections[index];
    bool added = false;
    for (int i = 0; i < group.getSize(); ++i) {
        const Handle h = group.getMember(i);
        // Works as a toggle: a ship already in the selection is taken out, others are put in.
        // Adding {B, C} to {A, B} leaves {A, C}.
        if (target.isMember(h)) {
            target.remove(h, false);
        } else {
            target.add(h);
            added = true;
        }
    }
    // A call that only removed ships raises no event.
    if (index == 0 && added)
        postSelection(2);
}

int MGuiInfoCollector::SelectionID(const Handle& h) const {
    // The numbered groups are searched before selection 0, so a ship in both 0 and 3 gives 3. The
    // lowest number wins if it is in several, and -1 means that it is in none.
    for (int n = 1; n < NUM_GROUPS; ++n)
        if (playerSelections[n].isMember(h))
            return n;
    return playerSelections[0].isMember(h) ? 0 : -1;
}

int MGuiInfoCollector::ShipInSelection(const Handle& h, const Group* group) const {
    return group && !group->isEmpty() && group->isMember(h) ? 1 : 0;
}

// Adds to the group without emptying it first, so the caller decides whether the result extends an
// existing one.
void MGuiInfoCollector::GetBattleSelection(Group* group, int kind) const {
    GameState* gs = GameState::current();
    if (!group || !gs || activePlayerID < 0 || activePlayerID >= GameState::MAX_PARTIES)
        return;
    const Collection<Handle>& ships = gs->players[activePlayerID].shipsList;
    Framework* fw = Framework::framework;
    CarcassFilter carcass;
    for (int i = 0; fw && fw->world && i < ships.getSize(); ++i) {
        Handle h = ships[i];
        Entity* e = fw->world->getEntity(h);
        Ship* s = e ? Ship::of(e) : nullptr;
        // Handles whose ship is gone, and carcasses, stay in the player's list and have to be
        // passed over here.
        if (!s || carcass.test(e))
            continue;
        // MALL_COMBAT tests for either bit, while the variant without motherships wants the
        // category to be exactly FIGHTER, so a ship with a further bit passes only the first. An
        // unknown kind selects nothing.
        const bool wanted = kind == MALL_SHIPS    ? true
                            : kind == MALL_COMBAT ? (s->category & (Ship::FIGHTER | Ship::MOTHERSHIP)) != 0
                            : kind == MALL_COMBAT_NO_MOTHERSHIP ? s->category == Ship::FIGHTER
                                                                : false;
        if (wanted)
            group->add(e->getHandle());
    }
}

// ---- tokens ----

Handle MGuiInfoCollector::GetHandleFromToken(const char* text) const {
    if (!text)
        return Handle::dummy();
    // A token stands for one entity, so with none or several under the mouse the result is the
    // dummy handle and not an arbitrary pick.
    if (LineTokens::sameNoCase(text, "mouse") || !strcmp(text, "-1"))
        return potentialSelection.getSize() == 1 ? potentialSelection.getMember(0) : Handle::dummy();
    if (LineTokens::sameNoCase(text, "selection")) {
        // The active selection goes first. The player's selection 0 is asked only when the active
        // one does not hold exactly one ship.
        if (activeSelection.getSize() == 1)
            return activeSelection.getMember(0);
        if (playerSelections[0].getSize() == 1)
            return playerSelections[0].getMember(0);
        return Handle::dummy();
    }
    // An entity named by id; the world finds its slot at first use.
    return Handle(-1, int(std::strtol(text, nullptr, 10)));
}

int MGuiInfoCollector::GetPlayerFromToken(const char* text) const {
    if (!text)
        return -1;
    if (!strcmp(text, "me"))
        return activePlayerID;
    // Text without leading digits gives 0, which is a player number and not the -1 returned for
    // null.
    return int(std::strtol(text, nullptr, 10));
}

// ---- modes ----

int MGuiInfoCollector::VisibleInPool(int kind, int index, int level, int countInPool,
                                     int highestLevel) const {
    if (activePlayerID < 0)
        return 0;
    // The order of these tests matters: a gene the player has in the pool is shown under every
    // filter, and an item not in the pool is hidden under every filter.
    if (countInPool > 0)
        return 1;
    if (Attribute::isItem(kind, index))
        return 0;
    if (genePoolFilter == MNO_GENES)
        return 0;
    // Of a gene the player does not have, only the highest level is listed, so lower levels do not
    // fill the view.
    if (genePoolFilter == MSPECIAL_GENES)
        return level == highestLevel ? 1 : 0;
    GameState* gs = GameState::current();
    const DNA* blueprints =
        gs && activePlayerID < GameState::MAX_PARTIES ? gs->players[activePlayerID].blueprints : nullptr;
    // Under the remaining filters the gene needs a blueprint of the same kind, index and level;
    // another level of the same gene is not enough.
    return blueprints && blueprints->getFirst([&](const Gene& g) { return g.equalTo(kind, index, level); })
               ? 1
               : 0;
}

int MGuiInfoCollector::GetShipOrderBit(const char* name) {
    // Looking up an unknown name inserts it with 0, which is why this method is not const and why
    // GetShipOrderName refuses bit 0.
    return name ? shipOrderBits[name] : 0;
}

const char* MGuiInfoCollector::GetShipOrderName(int bit) const {
    for (const auto& entry : shipOrderBits)
        if (entry.second == bit && bit != 0)
            return entry.first.c_str();
    return nullptr;
}

// ---- info controls ----

int MGuiInfoCollector::SetInfoControlID(int index, int controlId) {
    if (!validControl(index))
        return 0;
    MGUIInterface* gui = MGUIInterface::Existing();
    MBaseControl* control = gui ? gui->GetControl(controlId) : nullptr;
    // An id the GUI does not know also wipes whatever was registered in this slot before.
    infoControls[index] = control ? controlId : -1;
    // The battle view is the screen whose edges pan the camera.
    if (control && index == MAIN_GAME_SCREEN)
        gui->SetMainScreenControl(control);
    return control ? 1 : 0;
}

MBaseControl* MGuiInfoCollector::GetInfoControl(int index) const {
    if (!validControl(index) || infoControls[index] < 0)
        return nullptr;
    // By id: a control the GUI removed or reloaded is simply not found.
    MGUIInterface* gui = MGUIInterface::Existing();
    return gui ? gui->GetControl(infoControls[index]) : nullptr;
}

void MGuiInfoCollector::RemoveGenesFrame(int index) {
    if (MBaseControl* c = GetInfoControl(index))
        c->ClearDrawElements();
}

void MGuiInfoCollector::ShowBattleView() {
    MBaseControl* back = GetInfoControl(ACTIVE_PLAYER_MINI_MAP_BACK);
    if (back && !back->GetVisible())
        back->SetVisible(1);
}

void MGuiInfoCollector::HideBattleView() {
    MBaseControl* back = GetInfoControl(ACTIVE_PLAYER_MINI_MAP_BACK);
    if (back && back->GetVisible())
        back->SetVisible(0);
}

// ---- play area ----

void MGuiInfoCollector::SetGamePlayArea(const MCore::MSmartPtr<MCore::MCollision::MBox>& box) {
    if (gamePlayArea.get() != box.get())
        gamePlayArea = box;
    // Runs on every call, even when the box is the same one, so the mini map also picks up a
    // changed active player.
    GetMiniMapInfo().reset(gamePlayArea.get(), activePlayerID);
}

int MGuiInfoCollector::IsObjectInGamePlayArea(const float* p) const {
    const MCore::MCollision::MBox* box = gamePlayArea.get();
    if (!box)
        return 0;
    const MMath::MVector3& lo = box->GetMin();
    const MMath::MVector3& hi = box->GetMax();
    // The comparison is strict on all three axes, so a point on the border counts as outside.
    // Without a box nothing counts as inside.
    return lo.x < p[0] && p[0] < hi.x && lo.y < p[1] && p[1] < hi.y && lo.z < p[2] && p[2] < hi.z ? 1 : 0;
}

void MGuiInfoCollector::ClippPointToGamePlayArea(float* p) const {
    const MCore::MCollision::MBox* box = gamePlayArea.get();
    if (!box)
        return;
    const MMath::MVector3& lo = box->GetMin();
    const MMath::MVector3& hi = box->GetMax();
    // Clipping puts a point exactly on the border: with a range of 0 to 100, 120 becomes 100,
    // which IsObjectInGamePlayArea still reports as outside. Without a box the point is left as it
    // is.
    p[0] = std::min(std::max(p[0], lo.x), hi.x);
    p[1] = std::min(std::max(p[1], lo.y), hi.y);
    p[2] = std::min(std::max(p[2], lo.z), hi.z);
}

MPoint MGuiInfoCollector::GetCoordinate(const MPoint& source) const {
    auto it = coordinates.find({source.x, source.y});
    // A point without an entry gives (0, 0), which a caller cannot tell from a stored (0, 0).
    return it == coordinates.end() ? MPoint(0, 0) : it->second;
}

} // namespace MsGUI
