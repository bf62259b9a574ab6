#pragma once

#include "foundation/Handle.h"
#include "foundation/math/MQuat.h"
#include "foundation/math/MVector3.h"
#include "shipai/PidController.h"
#include "world/PhysicsScript.h"

#include <cstdint>

class BehaviourLines;
class File;
class Tag;

// The ship's flight models, made by class name (Ship::setFlightModel picks
// them by number: 0 "Thrust_Heading", 1 "Attached_Detached", 2
// "Speed_Heading"; "RollPitchYaw" by name only). Each writes the next tick
// state of the ship's physics object in advance. Saved blocks write floats
// as the signed integers of their bit patterns, so a load restores them bit
// for bit; readers take keys without regard to case, skip keys they do not
// know and stop before the closing "}" (the entity reader takes it) or at
// the file's end.

// The saved block's lines of a model of these kinds (none for another).
void flightModelLines(PhysicsScript* model, BehaviourLines& out);

// -1, 0 or +1.
float floatSign(float x);
// The float whose bit pattern is the integer of text.
float atoiAsFloat(const char* text);
// Up to n float bit patterns from text into out; the number read.
int readFloatBits(float* out, int n, const char* text);

// The saved and per-tick state of Thrust_Heading, copied whole by clone.
struct ThrustHeadingFields {
    bool poseRequested = false;
    MMath::MVector3 requestedPosition;
    MMath::MQuat requestedOrientation;
    int32_t firstTick = 1;
    float throttle = 0.0f;
    MMath::MVector3 currentHeading;
    MMath::MVector3 targetHeading;
    float agility = 1.0f;
    MMath::MVector3 thrustDirection;
    MMath::MVector3 angularVelocity;
    MMath::MVector3 lastAngularVelocity;
    bool thrustDirectionSet = false;
    bool targetHeadingSet = false;
    PidController yawPid;
    float lateralDrag = -0.5f;
    float verticalDrag = -0.25f;
    float forwardDrag = -0.01f;
    MMath::MVector3 thrustAccumulator;
    MMath::MVector3 heading;
    MMath::MVector3 targetPoint;
    MMath::MVector3 targetDirection;
    int32_t hasTargetPoint = 0;
    float topSpeed = 80.0f;
    float maxTurnRate = 3.14159265f;
    float turnFactor = 1.0f;
    float yawAcceleration = 0.0f;
    float maxYawAcceleration = 0.2f;
    float yawDamping = -0.05f;
    bool velocityMatchPending = false;
    MMath::MVector3 matchedVelocity;
    float speedKick = 0.0f;
};

// The default model: turns toward a target with a PID-controlled yaw rate
// and pushes with the thrust asked during the tick. With a collision tree
// in the world it flies in the horizontal plane with drag and a speed cap;
// without one it flies a simpler 3-D model with a persistent throttle.
class Thrust_Heading : public PhysicsScript, public ThrustHeadingFields {
public:
    // Its bit in PhysicsScript::kinds.
    static const uint32_t KIND = 1u << 0;
    // The model as this kind, null for another.
    static Thrust_Heading* of(PhysicsScript* m) {
        return m && (m->kinds & KIND) ? static_cast<Thrust_Heading*>(m) : nullptr;
    }

    static void* create(void* physicsScriptParams);
    // Reads a saved block from file when given.
    Thrust_Heading(Entity* owner, TickPhysicsObject* object, File* file = nullptr);

    PhysicsScript* clone(Entity* newEntity, TickPhysicsObject* object) override;
    void advance() override;
    bool save(File* file) override;
    // The saved block's lines, for the save and the exact state alike.
    void eachLine(BehaviourLines& out);
    void reset() override;
    void setTargetPoint(const MMath::MVector3* point) override;
    void setAvoidPoint(const MMath::MVector3* point) override;
    void thrust(float amount, const MMath::MVector3* direction) override;
    void setAgility(int value) override;
    float getHeadingErrorDegrees() override;
    void getHeading(MMath::MVector3* out) override;
    float spareQuery(int32_t, int32_t, int32_t, int32_t, int32_t) override { return 0.0f; }
    float getSignedHeadingError() override;
    float getThrustFactor() override;
    void matchVelocity(Handle target) override;
    void setPose(MMath::MVector3 position, MMath::MQuat orientation) override;
    void setTurnFactor(float factor) override { turnFactor = factor; }
    float getTopSpeed() override { return topSpeed; }
    // A one-shot speed along the motion, at most the top speed.
    void setDesiredSpeed(float speed) { speedKick = speed > topSpeed ? topSpeed : speed; }

private:
    Thrust_Heading(const ThrustHeadingFields& source, Entity* owner, TickPhysicsObject* object);
    void read(File* file);
    void advanceCollision();
    void advancePlain();
};

// The saved and per-tick state of Attached_Detached, copied whole by clone.
struct AttachedDetachedFields {
    Handle carrier;
    Tag* carrierTag = nullptr;
    // A read tag (bone id, tag index), found on the carrier once it is there.
    int32_t carrierTagBone = -1;
    int32_t carrierTagIndex = -1;
    int32_t mode = 0;
    Quaternion localOrientation;
    MMath::MVector3 launchDirection{0.0f, 0.0f, 1.0f};
};

// Holds a ship on its carrier (or a tag of the carrier's body) and lets it
// fly off along a launch direction.
class Attached_Detached : public PhysicsScript, public AttachedDetachedFields {
public:
    // Its bit in PhysicsScript::kinds.
    static const uint32_t KIND = 1u << 1;
    // The model as this kind, null for another.
    static Attached_Detached* of(PhysicsScript* m) {
        return m && (m->kinds & KIND) ? static_cast<Attached_Detached*>(m) : nullptr;
    }
    static void* create(void* physicsScriptParams);
    Attached_Detached(Entity* owner, TickPhysicsObject* object, File* file = nullptr);

    PhysicsScript* clone(Entity* newEntity, TickPhysicsObject* object) override;
    void advance() override;
    bool save(File* file) override;
    // The saved block's lines, for the save and the exact state alike.
    void eachLine(BehaviourLines& out);

    virtual void attach(Handle newCarrier, Tag* tag);
    virtual void detach();
    virtual bool isCarrierAlive();
    virtual void launch(const MMath::MVector3* direction);
    virtual void setLocalOrientation(const Quaternion* q);

private:
    Attached_Detached(const AttachedDetachedFields& source, Entity* owner, TickPhysicsObject* object);
};

// The saved and per-tick state of RollPitchYaw, copied whole by clone.
struct RollPitchYawFields {
    float throttle = 0.0f;
    float yaw = 0.0f, pitch = 0.0f, roll = 0.0f;
    float fullYaw = 0.0f, fullPitch = 0.0f, fullRoll = 0.0f;
};

// Flies by roll, pitch and yaw rates that move half-way to their commands
// each tick, and a throttle along the nose.
class RollPitchYaw : public PhysicsScript, public RollPitchYawFields {
public:
    // Its bit in PhysicsScript::kinds.
    static const uint32_t KIND = 1u << 2;
    // The model as this kind, null for another.
    static RollPitchYaw* of(PhysicsScript* m) {
        return m && (m->kinds & KIND) ? static_cast<RollPitchYaw*>(m) : nullptr;
    }
    static void* create(void* physicsScriptParams);
    RollPitchYaw(Entity* owner, TickPhysicsObject* object, File* file = nullptr);

    PhysicsScript* clone(Entity* newEntity, TickPhysicsObject* object) override;
    void advance() override;
    bool save(File* file) override;
    // The saved block's lines, for the save and the exact state alike.
    void eachLine(BehaviourLines& out);

    virtual void setThrottle(float value) { throttle = value; }
    virtual void setFullPitch(float value) { fullPitch = value; }
    virtual void setFullYaw(float value) { fullYaw = value; }
    virtual void setFullRoll(float value) { fullRoll = value; }

private:
    RollPitchYaw(const RollPitchYawFields& source, Entity* owner, TickPhysicsObject* object);
};

// The saved and per-tick state of Speed_Heading, copied whole by clone.
struct SpeedHeadingFields {
    float speed = 3.0f;
    MMath::MVector3 currentHeading;
    MMath::MVector3 targetHeading;
    float agility = 10.0f;
    float travelSpeed = 10.0f;
    float elapsed = 0.0f;
    float duration = 0.0f;
    MMath::MVector3 startPosition;
    MMath::MVector3 targetPosition;
    MMath::MQuat startOrientation;
    MMath::MQuat targetOrientation;
};

// Glides a ship on a timed straight path to a point, turning to a final
// heading on the way.
class Speed_Heading : public PhysicsScript, public SpeedHeadingFields {
public:
    // Its bit in PhysicsScript::kinds.
    static const uint32_t KIND = 1u << 3;
    // The model as this kind, null for another.
    static Speed_Heading* of(PhysicsScript* m) {
        return m && (m->kinds & KIND) ? static_cast<Speed_Heading*>(m) : nullptr;
    }
    static void* create(void* physicsScriptParams);
    Speed_Heading(Entity* owner, TickPhysicsObject* object, File* file = nullptr);

    PhysicsScript* clone(Entity* newEntity, TickPhysicsObject* object) override;
    void advance() override;
    bool save(File* file) override;
    // The saved block's lines, for the save and the exact state alike.
    void eachLine(BehaviourLines& out);
    void setTargetPoint(const MMath::MVector3* point) override;
    void setAvoidPoint(const MMath::MVector3* point) override;
    void setAgility(int a) override { agility = a == 0 ? 0.5f : float(a); }
    float getHeadingErrorDegrees() override;
    void getHeading(MMath::MVector3* out) override;

    virtual void setSpeed(float value) { speed = value; }
    // progress in [0, 1] starts part of the way along.
    virtual void glideTo(const MMath::MVector3* point, const MMath::MVector3* finalHeading, float progress);

private:
    Speed_Heading(const SpeedHeadingFields& source, Entity* owner, TickPhysicsObject* object);
};
