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
class BehaviourLines;
class StateFields;
class Tag;
struct DockingTag;
struct TagLink;
class Weapon;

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
    // What the behaviour file does not keep, in the match's exact state
    // (through its hook): the spot the ship reserved. Nothing for an entity
    // without a ShipScript.
    static void exactStateFields(StateFields& v, Entity& e);
    // Its bit in AIScript::kinds.
    static const uint32_t KIND = 1u << 0;
    // Kept across ships for the whole match; a new match starts it empty.
    static Group& globalGroup();
    // The match's dead ships and the serial the next one takes, for the
    // exact state: a loaded match goes on with both (a removed carcass took
    // its serial along). A new match starts them afresh.
    static void matchStateFields(StateFields& v);
    static void resetMatchLists();
    // The stance an idle ship takes: "holdPosition" 18, "guardLocation" 21,
    // "fireAtWill" 11, "holdFire" -1, any other name 18.
    static int stanceOfName(const char* name);
    static const char* defaultStanceName;
    // The module's sound prototypes, in the order the constructor fetches them.
    enum Sound {
        SOUND_HARVEST,
        SOUND_MOTHERSHIP_OPEN,
        SOUND_CONSUME,
        SOUND_DEATH,
        SOUND_BIRTH,
        SOUND_INVALID
    };

    // A saved block (or null) is read from state up to its closing line.
    ShipScript(Entity* owner, File* state);
    ~ShipScript() override;
    AIScript* clone(Entity* newEntity) override;
    void start() override;
    void think() override;
    // The lines between the block's two lines, which the engine writes.
    bool save(File* file) override;
    // Every line of the saved block in order, for the save and the exact
    // state's digest and dump alike.
    void eachLine(BehaviourLines& out) const;
    // The requests between ships, answered at once; reply may be null.
    bool handleRequest(AIRequest* request, AIReply* reply) override;

    // ---- switching ----
    void switchOn(int id, bool sticky);
    bool switchOff(int id, bool force);
    void stopActions(int mode);
    void switchOver(int id, int newId);
    bool isActionRunning(int id) const;
    const Action& action(int id) const { return actions[id]; }

    // ---- orders ----
    void executeOrder(int mode);
    void finishOrder(int status, bool report);
    void suspendSubsystems(int bits);

    // ---- the tick's readers ----
    // Index 0 the current order; null past the queue's end.
    const OrderEntry* getQueuedOrder(int index) const;
    int getNumQueuedOrders() const;
    bool getNextMovePoint(float out[3]) const;

    // ---- targeting, ranges and weapons ----
    void setTarget(const Handle& h);
    // The band of an entry (nearRange, farRange), or with none of
    // nearDistance and farDistance; modes needing a target do nothing
    // without one.
    void computeRange(int mode, OrderEntry* entry, bool apply);
    // Once a tick: false, and the target dropped, when it is no longer valid.
    bool validateTarget();
    // The distance two entities keep apart.
    static float clearance(Entity* a, Entity* b);
    // Whether the weapon can hit the point (or tag) from the mount; the
    // firing direction, and on failure the reason (0 range, 1 arc).
    bool canAim(int weapon, int mount, const float* point, Tag* tag, bool arcCheck, float* direction,
                int* reason) const;
    void setSpeedLimit(float v);
    void updateMaxSpeed();
    float getMaxSpeed() const;
    void noteLongRangeHit(Entity* attacker, int weapon, float amount);
    // ---- target choice ----
    bool findTarget(float radius, const float* point, bool nearest);
    // ---- production, upgrades and transfers (least forms) ----
    // Why a button of the ship's order panels cannot be used, or its price,
    // in the match's texts; empty when it has nothing to say. Made when the
    // interface reads it, from the state the panels' update read: the tick
    // keeps no texts.
    std::string orderTooltip(int panel, int button) const;

    // ---- requests between ships ----
    enum ShipRequestCode {
        MSG_REQUEST_HARVESTING_PERMISSION = 9,
        MSG_REQUEST_DOCKING_PERMISSION = 10,
        MSG_REQUEST_LAUNCHING_PERMISSION = 11,
        MSG_HARVESTING_PERMISSION_GRANTED = 13,
        MSG_HOLD_ON = 14,
        MSG_DOCKING_PERMISSION_GRANTED = 15,
        MSG_LAUNCHING_PERMISSION_GRANTED = 17,
        MSG_DOCKED = 18,
        MSG_UNDOCKED = 19,
        MSG_DETACH_HARVESTER = 20,
        MSG_PISS_OFF = 21,
        MSG_MARK_FOR_INVASION = 22,
        MSG_PARALIZE = 23,
        MSG_OK_I_SURRENDER = 24,
        MSG_NO_SIR_YOU_CAN_NOT = 25,
        MSG_WE_OWN_YOU_SOLDIER = 26,
        MSG_YOU_CAN_GO_THIS_TIME = 27,
        MSG_SPECIAL_REQUEST = 28,
        MSG_SPECIAL_REQUEST_GRANTED = 29,
        MSG_DISCARD_SPECIAL_REQUEST = 30,
        MSG_LOCATION_REACHED = 31,
        MSG_HERE_IS_YOUR_TAG = 36,
        MSG_RESURECT_SELF = 38,
        MSG_STUN = 39,
        MSG_REGAIN_CONTROL_OF_SELF = 40,
        MSG_BERSERK = 41,
        MSG_STOP_BERSERK = 42,
        MSG_STOP_INVASION = 43,
        MSG_RELOCATE = 44
    };
    // A visitor of the garage, as request 28 carries it; equal by handle
    // and kind.
    struct GarageVisitor {
        int32_t handleIndex = -1;
        int32_t handleId = -1;
        int32_t kind = 0;
        int32_t entered = 0;
        int32_t inUse = 0;
        Handle handle() const { return Handle(handleIndex, handleId); }
        bool sameAs(const GarageVisitor& o) const { return handleId == o.handleId && kind == o.kind; }
    };
    // The special request a docking ship sends its partner (request 28):
    // partner, kind, state (1 asked, 3 granted) and flags; its first five
    // words are the visitor record the partner keeps.
    struct SpecialRequestBlock {
        int32_t partnerIndex = -1;
        int32_t partnerId = -1;
        int32_t kind = -1;
        int32_t entered = 0;
        int32_t inUse = 0;
        int32_t state = 0;
        int32_t flags = 0;
        int32_t reserved[2] = {};
        Handle partner() const { return Handle(partnerIndex, partnerId); }
        enum { WORDS = 9 };
        // The words in the order saves and requests carry them, for reading
        // and writing alike.
        template <class Block, class F> static void eachWord(Block& b, F f) {
            for (auto* w : {&b.partnerIndex, &b.partnerId, &b.kind, &b.entered, &b.inUse, &b.state, &b.flags,
                            &b.reserved[0], &b.reserved[1]})
                f(*w);
        }
    };
    // The ship's slot or tag at a partner; the records are looked up by
    // index on every use, never kept as pointers.
    struct SlotRef {
        int32_t isEntityTag = -1; // 1 entity tag, 0 ship slot, -1 unbound
        int32_t index = -1;
        Handle partner;
        int32_t requestKind = -1;
        int32_t lastRequestKind = -1;
        bool requestFlag = false;
        bool bound() const { return index >= 0 && isEntityTag >= 0; }
    };
    // A permission request to a partner: type 9, 10, 11, 23 or -1.
    struct PendingRequest {
        int32_t type = -1;
        bool sent = false;
        bool granted = false;
        bool refused = false;
        Handle partner;
    };
    // Special request kinds.
    enum { REQ_OPEN = 1, REQ_CLOSE = 16, REQ_SPAWN_EFFECT = 256, REQ_KILL_EFFECT = 4096 };

    // The ship collections hold each ship once.
    static void addOnce(Group& g, const Handle& h);
    // The tag choice of the answering ship.
    int findFreeSlot(int kind) const;

    // ---- slot references ----
    void bindSlot(SlotRef& ref, int index, const Handle& partner, bool entityTag);
    void releaseSlot(SlotRef& ref);
    void setSlotOccupant(const SlotRef& ref, const Handle& h);

    // ---- docking ----
    // true when granted or nothing to ask; side 0 arrival, 1 departure.
    bool specialRequest(int side);
    bool findStoreTarget();
    bool goStore();
    float tagDistance() const;

    // ---- gene and blood transfer ----
    void transferGeneToShip(int geneId, const Handle& receiver);
    void extractGene(int geneId, int destination);
    void abortGeneExtraction(int geneId);
    void receiveGene(int geneId, int source);

    // A ship being created becomes complete, its buttons up to date.
    void completeCreation();

    Entity* getOwner() const { return entity; }

    // ---- steering ----
    // One tick toward target, arriving with the horizontal velocity
    // arrivalVelocity (null or zero: stop there).
    void steerTo(const float* target, const float* arrivalVelocity, const float* escortThrust,
                 bool faceTarget);
    // One tick of braking to a stop.
    void steerHalt();
    // True when the ship must deviate: target, speed and direction then hold
    // the avoidance point, speed and direction.
    bool avoidObstacles(float* target, float* speed, float* direction);
    // Plain regime: the push toward the aim (off from the ship, distance
    // away) to arrive with arrivalVelocity, along off and across it.
    void arrivalThrust(const float* off, const float* arrivalVelocity, float distance,
                       const float* escortThrust, float cruise, float* along, float* across) const;
    // Plain regime: true when the match's obstacle records threaten the
    // ship on its way to point, with the way out in avoid; facePoint may be
    // replaced by where the ship should look meanwhile.
    bool predictCollision(const float* point, float* avoid, float* facePoint);
    // acos of a.b, negative when b lies on the negative side of a.
    static float signedYawAngle(const float* a, const float* b);
    // Whether the heading at that angle (radians) from the target is free
    // in the last avoidance's table.
    static bool isHeadingFree(float angle);

    // ---- a ship's life: production, upgrades, harvest, healing, death ----
    struct ProductionEntry {
        int32_t slot = -1;
        Handle unit;
        float price = 0.0f;
    };
    enum { MAX_PRODUCTION = 15 };
    // A new unit in a free slot, paid by the producer; null when refused.
    Entity* createUnit(const char* prototypeName, const Handle& targetHandle, int productionId);
    // Every dead ship of the match, in the order they died.
    static Group& deadShips() { return globalGroup(); }

    // ---- what others read of the behaviour ----
    Handle invasionPartner() const { return life.invasionPartner; }
    const std::vector<ProductionEntry>& productionLine() const { return production.queue; }
    bool transferDone() const { return dock.transferDone; }
    Handle lastAttacker() const { return combat.lastAttacker; }
    // Braking or dodging: others' avoidance takes the ship as standing.
    bool braking() const { return flight.braking != 0; }

private:
    // The tests that set up states the behaviour reaches only over many
    // ticks reach into the records through this, and only this.
    friend struct ShipScriptInside;

    // The data errors already shown by this ship (bits of their causes).
    uint32_t shownErrors = 0;
    // The ship's links read with a saved block, applied once it exists.
    std::vector<int32_t> savedShipLinks;

    // ---- the object's fields ----
    Ship* ship = nullptr;
    PhysicsScript* flightModel = nullptr;

    // ---- orders: the queue, the three built-in entries and the stance ----
    struct OrderState {
        int32_t pendingAction = -1;
        int32_t stance = 18;
        OrderEntry* current = nullptr;
        OrderEntry instant;
        OrderEntry spare;
        OrderEntry held;
        std::vector<OrderEntry*> queue; // owned, never empty
        int32_t mode = 0;
        Message* message = nullptr;
        int32_t idleCount = 0;
        int32_t subsystemSuspensions[NUM_SUBSYSTEMS] = {};
        int32_t pauseCount = 0;
        // The maintenance found an order to stack behind the current one.
        bool stacking = false;
    } orders;

    struct BayAnimation {
        int32_t kind = 0;
        bool closing = false;
        bool started = false;
    };
    // ---- docking: slots, permissions, launch, gates and blood transfer ----
    struct DockingState {
        // The ship's own docking tags of kinds 10 and 11 (records of its
        // docking table): the pipe it docks by, from its start to its end.
        DockingTag* tagA = nullptr;
        DockingTag* tagB = nullptr;
        int32_t requestType = 0;
        int32_t slotKind = 0;
        bool launchFlag = false;
        Handle jumpGate;
        // The carrier slot the ship sits in.
        SlotRef carrierSlot;
        Handle harvester;
        int32_t harvesterCount = 0;
        Handle invader;
        int32_t invaderOwner = -1;
        Handle invadeTarget;
        bool invadeRequested = false;
        std::vector<GarageVisitor> garageVisitors;
        int32_t garageVisitorCounts[2] = {}; // kinds 1 and 16
        Handle playingSound;
        SlotRef slot;
        int32_t phase = 0;
        PendingRequest pendingRequest;
        float alignOffset[3] = {};
        bool alignMode = false;
        float slotDirection[3] = {0.0f, 0.0f, 1.0f};
        bool turning = false;
        float offset[3] = {};
        SpecialRequestBlock specialRequest;
        // Launch and jump gates.
        int32_t launchPhase = 2;
        bool launchTagOffset = false;
        float exitPoint[3] = {};
        Handle savedTarget;
        PendingRequest savedRequest;
        bool noExitFlight = false;
        bool launchHandedOver = false;
        int32_t jumpPhase = 0;
        bool jumpEffectStarted = false;
        bool holdForDocking = false;
        // Blood transfer.
        bool storing = false;
        float* bloodStore = nullptr;
        float* bloodCapacity = nullptr;
        float lastTransfer = 1.0f;
        bool harvestingGenes = false;
        bool transferDone = false;
        float undockTimer = 0.0f;
        bool baysOpened = false;
        BayAnimation bayAnimation;
        bool bayAnimationEnabled = true;
        Handle transferSound;
        Handle baySound;
    } dock;

    // ---- combat: the target, the weapons' aim, the stances and the guard ----
    struct CombatState {
        // The target and what was known of it when it was taken.
        struct Target {
            Handle handle;
            Tag* tag = nullptr;
            int32_t typeBits = 0;
            int32_t state = -1;
            float clearance = 0.0f;
            int32_t owner = -1;
            int32_t attitude = 0;
            int32_t wasDead = -1;
            int32_t kind = -1;
            int32_t lastValidationTick = 0;
        } target;
        // The order's target is the ship itself.
        bool selfTarget = false;
        int32_t rangeMode = 0;
        OrderEntry* rangeEntry = nullptr;
        float specialRange = 0.0f;
        float weaponRangeFactor = 1.0f;
        float weaponArcFactor = 1.0f;
        float berserkTimer = 0.0f;
        Handle berserkTarget;
        // The aim every weapon slot holds (mode 2: at the target).
        Handle slotTarget;
        int32_t slotAimMode = 0;
        // Set by a shot, cleared by releaseWeapons.
        bool weaponsEngaged = false;
        float attackStart[3] = {};
        bool attackMoveEngaged = false;
        float attackMoveTimer = 0.0f;
        float fireAtWillTimer = 0.0f;
        float holdTimer = 0.0f;
        struct Guard {
            Handle target;
            float point[3] = {};
            float offset[3] = {};
            float range = 0.0f;
            float radius = 400.0f;
            int32_t phase = 0;
            float timer = 0.0f;
            float arrive = 30.0f;
            float leash = 150.0f;
            bool engaged = false;
            // Owner, attitude and type of the guarded entity when the guard began.
            int32_t owner = -1;
            int32_t attitude = 0;
            int32_t typeBits = 0;
            bool wasDead = false;
        } guard;
        float secondaryTimer = 0.0f;
        int32_t specialSlot = -1;
        bool specialFired = false;
        int32_t lastSpecialFireTick = -1;
        // The hostile ships around, refilled by the scans.
        Group nearby;
        Group berserkGroup;
        // Hostile ships seen by the last scan; refreshed once a second (the
        // time of the last refresh, in seconds).
        int32_t threatCount = 0;
        float threatTimer = 0.0f;
        Handle lastAttacker;
    } combat;

    // ---- flight: arrival, the formation and the steering ----
    struct FlightState {
        bool onTrajectory = false;
        bool halted = false;
        bool arrived = false;
        bool steerStopped = false;
        // 1 idle, 2 running: what the engine effects show.
        int32_t engineLevel = 1;
        // Where the movement order goes.
        float destination[3] = {};
        bool holdArrived = false;
        // The formation: slot, path start, speed, reference points and flags.
        struct Formation {
            float point[3] = {};
            float anchor[3] = {};
            float refA[3] = {};
            float refB[3] = {};
            float speed = 0.0f;
            bool speedSet = false;
            bool line = false;
            bool pathActive = false;
            bool onLine = false;
            bool hold = false;
        } formation;
        bool dockSteerFlag = false;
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
    } flight;

    // ---- the tick ----
    Handle selfHandle;
    bool started = false;
    // Read from a saved block: the first start keeps the behaviour.
    bool restored = false;

    // ---- production: the line, cloning, upgrades and birth ----
    struct ProductionState {
        Handle clone;
        int32_t cloneTag = -1;
        float upgradePrices[3] = {};
        std::vector<ProductionEntry> queue;
        bool effectStarted = false;
        // 0 while the solid is still to be carved, 1 once its unit exists.
        int32_t carveMode = 0;
        bool scaledGrowth = false;
        int32_t birthValue = 0;
        int32_t birthHitPoints = 0;
        Handle birthSound;
    } production;
    // ---- life: harvest, healing, invasion, death and decay ----
    struct LifeState {
        Handle harvestTarget;
        Group healGroup;
        int32_t lastHealScan = 0;
        bool healEffect = false;
        bool invadeStarted = false;
        float invadeTimer = 0.0f;
        bool invadeSoundOn = false;
        Handle carvedSolid;
        float decayTimer = 0.0f;
        int32_t consumerCount = 0;
        Handle consumerHandle;
        float zombieTimer = 0.0f;
        bool zombieAwake = false;
        // Where the ship joined the dead ships, so a loaded match keeps the order.
        int32_t deadSerial = -1;
        bool healing = false;
        // The ship this one invades or is invaded by; dummy when none.
        Handle invasionPartner;
        // The cargo container a dying ship left.
        Handle cargo;
    } life;

    // Read through action(); changed only by switching, suspension and the handlers.
    Action actions[NUM_ACTIONS];
    struct SavedPublished {
        int32_t code = -1;
        int32_t tick = 0;
        uint8_t arguments[128] = {};
        bool valid = false;
    };
    std::vector<int32_t> savedShip;
    std::vector<int32_t> savedShipLife;
    // Hit points, their maximum and the blood carried, exactly.
    std::vector<int32_t> savedShipHealth;
    // Five words an upgrade entry.
    std::vector<int32_t> savedUpgrades;
    SavedPublished savedPublished[2];
    std::string savedAutoFire;

private:
    // ---- the helpers of the actions, used only within the behaviour ----
    // The module's sound prototypes (-1 before a sound manager exists).
    static int soundPrototype(int which);
    // ---- switching ----
    void resumeStance();
    // ---- orders ----
    void setHealing(bool on);
    void receiveOrder();
    void queueOrder(const Handle& issuer, int code, const Message& m);
    void reportOrderDone(int status, int code, int waiterId, const Handle& issuer);
    void activateSubsystems();
    void setImmunity(bool on);
    // ---- the tick's readers ----
    void publishCurrentOrder();
    // ---- targeting, ranges and weapons ----
    void releaseWeapons();
    void releaseDisabledWeapons();
    void aimWeaponSlotsAtTarget();
    float shortestWeaponRange() const;
    void setEngineEffects(float speed);
    void followFormationPath();
    // True while the target is set and not lost.
    bool hasValidTarget() const { return combat.target.state != 3 && combat.target.state != -1; }
    // The ship's running parameter block of a weapon (the definition's
    // while it has none); null outside the table.
    const Weapon* weaponBlock(int weapon) const;
    // ---- target choice ----
    void scanNearby(float radius, const float* point);
    // The sensor range of the ship's combat searches.
    float sensorRange() const;
    // ---- production, upgrades and transfers (least forms) ----
    bool requestProduction(const char* unitName, int waiterId);
    void updateOrderPanels();
    void handleUpgradeOrder(OrderEntry* entry, const Message* m);
    void handleGeneTransferOrder(int code, const Message& m);
    void endPartnerInteraction();
    // ---- requests between ships ----
    // The kind of a special request word ("open", "closeAndEffect", ...);
    // -1 for none of the six.
    static int specialRequestKind(const char* word);
    int nearestFreeTag(const Handle& requester, bool any) const;
    int nearestHitTag(const Handle& requester) const;
    // ---- slot references ----
    // The partner's slot record (ship slot) or tag link (entity tag) of a
    // reference; null when unbound, out of the partner's tables or gone.
    DockingTag* slotRecord(const SlotRef& ref) const;
    TagLink* tagRecord(const SlotRef& ref) const;
    Tag* slotTag(const SlotRef& ref) const;
    bool slotOccupied(const SlotRef& ref) const;
    bool slotOccupantIs(const SlotRef& ref, const Handle& h) const;
    void clearSlotOccupant(const SlotRef& ref);
    int slotMode(const SlotRef& ref) const;
    bool slotLinked(const SlotRef& ref) const;
    bool slotLinkedOut(const SlotRef& ref) const;
    // ---- docking ----
    // Leaves the carrier first: true while the launch runs and the action
    // must wait; the action and its argument resume afterwards.
    bool leaveCarrierFirst(int actionId, bool flag);
    void setPendingRequest(int type, const Handle& partner);
    bool sendPendingRequest();
    void askForTag(const Handle& partner, int kind);
    void sendSlotNotice(bool useCarrierSlot);
    bool linkedSlotFree(int side) const;
    void leaveSlot(int side);
    bool sendRequestTo(AIRequest& request, const Handle& to);
    void discardSpecialRequest();
    // The point a launched ship flies to from the slot tag at.
    void launchExitPoint(const float* at, Entity* partner, float* out);
    // A data error shown once per ship and cause, afterwards only logged.
    void dataError(int cause, const char* text);
    // ---- gene and blood transfer ----
    void harvestGene();
    void openBays(int kind, bool closing);
    Handle playSound(int prototype);
    void stopSound(Handle& sound);
    void restoreShipLinks();
    // Hit points at or below this leave a carcass; at or below 0.9 of it
    // the ship is blown apart.
    static float deathThreshold(const Ship& ship);
    // Finds the ship's own docking tags of kinds 10 and 11 on its docking
    // table (none without a ship).
    void findDockTags();
    // ---- steering ----
    // The steering's lines of the behaviour's saved block, and their reader
    // (true for a key it knows).
    void saveSteering(BehaviourLines& out) const;
    bool readSteeringLine(const char* key, const char* rest);
    // steerTo without a collision tree: the match's obstacle records.
    void steerToPlain(const float* target, const float* arrivalVelocity, const float* escortThrust,
                      bool faceTarget);
    void applySteering(const float* direction, const float* offset, float amount, bool face, float* facePoint,
                       const float* approach, bool evading);
    float getCruiseSpeed() const;
    void brakingVector(float size, float* out) const;
    void lateralCorrection(const float* avoid, bool sideways, float size, float* along, float* across) const;
    // ---- a ship's life: production, upgrades, harvest, healing, death ----
    void executeUpgrade(int type, bool abort, int waiterId, OrderEntry* entry);
    // The cargo container of a dying ship's items.
    void dropCargo();
    void advanceProductionLine();
    // The producer released the unit (its Launching order, or null).
    void bornFromProduction(const Message* launching);

    // The handlers of the actions built so far; the others do nothing yet.
    void maintenance(int id);
    void lifeSupport(int id);
    // ---- docking, launch and gates ----
    void docking(int id);
    void dockAtSlot();
    void launching(int id);
    void launch(int id);
    void jumpToGate(int id);
    void dockedInsideJumpGate(int id);
    void jumpFromGate(int id);
    void flightControl(int id);
    void giveUpLaunch(Entity* carrier);
    void setComputerPlayerShip(bool away);
    // ---- blood transfer ----
    void preparingBloodTransfer(int id);
    void receivingBlood(int id);
    void givingBlood(int id);
    bool transferStep(Action& a, bool Ship::*flag, bool& first);
    void saveDocking(BehaviourLines& out) const;
    bool readDockingLine(const std::string& key, const std::vector<std::string>& tokens);
    // A growing laboratory has no action of its own: the order is taken and
    // nothing else happens.
    void growLab(int) {}
    // ---- targeting and chase ----
    void moveTo(int id);
    void halting(int id);
    void chase(int id);
    void berserk(int id);
    void explicitAttack(int id);
    void turningOnly(int id);
    // ---- movement orders ----
    void moving(int id);
    void movingExclusive(int id);
    void formationMoving(int id);
    void moveToEntity(int id);
    void following(int id);
    void stop(int id);
    void stopExclusive(int id);
    void endMove(int status);
    // ---- combat ----
    void fireAtWill(int id);
    void holdPosition(int id);
    void guardPointAction(int id);
    void attack(int id);
    void attackMove(int id);
    void guardEntity(int id);
    void guardAttack(int id);
    void fireSecondary(int id);
    void fireSpecialNow(int id);
    void fireSpecialEntity(int id);
    void fireSpecialPoint(int id);
    void guardReturn(int from);
    void refreshThreats();
    bool threatsNear() const;
    // Raises event 27 when the shot was a hostile act toward the target.
    void hostileAct(int weapon, Entity* victim);
    // The first launcher that accepts the weapon and can hit the point or
    // tag (any launcher when point and tag are null); -1 none.
    int findLauncher(int weapon, const float* point, Tag* tag, bool exactFirst, float* direction) const;
    void fireSpecial(int id, int mode);
    void callHandler(int id);
    void stopAction(int id);

    OrderEntry& front() { return *orders.queue.front(); }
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

    // ---- the body (life support) and death ----
    void takeDamage(Ship& s, Message& m, int now);
    void dieMessage(Ship& s, Message& m);
    void deathSequence();
    void holdStill();
    // Damage without blame to everything within radius but the ship.
    void burst(float amount, float radius);
    void undoGeneTransfers();
    // A unit of the line given up: refund, genes to the pool, unit removed.
    void cancelProduction(const ProductionEntry& entry);
    void refund(int technology, float price);
    void endCloning(bool abort);
    void releaseDocking();
    void joinDeadShips();
    // ---- production and life-state actions ----
    void dead(int id);
    void zombi(int id);
    void decomposing(int id);
    void embryo(int id);
    void creating(int id);
    void upgrading(int id);
    void collectEnergy(int id);
    void heal(int id);
    void technoHeal(int id);
    void iceHeal(int id);
    void playDeadAction(int id);
    void produceShipFromTarget(int id);
    void invade(int id);
    void harvest(int id);
    void consume(int id);
    void store(int id);
    // The bays close and the harvest sound plays when a transfer ran.
    void endTransfer();
    void updateUpgradeButtons(int type, int change);
    void resetPanelButtons();
    void saveLife(BehaviourLines& out) const;
    bool readLifeLine(const std::string& key, const std::vector<std::string>& tokens);
    void restoreShipLife();

    void readState(File* file);
    // The words of the behaviour's own lines, in their order: one list each
    // that the save writes and the load reads (ShipScriptState.cpp).
    template <class Words> void stateLine(Words& words);
    template <class Words> void lifeLine(Words& words);
    template <class Words> void targetingLine(Words& words);
    template <class Words> void combatLine(Words& words);
    template <class Words> void handlesLine(Words& words);
    template <class Words> void pointsLine(Words& words);
    template <class Words> void suspensionsLine(Words& words);
    template <class Words> void combatHandlesLine(Words& words);
    template <class Words> void combatPointsLine(Words& words);
    template <class Words> void specialRequestLine(Words& words);
    // The ship's own values in the "ship" and "shipLife" lines, restored
    // once the ship exists.
    template <class Words> static void shipLine(Ship& ship, Words& words);
    template <class Words> static void shipLifeLine(Ship& ship, Words& words);
    void saveCombat(BehaviourLines& out) const;
    bool readCombatLine(const std::string& key, const std::vector<std::string>& tokens);
    // The ship's behaviour values read with the block, once the ship exists.
    void restoreShipState();
    void resetBehaviour();
    void initActions();
    void seatInCarrier(Entity* carrier);
    void switchOffMissingUpgrades();
};

static_assert(sizeof(ShipScript::SpecialRequestBlock) == 36, "the special request travels as 36 bytes");
static_assert(sizeof(ShipScript::GarageVisitor) == 20, "the visitor record is five words");
