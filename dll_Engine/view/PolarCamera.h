#pragma once

#include "foundation/Handle.h"
#include "foundation/TRecycled.h"
#include "view/Camera.h"
#include "world/Group.h"

class Random;

// The orbit camera of the in-game camera controller: free (moved and turned
// around a point ahead of it), focusing (easing towards the orbit position
// around an entity, a group or a point) or focused (orbiting the target).
// Its shake draws from a generator of the camera code's own, re-seeded from
// the framework's seed by every new polar camera, so the simulation's
// generator is never advanced by a view.
class PolarCamera : public TRecycled<PolarCamera, Camera> {
public:
    enum TargetType { ENTITY = 0, GROUP = 1, POINT = 2 };
    enum { FREE = 0, FOCUSING = 1, FOCUSED = 2 };

    PolarCamera(float fov, const float* position, const Quaternion* orientation);
    ~PolarCamera() override = default;

    static const char* getClassName() { return "PolarCamera"; }
    // The shake generator shared by every polar camera.
    static Random& shakeRandom();

    bool isFocused() const { return state == FOCUSING || state == FOCUSED; }
    int getState() const { return state; }
    TargetType getTargetType() const { return targetType; }
    const Handle& getTargetEntity() const { return targetEntity; }
    Group* getTargetGroup() { return &targetGroup; }
    bool isUpAligned() const { return upAligned; }
    void setUpAlignment(bool a) { upAligned = a; }
    void setQuakeStrength(float degrees) { quakeStrength = degrees; }
    void setZoomLimits(float minFactor, float maxFactor) {
        minZoomFactor = minFactor;
        maxZoomFactor = maxFactor;
    }

    bool focus(Handle h);
    bool focus(Group* g);
    void focus(const float* point);
    void MoveCamera(const MMath::MVector3& v);
    void defocus();
    void zoom(float a);
    void move(float vx, float vy, float vz);
    void rotate(float yaw, float pitch, float freeDistance);
    void advance();
    bool getTargetSphere(float* centre, float* radius);

    using Camera::set;
    void set(TickPhysicsObject* p);
    void set(Camera* other);
    void set(Entity* entity);

    TargetType targetType;
    int state;
    float focusTimer;
    bool upAligned;
    float quakeStrength;
    float quakeSignYaw;
    float quakeSignPitch;
    Handle targetEntity;
    Group targetGroup;
    float targetPoint[3];
    float targetCentre[3];
    float distance;
    float collisionDistance;
    float maxZoomFactor;
    float minZoomFactor;
    float maxDistance;
    float minDistance;
    float collisionPoint[3];

private:
    void checkState();
    // The single entity of an entity target or a one-member group, or null.
    Entity* singleTarget();
};
