#pragma once

#include "foundation/TRecycled.h"

class BoneAnimation;
class TickPhysicsObject;

// One independently moving part of a body; the pose of sector 0 is the
// entity's pose, written by its flight model.
class PhysicsSector : public TRecycled<PhysicsSector> {
public:
    // Takes the pose.
    PhysicsSector(int index, TickPhysicsObject* pose) : index(index), pose(pose) {}
    // Same index, a copy of the pose, no animation.
    PhysicsSector(const PhysicsSector& other);
    PhysicsSector& operator=(const PhysicsSector&) = delete;
    ~PhysicsSector();

    // Rotates the pose records.
    void advance();
    // Stores the animation (not owned) and restarts its clock.
    void setAnimation(BoneAnimation* animation);
    // Forgets the animation (when its skeletal animation goes).
    void clearAnimation() { animation = nullptr; }

    int getIndex() const { return index; }
    TickPhysicsObject* getPose() const { return pose; }
    BoneAnimation* getAnimation() const { return animation; }

    static const char* getClassName() { return "Physics.PhysicsSector"; }

private:
    int index;
    TickPhysicsObject* pose;
    BoneAnimation* animation = nullptr;
};
