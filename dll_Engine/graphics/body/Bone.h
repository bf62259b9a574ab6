#pragma once

#include "foundation/TRecycled.h"
#include "foundation/math/Quaternion.h"
#include "graphics/physics/TickPhysicsObject.h"

#include <vector>

class Body;
class BoneAnimation;
class Tag;

// One node of a body's skeleton. The bone is itself a TickPhysicsObject:
// its own previous, current and next pose. A ring of three scale vectors
// moves with the records.
//
// move builds the next record from the parent's next record (or, for a root
// bone, the sector's), the parent tag it hangs from, its rest pose relative
// to the parent and its animation; advance makes the next record current.
// Bones move in body order, so a child always reads its parent's new pose.
class Bone : public TRecycled<Bone, TickPhysicsObject> {
public:
    // From the skeleton file: all records at the given relative pose
    // (orientation w, x, y, z; null position or scale read as zeros). A
    // parent id of 0 or more names a bone already in body.
    Bone(Body* body, int id, int parentId, int parentTagIndex, const float* position,
         const float* orientation, const float* scale);
    // A copy in newBody: parent and sector found there by id and index.
    Bone(const Body* sourceBody, Body* newBody, const Bone& source);
    ~Bone();

    int getId() const { return id; }
    Bone* getParent() const { return parent; }
    Tag* getParentTag() const { return parentTag; }

    void addTag(Tag* tag);
    // The first tag whose index equals the argument, or null.
    Tag* getTag(int index) const;
    int getNumTags() const { return tagCount; }
    const std::vector<Tag*>& getTags() const { return tags; }

    // Joins the sector and fixes the absolute initial pose (the parent's
    // must be fixed already).
    void setPhysicsSector(int sectorIndex, TickPhysicsObject* pose);
    // Forgets the sector (when the body's physics configuration goes).
    void leavePhysicsSector();
    int getSectorIndex() const { return sectorIndex; }
    TickPhysicsObject* getSectorPose() const { return sectorPose; }

    // Scale of tick record 0, 1 or 2; null sets zeros.
    void setScaling(const float* scale, int record);
    void getScaling(float* out, int record) const;
    // The extra factor every move applies; null sets zeros.
    void setNextScale(const float* scale);
    void getNextScale(float* out) const;
    void interpScaling(float* out) const;

    void getRelInitialTransform(float* position, Quaternion* orientation, float* scale) const;
    void getAbsInitialTransform(float* position, Quaternion* orientation, float* scale) const;

    // A non-null animation restarts and becomes current (with crossFade the
    // old one fades out over one second); null detaches both.
    void setAnimation(BoneAnimation* animation, bool crossFade);
    bool isAnimated() const { return animation != nullptr; }
    BoneAnimation* getAnimation() const { return animation; }
    BoneAnimation* getCrossFadeSource() const { return crossFadeSource; }
    int getCrossFadeTicks() const { return crossFadeTicks; }
    float getCrossFadeTime() const { return crossFadeTime; }
    // The animation, the one it fades from and the fade's clock as a saved
    // match had them: nothing restarts.
    void restoreAnimation(BoneAnimation* current, BoneAnimation* source, int fadeTicks, float fadeTime) {
        animation = current;
        crossFadeSource = source;
        crossFadeTicks = fadeTicks;
        crossFadeTime = fadeTime;
    }

    void move();
    void advance();
    void dump() const {}

    static const char* getClassName() { return "Physics.Bone"; }

private:
    Bone(const Bone&) = delete;
    Bone& operator=(const Bone&) = delete;
    float* scaleOf(int record) { return scaleRing[(ringIndex + record) % 3]; }
    const float* scaleOf(int record) const { return scaleRing[(ringIndex + record) % 3]; }

    // What move and advance read come first, next to the pose's records.
    int id;
    int ringIndex = 0;
    Bone* parent = nullptr;
    Tag* parentTag = nullptr;
    TickPhysicsObject* sectorPose = nullptr;
    BoneAnimation* animation = nullptr;
    BoneAnimation* crossFadeSource = nullptr;
    float crossFadeTime = 0.0f;
    // Ticks since the animation was set; the cross-fade time derives from it.
    int crossFadeTicks = 0;
    float relPosition[3];
    Quaternion relOrientation;
    float relScale[3];
    float scaleRing[3][3];
    float nextScale[3] = {1.0f, 1.0f, 1.0f};
    int sectorIndex = -1;
    int tagCount = 0;
    std::vector<Tag*> tags;
    float absPosition[3] = {0.0f, 0.0f, 0.0f};
    Quaternion absOrientation;
    float absScale[3] = {1.0f, 1.0f, 1.0f};
};
