#pragma once

#include "foundation/Handle.h"
#include "shipai/PidController.h"
#include "shipai/Reservation.h"
#include "world/AIScript.h"
#include "world/Group.h"

#include <cstdint>

class File;
class Message;
class Ship;

// The behaviour script of a ship. Least form: the ship's body (damage,
// damage over time, healing, death and the wreck's decay), the completion
// of a creation and the record of its shots; orders and the ship behaviour's
// actions come later.
class ShipScript : public AIScript {
public:
    // One order of the ship's queue: its code (-1 none), the tick it came
    // and its arguments as the template lays them out.
    struct OrderEntry {
        enum { ARGUMENT_BYTES = 128 };
        int32_t code = -1;
        int32_t tick = 0;
        uint8_t arguments[ARGUMENT_BYTES] = {};
    };
    enum { MAX_QUEUED = 16 };

    // The create function registered under "ShipScript".
    static void* create(void* aiScriptParams);
    // The behaviour script of an entity, when it is a ShipScript.
    static ShipScript* of(Entity* e);
    // Kept across ships for the whole match; a new match starts it empty.
    static Group& globalGroup();

    explicit ShipScript(Entity* owner);
    AIScript* clone(Entity* newEntity) override;
    void think() override;
    // The engine writes the block's lines; a loaded ship rebuilds its
    // behaviour from its ship state.
    bool save(File*) override { return true; }
    // Requests this form does not know are refused.
    int handleRequest(int, void*) override { return 0; }

    // A ship being created becomes complete, its buttons up to date.
    void completeCreation();
    // A weapon of the ship fired successfully this tick.
    void noteShot();

    // Hit points at or below this leave a carcass; at or below 0.9 of it
    // the ship is blown apart.
    static float deathThreshold(const Ship& ship);

    // The entry at that place of the queue (0 the current order); null past
    // its end.
    const OrderEntry* getQueuedOrder(int index) const;
    int getNumQueuedOrders() const { return numQueued; }
    // Ends the speed limit a formation set; nothing is limited yet.
    void updateMaxSpeed() {}
    // The ship this one invades or is invaded by; null when none.
    Handle invasionPartner;

    // ---- steering ----
    // The order's band and the own motion the steering reads (the ship
    // behaviour's order record holds the same names: keep one of each).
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
    // The steering's lines of the behaviour's saved block, and their reader
    // (true for a key it knows).
    void saveSteering(File* file) const;
    bool readSteeringLine(const char* key, const char* rest);
    // acos of a.b, negative when b lies on the negative side of a.
    static float signedYawAngle(const float* a, const float* b);
    // Whether the heading at that angle (radians) from the target is free
    // in the last avoidance's table.
    static bool isHeadingFree(float angle);

private:
    Ship* ship() const;
    void takeDamage(Ship& s, Message& m, int now);
    void die(Ship& s, int mode, float blast, float radius);
    void blowApart(Ship& s, float blast, float radius);
    void decay(Ship& s);

    OrderEntry queue[MAX_QUEUED];
    int numQueued = 0;
};
