#pragma once

#include "foundation/Handle.h"
#include "foundation/math/MVector3.h"
#include "world/Message.h"

#include <string>

class Gene;
class LuaScript;
class Group;
class Messenger;
class Ship;

namespace MsGUI {

// What the next left click in the 3D view does.
enum MGAME_ORDER_STATE {
    MOS_SELECT = 0,
    MOS_MOVE = 1,
    MOS_ATTACK = 2,
    MOS_GUARD = 3,
    MOS_BUILTIN_ABILITY = 4,
    MOS_HARVEST = 5,
    MOS_FIRE_SPECIAL = 6,
    MOS_ASSIST = 7,
    MOS_PRODUCE_FROM_TARGET = 8
};

// The words of one order message: the waiter (-1, nobody waits), the
// template order's index, its values, and the trailing zero word(s).
// Handles take two words, points three float bit patterns, names 64
// zero-padded words. Pointer-free, so the words go over the wire as they are.
class OrderWords {
public:
    explicit OrderWords(int templateOrder);
    OrderWords& word(int32_t value);
    OrderWords& handle(const Handle& h);
    OrderWords& point(const MMath::MVector3& p);
    // False, the words unchanged, for a null name or one longer than 255.
    bool name(const char* text);
    // Closes the order with that many zero words.
    OrderWords& end(int trailing = 1);
    const Message::Parameter* data() const { return words; }
    int count() const { return n; }

private:
    Message::Parameter words[Message::NUM_PARAMETERS];
    int n = 0;
};

// Turns what the local player does on the battle screen into unit orders.
// Every order leaves as one message of words through the messenger, to the
// selection or to single ships; the interface itself changes nothing.
class MGameOrderDispatcher {
public:
    enum { MSG_ORDER = 3, MSG_QUEUE_ORDER = 4, MSG_ASSIST = 48, MSG_DISMISS = 49 };
    enum { EVENT_ASSIST = 25, EVENT_DISMISS = 26, EVENT_PRODUCE_GENE = 58, EVENT_SELL_GENE = 59 };
    // Where a gene goes or comes from.
    enum { GENE_AT_ENTITY = 0, GENE_TO_POOL = 1, GENE_TO_SELL_BASKET = 2, GENE_TO_HEAL_SHIP = 3 };
    // The template orders the dispatches issue.
    enum {
        ORDER_ATTACK = 0,
        ORDER_STOP = 1,
        ORDER_MOVE_TO_ENTITY = 3,
        ORDER_MOVE_TO_LOCATION = 5,
        ORDER_FOLLOW = 10,
        ORDER_GUARD = 12,
        ORDER_FIRE_SPECIAL_AT_ENTITY = 15,
        ORDER_FIRE_SPECIAL_NO_TARGET = 17,
        ORDER_HARVEST = 19,
        ORDER_STORE = 20,
        ORDER_HEAL = 21,
        ORDER_HOLD_POSITION = 22,
        ORDER_HOLD_FIRE = 23,
        ORDER_CREATE_UNIT = 24,
        ORDER_INVADE = 26,
        ORDER_ABORT_PRODUCTION = 27,
        ORDER_UPGRADE = 29,
        ORDER_CREATE_UNIT_FROM_TARGET = 31,
        ORDER_BUILT_IN_ABILITY = 36,
        ORDER_BUILT_IN_ABILITY_NO_TARGET = 37,
        ORDER_TRANSFER_GENE_TO_SHIP = 39,
        ORDER_EXTRACT_GENE = 40,
        ORDER_RECEIVE_GENE = 42
    };
    // The response sounds of a ship's voice.
    enum {
        RESPONSE_ATTACK = 0,
        RESPONSE_MOVE = 1,
        RESPONSE_STOP = 2,
        RESPONSE_SELECT = 3,
        RESPONSE_HEALING = 5
    };
    static constexpr int NUM_LISTENED = 11;
    static const int LISTENED_EVENTS[NUM_LISTENED];

    // The one dispatcher, created on first use and kept.
    static MGameOrderDispatcher* Instance();
    ~MGameOrderDispatcher();
    MGameOrderDispatcher(const MGameOrderDispatcher&) = delete;
    MGameOrderDispatcher& operator=(const MGameOrderDispatcher&) = delete;

    // Publishes the battle screens' 44 Lua functions and 15 constants on the
    // game's Lua state (MGameOrderDispatcherLua.cpp).
    void RegisterLuaFunctions();
    void RegisterLuaFunctions(LuaScript& script);
    // Plays that response of the ship (a RESPONSE_ value).
    void PlayResponse(const Handle& ship, int response) { playResponse(ship, response); }

    // Back to selecting, no pending order; listens to the interface
    // requests again.
    void InitGameOrderDispatcher();

    int GetOrderState() const { return orderState; }
    // A state, or -1: the button's order goes out at once.
    void SetOrderState(int state, int button);
    void SetStackOrder(int stack) { stackOrders = stack; }
    int GetStackOrder() const { return stackOrders; }
    void SetOrderOwner(const Handle& ship, int weapon) {
        orderOwner = ship;
        orderOwnerWeapon = weapon;
    }
    void SetOrderOwner(const Handle& ship, const std::string& unitName) {
        orderOwner = ship;
        orderOwnerUnitName = unitName;
    }
    void GetOrderOwner(Handle& ship, int& weapon) const {
        ship = orderOwner;
        weapon = orderOwnerWeapon;
    }
    void GetOrderOwner(Handle& ship, std::string& unitName) const {
        ship = orderOwner;
        unitName = orderOwnerUnitName;
    }
    void SetAssistantID(int party) { assistantID = party; }
    int GetAssistantID() const { return assistantID; }

    // ---- the dispatches ----
    void DispatchOrderSTOP(Group* group);
    void DispatchOrderHOLD_FIRE(Group* group, int on);
    void DispatchOrderHOLD_POSITION(Group* group);
    void DispatchOrderABORT_PRODUCTION(Group* group);
    void DispatchOrderSTORE(Group* group);
    void DispatchOrderHEAL(Group* group, int on);
    void DispatchOrderUPGRADE(Group* group, int type, int abort);
    void DispatchOrderBUILT_IN_ABILITY_NO_TARGET(Group* group, int weapon);
    void DispatchOrderFIRE_SPECIAL_NO_TARGET(Group* group, int weapon);
    void DispatchOrderCREATE_UNIT(Group* group, const char* name);
    void DispatchOrderGUARD(Group* group, Group* target);
    void DispatchOrderFOLLOW(Group* group, Group* target);
    void DispatchOrderMOVE_TO_ENTITY(Group* group, Group* target);
    void DispatchOrderATTACK(Group* group, Group* target);
    void DispatchOrderHARVEST(Group* group, Group* target);
    void DispatchOrderINVADE(Group* invader, Group* target);
    void DispatchOrderBUILT_IN_ABILITY(Group* group, Group* target, int weapon);
    void DispatchOrderFIRE_SPECIAL_AT_ENTITY(Group* group, Group* target, int weapon);
    void DispatchOrderCREATE_UNIT_FROM_TARGET(Group* group, Group* target, const char* name);
    void DispatchOrderMOVE(Group* group, const MMath::MVector3& destination);
    // Asks the assisting party for help at the target; the request is
    // recorded even without a target.
    void DispatchOrderASSIST(Group* target);
    void DispatchOrderDISMISS(int party);
    // Moves the game camera over the plane; y is not used.
    void DispatchOrderMOVE_CAMERA(float x, float y, float z);
    // The gene dispatches: production and quick sale are player commands
    // (events 58 and 59, which the match state performs); a ship's gene
    // goes to the sell basket by an order (always kind 3).
    void DispatchProduceGene(const Gene* gene);
    void DispatchSellGene(const Gene* gene);
    void DispatchSellGene(const Handle& ship, const Gene* gene);
    // A gene from ship to ship, to the gene pool or from it (a handle that
    // resolves to nothing is the pool); a negative id is a blueprint.
    void DispatchTransferGene(const Handle& from, const Handle& to, int geneId);

    // Whether the ship has that template order on an enabled panel button.
    int AcceptsOrder(int templateOrder, const Handle& ship);
    int AcceptsOrderButton(int button, const Handle& ship);

    // The kind of a unit order: queued while stacking.
    int orderKind() const { return stackOrders ? MSG_QUEUE_ORDER : MSG_ORDER; }
    // The session's delay in a network game, 1 otherwise.
    static int orderDelay();

private:
    MGameOrderDispatcher();
    void registerListeners();
    // Reads the button's check box, refreshes the order panel and sets the
    // box again; may turn state to 0. Answers whether the box was just
    // switched on.
    int refreshOrderButton(int& state, int button);
    void unregisterListeners();
    // One order to every member of the group, or to one ship.
    void sendToGroup(Group* group, const OrderWords& words, int kind);
    void sendTo(const Handle& ship, const OrderWords& words, int kind);
    // One order to member 0 of the group.
    void sendToFirst(Group* group, const OrderWords& words);
    // Plays that response of the ship.
    void playResponse(const Handle& ship, int response);
    void playResponseOfFirst(Group* group, int response);

    int orderState = 0;
    Handle orderOwner;
    int orderOwnerWeapon = -1;
    int stackOrders = 0;
    std::string orderOwnerUnitName;
    int assistantID = -1;
    // The messenger the listeners were registered with.
    Messenger* listenedOn = nullptr;
};

// The own-unit filter of the selections: the local party's ships that are
// not dead; 1 when any remain.
int KeepOwnLiveShips(Group& group);
// The ships whose own order panel has that template order on an enabled
// button.
bool shipAcceptsOrder(Ship* ship, int templateOrder);
// Keeps the entities present in space (not docked inside a ship); 1 when
// any remain.
int KeepPresentEntities(Group& group);
// The order of selection displays: stations, motherships, laboratories,
// workers, then the rest by radius; ties by handle, larger first.
int CompareSelectionOrder(const Handle& a, const Handle& b);

} // namespace MsGUI

class Filter;

namespace MsGUI {

// ---- target checks: 1 when a target remains (then copied into out) ----
int FilterAttackTargets(Group& targets, Group* out, int announce);
int FilterGuardTargets(Group& targets, Group* out, int announce);
int FilterFollowTargets(Group& targets, Group* out, int announce);
int FilterHarvestTargets(Group& targets, Group* out, int announce);
int FilterCarveTargets(Group& targets);
// The targets the invader (member 0 of its group) may invade: ships of a
// lower invasion level.
int FilterInvadeTargets(Group& invaderGroup, Group& targets, int announce);
// The targets the owner's (member 0) weapon may be fired at.
int FilterSpecialWeaponTargets(Group& ownerGroup, int weapon, Group& targets, int announce);
// Applies the filter (negated first when keepPassing is 0); announces the
// message when that removed every member.
void FilterGroupAnnounced(Group& group, Filter& filter, int keepPassing, int announce, int message);
// Removes the order's receivers, selection group 0, when it is one unit.
void RemoveActiveSelectionFromTargets(Group& targets, int announce, int message);

// ---- selection filters ----
int FilterOwnSelection(Group& group);
int FilterForeignPick(Group& group);

} // namespace MsGUI
