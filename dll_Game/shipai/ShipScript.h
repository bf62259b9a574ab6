#pragma once

#include "foundation/Handle.h"
#include "foundation/TRecycled.h"
#include "shipai/PidController.h"
#include "shipai/Reservation.h"
#include "world/AIScript.h"
#include "world/Group.h"

#include <cstdint>
#include <string>
#include <vector>

class File;
class Message;
class PhysicsScript;
class Ship;
class Tag;

// The action categories a Suspend order and the orders' switching act on.
enum ShipActionCategory {
    CAT_LIFE = 1,
    CAT_FLIGHT = 2,
    CAT_MOVEMENT = 4,
    CAT_HALTING = 8,
    CAT_COMBAT = 16,
    CAT_RESOURCES = 32,
    CAT_INVASION = 64,
    CAT_HEALING = 128,
    CAT_PRODUCTION = 256,
    CAT_BERSERK = 512
};

// The behaviour of every ship: orders arrive as entity messages and are
// carried out through a fixed table of 53 actions, small state machines
// whose handlers run once a tick in id order while they are on.
class ShipScript : public TRecycled<ShipScript, AIScript> {
public:
    enum { NUM_ACTIONS = 53, NUM_SUBSYSTEMS = 5 };
    enum ActionId {
        MAINTENANCE,
        LIFE_SUPPORT,
        DOCKING,
        LAUNCHING,
        FOLLOWING,
        HALTING,
        MOVING,
        MOVE_TO,
        MOVE_TO_ENTITY,
        CHASE,
        BERSERK,
        FIRE_AT_WILL,
        EXPLICIT_ATTACK,
        ATTACK,
        ATTACK_MOVE,
        FIRE_SPECIAL_NOW,
        FIRE_SPECIAL_ENTITY,
        FIRE_SPECIAL_POINT,
        HOLD_POSITION,
        FIRE_SECONDARY,
        GUARD_ENTITY,
        GUARD_POINT,
        GUARD_ATTACK,
        HARVEST,
        CONSUME,
        INVADE,
        DEAD,
        EMBRYO,
        CREATING,
        TURNING_ONLY,
        STOP,
        PREPARING_BLOOD_TRANSFER,
        RECEIVING_BLOOD,
        GIVING_BLOOD,
        LAUNCH,
        STORE,
        HEAL,
        TECHNO_HEAL,
        ICE_HEAL,
        ZOMBI,
        DECOMPOSING,
        FLIGHT_CONTROL,
        UPGRADING,
        COLLECT_ENERGY,
        PRODUCE_SHIP_FROM_TARGET,
        PLAY_DEAD,
        GROW_LAB,
        JUMP_TO_GATE,
        JUMP_FROM_GATE,
        MOVING_EXCLUSIVE,
        STOP_EXCLUSIVE,
        DOCKED_INSIDE_JUMP_GATE,
        FORMATION_MOVING
    };
    // The subsystem bits of Suspend, in the order of their counters.
    enum Subsystem { PILOT = 1, LIFESUPPORT = 2, SWAT = 4, SPECIAL_ABILITIES = 8, ORDERS = 16 };
    enum OrderDoneStatus { SUCCESS = 0, FAILED = 1, POSTPONED = 2, TIMEDOUT = 3, INTERRUPTED = 4 };
    // Message kinds of the order road.
    enum {
        MSG_ORDER = 3,
        MSG_QUEUE_ORDER = 4,
        MSG_ARCADE = 34,
        MSG_GIVE_ME_TAG = 35,
        MSG_IMMEDIATE_LAUNCH = 37
    };
    enum { EVENT_ORDER_DONE = 7, EVENT_UNIT_ACTIVITY = 57 };

    struct Action {
        int32_t categories = 0;
        bool active = false;
        bool starting = false;
        bool stopping = false;
        bool sticky = false;
        bool enabled = true;
        int32_t suspendCount = 0;
        bool blocked = false;
        bool suspendable = true;
    };

    // One order: the queue's elements and the three built-in entries. The
    // arguments are laid out as the template order's parameter structure.
    struct OrderEntry {
        enum { ARGUMENT_BYTES = 300 };
        OrderEntry();
        Handle issuer;
        int32_t code = -1;
        int32_t waiterId = -1;
        int32_t tick = 0;
        float nearRange = 0.0f;
        float farRange = 0.0f;
        int32_t reserved = 0;
        alignas(4) uint8_t args[ARGUMENT_BYTES] = {};

        int32_t intArg(int word) const;
        float floatArg(int word) const;
        Handle handleArg(int word) const;
    };

    // What OrderDone (event 7) carries; handles as their two words.
    struct OrderDoneRecord {
        int32_t orderType;
        int32_t status;
        int32_t value;
        int32_t executorIndex;
        int32_t executorId;
        int32_t commanderIndex;
        int32_t commanderId;
    };

    using Handler = void (ShipScript::*)(int id);
    // The action table: each name with its trailing blank, the categories
    // and the handler.
    struct ActionInfo {
        const char* name;
        int32_t categories;
        Handler handler;
    };
    static const ActionInfo actionTable[NUM_ACTIONS];

    static const char* getClassName() { return "Game.ShipScript"; }
    // The create function registered under "ShipScript".
    static void* create(void* aiScriptParams);
    // The behaviour script of an entity, when it is a ShipScript.
    static ShipScript* of(Entity* e);
    // Kept across ships for the whole match; a new match starts it empty.
    static Group& globalGroup();
    // The stance an idle ship takes: "holdPosition" 18, "guardLocation" 21,
    // "fireAtWill" 11, "holdFire" -1, any other name 18.
    static int stanceOfName(const char* name);
    static const char* defaultStanceName;
    // The module's sound prototypes, in the order the constructor fetches
    // them (-1 before a sound manager exists).
    enum Sound {
        SOUND_HARVEST,
        SOUND_MOTHERSHIP_OPEN,
        SOUND_CONSUME,
        SOUND_DEATH,
        SOUND_BIRTH,
        SOUND_INVALID
    };
    static int soundPrototype(int which);

    // A saved block (or null) is read from state up to its closing line.
    ShipScript(Entity* owner, File* state);
    ~ShipScript() override;
    AIScript* clone(Entity* newEntity) override;
    void start() override;
    void think() override;
    // The lines between the block's two lines, which the engine writes.
    bool save(File* file) override;
    // Requests are answered once the ship has started; none is known yet.
    bool handleRequest(AIRequest*, AIReply*) override { return false; }

    // ---- switching ----
    void switchOn(int id, bool sticky);
    bool switchOff(int id, bool force);
    void stopActions(int mode);
    void switchOver(int id, int newId);
    bool isActionRunning(int id) const;
    void resumeStance();
    const Action& action(int id) const { return actions[id]; }

    // ---- orders ----
    void receiveOrder();
    void queueOrder(const Handle& issuer, int code, const Message& m);
    void executeOrder(int mode);
    void finishOrder(int status, bool report);
    void reportOrderDone(int status, int code, int waiterId, const Handle& issuer);
    void suspendSubsystems(int bits);
    void activateSubsystems();
    void setHealing(bool on);
    void setImmunity(bool on);

    // ---- the tick's readers ----
    void publishCurrentOrder();
    // Index 0 the current order; null past the queue's end.
    const OrderEntry* getQueuedOrder(int index) const;
    int getNumQueuedOrders() const;
    bool getNextMovePoint(float out[3]) const;

    // ---- targeting, ranges and weapons (least forms) ----
    void setTarget(const Handle& h);
    void computeRange(int mode, OrderEntry* entry, bool apply);
    void releaseWeapons();
    void validateTarget();
    // ---- production, upgrades and transfers (least forms) ----
    void updateOrderPanels();
    bool requestProduction(const char* unitName, int waiterId);
    void handleUpgradeOrder(OrderEntry* entry, const Message* m);
    void handleGeneTransferOrder(int code, const Message& m);
    void endPartnerInteraction();

    // A ship being created becomes complete, its buttons up to date.
    void completeCreation();
    // A weapon of the ship fired successfully this tick.
    void noteShot();
    // Hit points at or below this leave a carcass; at or below 0.9 of it
    // the ship is blown apart.
    static float deathThreshold(const Ship& ship);
    // Ends the speed limit a formation set; nothing is limited yet.
    void updateMaxSpeed() {}
    // The ship this one invades or is invaded by; null when none.
    Handle invasionPartner;

    Entity* getOwner() const { return entity; }

    // ---- the object's fields ----
    int32_t pauseCount = 0;
    Action actions[NUM_ACTIONS];
    float destination[3] = {};
    int32_t pendingAction = -1;
    Handle guardTarget;
    float guardPoint[3] = {};
    float guardOffset[3] = {};
    float guardRange = 0.0f;
    int32_t stanceAction = 18;
    Handle cloneHandle;
    int32_t cloneTagIndex = -1;
    OrderEntry* currentOrder = nullptr;
    OrderEntry instantOrder;
    OrderEntry spareOrder;
    OrderEntry heldOrder;
    std::vector<OrderEntry*> orderQueue; // owned, never empty
    int32_t orderMode = 0;
    Ship* ship = nullptr;
    Message* currentMessage = nullptr;
    Tag* targetTag = nullptr;
    Handle target;
    PhysicsScript* flightModel = nullptr;
    int32_t targetTypeBits = 0;
    int32_t targetState = -1;
    Handle jumpGate;
    int32_t idleCount = 0;
    int32_t subsystemSuspensions[NUM_SUBSYSTEMS] = {};
    bool stacking = false;
    bool selfTarget = false;
    bool healing = false;
    bool holdArrived = false;
    int32_t carveMode = 0;
    // The docking records of kinds 10 and 11.
    int32_t dockRecords[2] = {-1, -1};
    int32_t dockRequestType = 0;
    int32_t dockSlotKind = 0;
    bool launchFlag = false;

    // ---- maintenance ----
    bool onTrajectory = false;

    // ---- steering ----
    // The order's band and the own motion the steering reads.
    float lastSteerPoint[3] = {123456.0f, 123456.0f, 123456.0f};
    bool slowMove = false;
    float slowMoveSpeed = 0.0f;
    float nearDistance = 0.0f;
    float farDistance = 0.0f;
    float targetDistance = 0.0f;
    float ownPosition[3] = {};
    float ownVelocity[3] = {};
    // Speed and height control.
    PidController steerPidA{2.7f, 0.5f, 0.0f};
    PidController steerPidB{2.7f, 0.5f, 0.0f};
    // 1 while braking or dodging: others' avoidance takes the ship as standing.
    int32_t braking = 0;
    // The side (signed degrees) of the last free heading avoidance chose.
    int32_t avoidTurn = 0;
    bool inRange = false;
    bool avoidanceEnabled = true;
    float stopDistance = 0.0f;
    bool stopRaisedByPrediction = false;
    bool holdPositionFlag = true;
    bool steeringDisabled = false;
    bool noRangeBraking = false;
    bool dockingFacing = false;
    // The spot reserved at the destination.
    Reservation reservation;

    // One tick toward target, arriving with the horizontal velocity
    // arrivalVelocity (null or zero: stop there).
    void steerTo(const float* target, const float* arrivalVelocity, const float* escortThrust,
                 bool faceTarget);
    // steerTo without a collision tree: the match's obstacle records.
    void steerToPlain(const float* target, const float* arrivalVelocity, const float* escortThrust,
                      bool faceTarget);
    // One tick of braking to a stop.
    void steerHalt();
    // True when the ship must deviate: target, speed and direction then hold
    // the avoidance point, speed and direction.
    bool avoidObstacles(float* target, float* speed, float* direction);
    void applySteering(const float* direction, const float* offset, float amount, bool face, float* facePoint,
                       const float* approach, bool evading);
    float getCruiseSpeed() const;
    void brakingVector(float size, float* out) const;
    void lateralCorrection(const float* avoid, bool sideways, float size, float* along, float* across) const;
    // Plain regime: the push toward the aim (off from the ship, distance
    // away) to arrive with arrivalVelocity, along off and across it.
    void arrivalThrust(const float* off, const float* arrivalVelocity, float distance,
                       const float* escortThrust, float cruise, float* along, float* across) const;
    // Plain regime: true when the match's obstacle records threaten the
    // ship on its way to point, with the way out in avoid; facePoint may be
    // replaced by where the ship should look meanwhile.
    bool predictCollision(const float* point, float* avoid, float* facePoint);
    // The steering's lines of the behaviour's saved block, and their reader
    // (true for a key it knows).
    void saveSteering(File* file) const;
    bool readSteeringLine(const char* key, const char* rest);
    // acos of a.b, negative when b lies on the negative side of a.
    static float signedYawAngle(const float* a, const float* b);
    // Whether the heading at that angle (radians) from the target is free
    // in the last avoidance's table.
    static bool isHeadingFree(float angle);

    // ---- the tick ----
    // The carrier slot the ship sits in (-1 none) and its carrier.
    int32_t carrierSlot = -1;
    Handle carrierHandle;
    Handle selfHandle;
    Handle cargoHandle;
    float upgradePrices[3] = {};
    bool started = false;
    // Read from a saved block: the first start keeps the behaviour.
    bool restored = false;

private:
    struct SavedPublished {
        int32_t code = -1;
        int32_t tick = 0;
        uint8_t arguments[128] = {};
        bool valid = false;
    };
    std::vector<int32_t> savedShip;
    SavedPublished savedPublished[2];
    std::string savedAutoFire;

private:
    // The handlers of the actions built so far; the others do nothing yet.
    void maintenance(int id);
    void lifeSupport(int id);
    void notYet(int) {}
    void callHandler(int id);
    void stopAction(int id);

    OrderEntry& front() { return *orderQueue.front(); }
    void discardBehindFront();
    void takeMessage(OrderEntry& entry, const Message& m, bool withArguments);
    void endOrder(int status);
    bool immobile() const;
    bool validWeaponSlot(int slot) const;
    bool isSelf(const Handle& h) const;
    // A global message to the ship's owner.
    void announce(int message) const;
    void harvestOrder();
    void createFromTargetOrder();
    void cloneOrder(const Message& m);
    void playDead();
    void guardEntityOrder();
    void receiveOrderMode1(int code, const Message& m);
    void receiveOrderMode0(int code, const Message& m);

    // ---- the body (life support) ----
    void takeDamage(Ship& s, Message& m, int now);
    void die(Ship& s, int mode, float blast, float radius);
    void blowApart(Ship& s, float blast, float radius);
    void decay(Ship& s);

    void readState(File* file);
    // The ship's behaviour values read with the block, once the ship exists.
    void restoreShipState();
    void resetBehaviour();
    void initActions();
    void seatInCarrier(Entity* carrier);
    void switchOffMissingUpgrades();
};
