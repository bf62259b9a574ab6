/*
 * Handles one mouse or key event over the 3D view for each call from Lua. The input is read once
 * into a snapshot; a first switch finds the entities the event concerns, and a second acts on them
 * with orders, selection changes or camera moves. Fleet selection and fleet action are rewritten
 * into their screen counterparts between the two, so both kinds run the same rules. The
 * smart-order code serves click and hover alike: a hover asks it for a cursor code, so the pointer
 * shows the kind of order a click would give.
 */
#include "interface/GameFrameInput.h"

#include "framework/Framework.h"
#include "flow/GameFlow.h"
#include "lua/EventReactor.h"
#include "lua/LuaArgs.h"
#include "gui/MBaseControl.h"
#include "gui/MCursor.h"
#include "gui/MGUIInterface.h"
#include "interface/MCameraManager.h"
#include "interface/MGameOrderDispatcher.h"
#include "interface/MGuiInfoCollector.h"
#include "interface/SelectionRectangle.h"
#include "core/MatchFilters.h"
#include "core/EntityFilters.h"
#include "core/Ship.h"
#include "world/EntityType.h"
#include "world/Group.h"
#include "world/World.h"

namespace MsGUI {

namespace {

enum {
    EV_START_SELECTION = 1,
    EV_END_SELECTION = 2,
    EV_ZOOM_OUT = 3,
    EV_ZOOM_IN = 4,
    EV_ACTION = 5,
    EV_POINTER_MOVE = 6,
    EV_ROTATE = 7,
    EV_FLEET_SELECTION = 8,
    EV_FLEET_ACTION = 9,
    EV_FLEET_HOVER = 10,
    EV_FOCUS = 11
};
enum { KEY_NORMAL = 0, KEY_SHIFT = 1, KEY_CTRL = 2 };
constexpr int EDGE = 5;
constexpr float PAN_STEP = 2.0f;
constexpr int ZOOM_STEP = 120;

// What one call reads once, before it acts.
struct Snapshot {
    int orderState = 0;
    bool shift = false;
    int x = 0;
    int y = 0;
    int wheel = 0;
    MMath::MVector3 delta;
};

Snapshot takeSnapshot() {
    Snapshot s;
    s.orderState = MGameOrderDispatcher::Instance()->GetOrderState();
    s.shift = shiftKeyHeld();
    // Without a cursor the position and wheel stay 0 and the call goes on.
    if (globalCursor) {
        globalCursor->GetExactPosition(s.x, s.y, s.wheel);
        globalCursor->GetTickDelta(s.delta, 0);
    }
    return s;
}

// The entities under the cursor: a rectangle of no size at it.
void pickAt(const Snapshot& s, Group& into) {
    // This overwrites the corners of the shared SelectionRectangle, which is why the pointer-move
    // branch comes here only when no drag is active.
    SelectionRectangle* rect = SelectionRectangle::Instance();
    const MPoint p(s.x, s.y);
    rect->Start(p);
    rect->End(p);
    MRectangle r;
    rect->GetRect(r);
    MGuiInfoCollector::Instance()->GetObjectInSelection(r, into);
}

// The ground point under the cursor; false when there is none.
bool pointUnderCursor(int x, int y, MMath::MVector3& out) {
    int inside = 0;
    const MMath::MVector4 p = MGuiInfoCollector::Instance()->GetIntersectionPoint(MPoint(x, y), inside);
    // The point is written in either case; the return value tells whether it may be used.
    out = MMath::MVector3(p.x, p.y, p.z);
    return inside != 0;
}

// Taking an rvalue lets callers pass a temporary, which lives until the test returns. An
// AllOfFilter holds pointers to its parts, so those are named locals in the callers.
int filterCount(Group& group, Filter&& filter) {
    return group.testFilter(&filter);
}

void focusRule(Group& targets) {
    MCameraManager* camera = MCameraManager::Instance();
    // Entities come first. When none is left, projectiles inside the last selection rectangle are
    // tried, provided it is more than 10 wide and more than 10 high: 11 by 11 passes, 10 by 40
    // does not.
    if (KeepPresentEntities(targets)) {
        camera->QueueFocus(targets);
        return;
    }
    MRectangle r;
    SelectionRectangle::Instance()->GetRect(r);
    if (r.GetWidth() > 10 && r.GetHeight() > 10) {
        MGuiInfoCollector::Instance()->GetProjectileInSelection(r, targets);
        camera->QueueFocus(targets);
    }
}

void selectRule(Group& targets, int modifier) {
    MGuiInfoCollector* gui = MGuiInfoCollector::Instance();
    MGameOrderDispatcher* orders = MGameOrderDispatcher::Instance();
    // The own-unit filter works on a copy, because the foreign branch needs the targets as they
    // were picked.
    Group candidates(targets);
    if (FilterOwnSelection(candidates)) {
        // Shift adds to the selection and a plain click replaces it. Ctrl does not reach this
        // rule, since the caller sends it to focusRule.
        if (modifier == KEY_SHIFT)
            gui->AddToPlayerSelection(candidates, 0);
        else
            gui->SetPlayerSelection(candidates, 0);
        // Own and foreign selections exclude each other: this branch clears the active selection,
        // and the foreign branch clears the player's own.
        gui->GetActiveSelection()->clear();
        gEventReactor.postEvent("ECLOSE_PRODUCE_MENU");
        orders->PlayResponse(candidates.getMember(0), MGameOrderDispatcher::RESPONSE_SELECT);
    } else if (FilterForeignPick(targets)) {
        gui->NewSelection(&targets);
        gui->GetPlayerSelection(0)->clear();
        const Handle picked = targets.getMember(0);
        if (!(picked == Handle::dummy()))
            gui->SetInspectedUnit(picked);
    }
}

void releaseRule(const Snapshot& s, Group& selection, Group& targets, int modifier) {
    MGameOrderDispatcher* orders = MGameOrderDispatcher::Instance();
    Handle owner;
    int weapon = -1;
    orders->GetOrderOwner(owner, weapon);
    // While done stays true, the dispatcher returns to MOS_SELECT at the end. A case that clears
    // it leaves the order pending, so an attack released over nothing suitable can be aimed again.
    bool done = true;
    switch (s.orderState) {
    case MOS_SELECT:
        selectRule(targets, modifier);
        break;
    case MOS_MOVE: {
        Group kept;
        MMath::MVector3 point;
        // A target that can be followed wins over the ground beneath it. If there is neither, no
        // order goes out, yet the move state still ends.
        if (FilterFollowTargets(targets, &kept, 1))
            orders->DispatchOrderFOLLOW(&selection, &kept);
        else if (pointUnderCursor(s.x, s.y, point))
            orders->DispatchOrderMOVE(&selection, point);
        break;
    }
    case MOS_ATTACK:
    case MOS_GUARD:
    case MOS_HARVEST: {
        Group kept;
        int (*check)(Group&, Group*, int) = s.orderState == MOS_ATTACK  ? FilterAttackTargets
                                            : s.orderState == MOS_GUARD ? FilterGuardTargets
                                                                        : FilterHarvestTargets;
        // Attack and guard need a selection to carry them out. Harvest is passed on even when the
        // selection is empty.
        done = check(targets, &kept, 1) && (s.orderState == MOS_HARVEST || !selection.isEmpty());
        if (!done)
            break;
        if (s.orderState == MOS_ATTACK)
            orders->DispatchOrderATTACK(&selection, &kept);
        else if (s.orderState == MOS_GUARD)
            orders->DispatchOrderGUARD(&selection, &kept);
        else
            orders->DispatchOrderHARVEST(&selection, &kept);
        break;
    }
    case MOS_BUILTIN_ABILITY:
    case MOS_FIRE_SPECIAL: {
        Group ownerGroup(owner);
        // The ship that owns the pending order acts here, not the selection. Weapon 1000 becomes
        // an invasion, and other numbers are fired at the targets. If the filter refuses the
        // targets, nothing is dispatched but the state is still reset.
        if (s.orderState == MOS_FIRE_SPECIAL && weapon == 1000) {
            if (FilterInvadeTargets(ownerGroup, targets, 1))
                orders->DispatchOrderINVADE(&ownerGroup, &targets);
        } else if (FilterSpecialWeaponTargets(ownerGroup, weapon, targets, 1)) {
            orders->DispatchOrderFIRE_SPECIAL_AT_ENTITY(&ownerGroup, &targets, weapon);
        }
        break;
    }
    case MOS_ASSIST:
        orders->DispatchOrderASSIST(&targets);
        // This rule does not reset the assist state after the order.
        done = false;
        break;
    case MOS_PRODUCE_FROM_TARGET: {
        std::string name;
        // This overload yields the name of the unit to create in place of a weapon number.
        orders->GetOrderOwner(owner, name);
        Group ownerGroup(owner);
        if (FilterCarveTargets(targets))
            orders->DispatchOrderCREATE_UNIT_FROM_TARGET(&ownerGroup, &targets, name.c_str());
        break;
    }
    default:
        done = false;
        break;
    }
    if (done)
        orders->SetOrderState(MOS_SELECT, 0);
}

void edgePan(const Snapshot& s) {
    MGUIInterface* gui = MGUIInterface::Instance();
    MBaseControl* screen = gui ? gui->GetMainScreenControl() : nullptr;
    if (!screen)
        return;
    const MRectangle& r = screen->GetDimension();
    float dx = 0.0f;
    float dy = 0.0f;
    // With left 0 and width 1280, x below 5 pans one way and x above 1275 the other; 5 and 1275
    // themselves do not pan.
    if (s.x < r.left + EDGE)
        dx = -PAN_STEP;
    else if (s.x > r.left + r.GetWidth() - EDGE)
        dx = PAN_STEP;
    // Screen y grows downwards while the pan step is positive at the top edge, so the signs are
    // the reverse of those for x.
    if (s.y < r.top + EDGE)
        dy = PAN_STEP;
    else if (s.y > r.top + r.GetHeight() - EDGE)
        dy = -PAN_STEP;
    // This is queued on each call, with zero steps when the pointer is away from the edges.
    MCameraManager::Instance()->QueuePan(dx, dy, 1.0f);
}

void updateCursorShape(const Snapshot& s, int event, int cursorCode) {
    MGuiInfoCollector* gui = MGuiInfoCollector::Instance();
    MBaseControl* screen = gui->GetInfoControl(MAIN_GAME_SCREEN);
    const bool overScreen = screen && screen->IsMouseOver(s.x, s.y) && event == EV_POINTER_MOVE;
    if (!overScreen && event != EV_FLEET_HOVER)
        return;
    const int current = MGameOrderDispatcher::Instance()->GetOrderState();
    // A pending order decides the cursor; the smart-order code counts only in state 0. During a
    // drag no code is asked for, so it is 0 as well.
    const int state = current != 0 ? current : cursorCode;
    if (screen)
        screen->SetCursorForControl(state);
    if (globalCursor)
        globalCursor->SetCursorState(state);
}

} // namespace

bool gameInPlay() {
    Framework* fw = Framework::framework;
    return fw && fw->gameFlow && fw->gameFlow->gameState == GameFlow::PLAY;
}

bool shiftKeyHeld() {
    MGUIInterface* gui = MGUIInterface::Instance();
    return gui && gui->IsShift();
}

int dispatchSmartOrder(Group* selection, Group* targets, int* cursorCode) {
    MGuiInfoCollector* gui = MGuiInfoCollector::Instance();
    const int local = gui->GetActivePlayerID();
    if (!selection || !targets || local == -1 || selection->isEmpty())
        return 0;
    MGameOrderDispatcher* orders = MGameOrderDispatcher::Instance();
    const bool query = cursorCode != nullptr;
    // In a query this writes the code and returns true, which makes the caller skip its dispatch.
    // Otherwise it writes nothing and returns false.
    auto answer = [&](int code) {
        if (query)
            *cursorCode = code;
        return query;
    };
    // The tests from here on run in order of priority, and one matching target decides for the
    // whole group: one dead ship among three hostile ones gives harvest, not attack.
    if (targets->isEmpty()) {
        if (answer(MCMOVE_STATE))
            return 1;
        // A query has already returned, so the move cursor appears even where no ground point
        // exists. In that spot a click gives no order, though the result is still 1.
        int x = 0, y = 0, wheel = 0;
        if (globalCursor)
            globalCursor->GetExactPosition(x, y, wheel);
        MMath::MVector3 point;
        if (pointUnderCursor(x, y, point))
            orders->DispatchOrderMOVE(selection, point);
        return 1;
    }
    if (filterCount(*targets, DeadFilter())) {
        if (answer(MCHARVEST_STATE))
            return 1;
        // The selection is split in two by a filter and its negation, so each ship gets one of the
        // two orders. Organid ships that are neither laboratory nor mothership harvest; the rest
        // follow the same targets.
        Group harvesters(*selection);
        MaterialFilter organic(Ship::ORGANID);
        CategoryFilter specialised(Ship::LABORATORY | Ship::MOTHERSHIP);
        specialised.negate();
        AllOfFilter harvester(&organic, &specialised);
        harvesters.applyFilter(&harvester);
        Group others(*selection);
        AllOfFilter notHarvester(&organic, &specialised);
        notHarvester.negate();
        others.applyFilter(&notHarvester);
        if (!harvesters.isEmpty())
            orders->DispatchOrderHARVEST(&harvesters, targets);
        if (!others.isEmpty())
            orders->DispatchOrderFOLLOW(&others, targets);
        return 1;
    }
    EntityTypeFilter solid(EntityType::SOLID);
    NeutralFilter neutral(local);
    if (filterCount(*targets, AllOfFilter(&solid, &neutral))) {
        // The cursor shows the guard code although the order given is a follow.
        if (!answer(MCGUARD_STATE))
            orders->DispatchOrderFOLLOW(selection, targets);
        return 1;
    }
    if (filterCount(*targets, EntityTypeFilter(EntityType::JUMPGATE))) {
        if (!answer(MCGUARD_STATE))
            orders->DispatchOrderMOVE_TO_ENTITY(selection, targets);
        return 1;
    }
    if (filterCount(*targets, HostileFilter(local))) {
        if (!answer(MCATTACK_STATE))
            orders->DispatchOrderATTACK(selection, targets);
        return 1;
    }
    // The count has to equal the size, so a single other ship in the selection rules out both
    // worker orders below. The selection is not empty here, so the test cannot hold for zero
    // ships.
    const bool allWorkers = filterCount(*selection, CategoryFilter(16)) == selection->getSize();
    PartyFilter own(local);
    CategoryFilter station(Ship::STATION);
    BloodStorageFilter storage;
    if (allWorkers && filterCount(*targets, AllOfFilter(&station, &own))) {
        if (!answer(MCHARVEST_STATE))
            orders->DispatchOrderHARVEST(selection, targets);
    } else if (allWorkers && filterCount(*targets, AllOfFilter(&storage, &own))) {
        if (!answer(MCHARVEST_STATE))
            orders->DispatchOrderSTORE(selection);
    } else if (!answer(MCGUARD_STATE)) {
        // Whatever matched nothing above is guarded, including an own station when the selection
        // is not made up of workers alone.
        orders->DispatchOrderGUARD(selection, targets);
    }
    return 1;
}

int mUpdateGameFrame(lua_State* L) {
    if (!gameInPlay())
        return 0;
    int event = luaargs::toInt(L, 1);
    const int modifier = luaargs::toInt(L, 2);
    // Absence is read from the Lua stack and not from a special number, so any integer may serve
    // as an object id.
    const bool hasObject = !lua_isnil(L, 3) && !lua_isnone(L, 3);
    const int object = luaargs::toInt(L, 3);
    const Snapshot s = takeSnapshot();

    MGuiInfoCollector* gui = MGuiInfoCollector::Instance();
    MGameOrderDispatcher* orders = MGameOrderDispatcher::Instance();
    SelectionRectangle* rect = SelectionRectangle::Instance();
    // A reference to the collector's own group, not a copy: when selectRule clears the player's
    // selection, this changes with it.
    Group& selection = *gui->GetPlayerSelection(0);
    Group targets;
    Group potential;
    int cursorCode = 0;
    const MPoint at(s.x, s.y);

    switch (event) {
    case EV_START_SELECTION:
        rect->Start(at);
        break;
    case EV_END_SELECTION: {
        rect->End(at);
        MRectangle r;
        rect->GetRect(r);
        gui->GetObjectInSelection(r, targets);
        break;
    }
    case EV_ACTION:
        if (s.orderState == MOS_SELECT)
            pickAt(s, targets);
        // The state is reset before the second switch, which therefore tests the snapshot to tell
        // a plain action from one that cancels a pending order.
        orders->SetOrderState(MOS_SELECT, 0);
        break;
    case EV_POINTER_MOVE:
    case EV_FLEET_HOVER:
        if (rect->IsActive()) {
            rect->Resize(at);
        } else if (event == EV_FLEET_HOVER && hasObject) {
            potential.add(gui->FindShip(gui->GetActivePlayerID(), object));
        } else {
            pickAt(s, potential);
        }
        // Passing the cursor code makes this a query, so hovering gives no order.
        if (!rect->IsActive())
            dispatchSmartOrder(&selection, &potential, &cursorCode);
        gui->SetPotentialSelection(&potential);
        break;
    case EV_FLEET_SELECTION:
    case EV_FLEET_ACTION:
        if (hasObject)
            targets.add(gui->FindShip(gui->GetActivePlayerID(), object));
        event = event == EV_FLEET_SELECTION ? EV_END_SELECTION : EV_ACTION;
        break;
    default:
        break;
    }
    rect->UpdateVisibility();

    switch (event) {
    case EV_FOCUS: {
        Group* source = selection.isEmpty() ? gui->GetActiveSelection() : &selection;
        // Copied because focusRule may filter the group or add projectiles to it, and the
        // selection must stay as it is.
        targets = *source;
        focusRule(targets);
        break;
    }
    case EV_END_SELECTION:
        if (modifier == KEY_CTRL) {
            focusRule(targets);
        } else if (modifier == KEY_NORMAL || modifier == KEY_SHIFT) {
            // Stacking follows the shift key as the GUI reports it, not the modifier argument, and
            // is set before the rule so that its dispatches come under it.
            orders->SetStackOrder(s.shift ? 1 : 0);
            releaseRule(s, selection, targets, modifier);
        }
        break;
    case EV_ZOOM_OUT:
    case EV_ZOOM_IN: {
        // A wheel movement is used as it stands, sign included. Without one the event picks -120
        // or 120.
        const int amount = s.wheel != 0 ? s.wheel : event == EV_ZOOM_OUT ? -ZOOM_STEP : ZOOM_STEP;
        MCameraManager::Instance()->QueueZoom(float(amount));
        break;
    }
    case EV_ROTATE:
        MCameraManager::Instance()->QueueRotate(s.delta.x, s.delta.y);
        break;
    case EV_ACTION:
        if (s.orderState == MOS_SELECT) {
            orders->SetStackOrder(s.shift ? 1 : 0);
            dispatchSmartOrder(&selection, &targets, nullptr);
        } else {
            // A fleet action skips the reset in the first switch, so this one ends its pending
            // order.
            orders->SetOrderState(MOS_SELECT, 0);
        }
        break;
    case EV_POINTER_MOVE:
        // Edge panning pauses during a drag, which often ends near the border of the screen.
        if (!rect->IsActive())
            edgePan(s);
        break;
    default:
        break;
    }
    updateCursorShape(s, event, cursorCode);
    return 0;
}

} // namespace MsGUI
