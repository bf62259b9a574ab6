#pragma once

#include "foundation/Handle.h"
#include "foundation/MSmartPtr.h"
#include "foundation/collision/MBox.h"
#include "foundation/collision/MEllipsoid.h"
#include "foundation/collision/MSphere.h"
#include "foundation/collision/MVolume.h"

#include <vector>

class Entity;

namespace MCore {
namespace MCollision {

class MOcTree;

// Skin kinds; octree queries use them as a bit mask.
enum _CSType { CS_DETAIL = 1, CS_COARSE = 2 };

// The compound volume an entity owns: children (boxes and ellipsoids on the
// body's collision tags, or one sphere for the coarse skin) inside a
// bounding box, sphere and ellipsoid around the skin's centre. The children
// are kept in ascending key order, so every machine tests them alike; the
// octree sorts skins by their keys as well.
class MCollisionSkin final : public MVolume {
public:
    explicit MCollisionSkin(const Handle& owner);
    MCollisionSkin(const Handle& owner, _CSType kind);
    ~MCollisionSkin() override;

    // Null does nothing; a volume already held is not held twice.
    void AddChild(MVolume* v);
    unsigned GetChildCount() const { return (unsigned)children.size(); }
    MVolume* GetChild(unsigned i) const { return i < children.size() ? children[i].get() : nullptr; }

    MSmartPtr<MBox> GetBBox() const { return bbox; }
    MSmartPtr<MSphere> GetSphere() const { return bsphere; }
    MSmartPtr<MEllipsoid> GetEllipsoid() const { return bellipsoid; }
    const MBox* BBox() const { return bbox.get(); }
    const MSphere* Sphere() const { return bsphere.get(); }
    const MEllipsoid* Ellipsoid() const { return bellipsoid.get(); }

    // The owning entity through the world; null once it is gone.
    Entity* GetOwner() const;
    const Handle& GetOwnerHandle() const { return owner; }
    void SetOwnerHandle(const Handle& h) { owner = h; }
    _CSType GetCSType() const { return kind; }
    // Whether the skin must be entered into the world's octree again.
    bool IsMoved() const;
    // The same against the tree given (the world's, already at hand).
    bool IsMoved(const MOcTree* tree) const;

    void AddPoint(const MMath::MVector3& p) override;
    int Intersect(const MRay& ray, MMath::MVector3& hit, float& dist) const final;
    int Intersect(const MSegment& seg, MMath::MVector3& hit, float& dist) const final;
    int Overlap(const MVolume* other) const final;
    int PointIn(const MMath::MVector3& p) const override;
    void SetScale(const MMath::MVector3& s) override;
    // The children advance at once; the skin and its bounding parts owe the
    // shift until their poses are next read or changed (see SettlePoses).
    void Advance() override;
    void SettlePoses() const override {
        if (owedShifts)
            SettleOwed();
    }
    // A child was given another parent: the children advance at once from
    // now on.
    void ChildReparented() { lazyChildren = false; }
    // Asks the memory for what Update and Advance read: stage 0 the skin,
    // 1 its parts (read from the skin, so ask for stage 0 first). Changes
    // nothing.
    void Prefetch(int stage) const;
    void Update() override;
    // A loaded match: the skin's next pose and its children's (count of
    // them, in order) as saved; the bounding parts follow the skin's as
    // Update moves them.
    void RestoreNextPoses(const MVolumeTickFrame::Pose& own, const MVolumeTickFrame::Pose* childPoses,
                          unsigned count);
    // The colour is not used: a coarse skin draws its sphere in grey, a
    // detail skin its bounding volumes and its enabled children.
    void Render(_COLOR c) override;
    void KeepScaleState() override;
    void RestoreScaleState() override;

private:
    // Before the octree's bookkeeping, so that a query's test finds the kind,
    // the stamp and the sphere in one cache line.
    Handle owner;
    std::vector<MSmartPtr<MVolume>> children;
    MSmartPtr<MBox> bbox;
    MSmartPtr<MSphere> bsphere;
    MSmartPtr<MEllipsoid> bellipsoid;
    _CSType kind;

public:
    // Octree bookkeeping.
    unsigned queryStamp;
    unsigned treeID;
    int32_t insertTick;
    MMath::MVector3 lastPosition;
    // The leaves of octrees that hold the skin, with the loose x/z bounds it
    // is indexed under there; kept by the trees. A change of shape or place
    // that leaves those bounds tells the tree (so the skin's parts move and
    // grow through the skin).
    struct OcTreeEntry {
        MOcTree* tree;
        unsigned leaf;
        uint32_t slot;
        // lo x, lo z, hi x, hi z of the whole skin, then of its sphere.
        float bounds[8];
    };
    std::vector<OcTreeEntry> ocTreeEntries;

private:
    MCollisionSkin(const MCollisionSkin&) = delete;
    MCollisionSkin& operator=(const MCollisionSkin&) = delete;
    void init();
    void Reshaped();
    void SettleOwed() const;
};

} // namespace MCollision
} // namespace MCore
