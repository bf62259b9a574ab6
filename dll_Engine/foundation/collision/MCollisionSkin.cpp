/*
 * Keeps an entity's compound collision volume: child volumes plus a box, sphere and ellipsoid that
 * bound them. Ray, segment and point tests must pass the sphere before the enabled children are
 * tried, while overlap tests use bounding volumes alone. Advance only counts the pose shifts owed,
 * and SettleOwed replays them before poses are read or changed. AddChild, AddPoint, SetScale,
 * Update and RestoreNextPoses end in Reshaped, so that the octrees holding the skin can index it
 * afresh.
 */
#include "foundation/collision/MCollisionSkin.h"

#include "foundation/collision/MCollisionEnv.h"
#include "foundation/collision/MOcTree.h"
#include "foundation/collision/MRay.h"
#include "foundation/collision/MSegment.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

using MMath::MVector3;

namespace MCore {
namespace MCollision {

namespace {
struct SharedBounds;

// A bounding volume of a skin, living inside the skin's shared block.
template <class V> class BoundPart final : public V {
public:
    SharedBounds* block = nullptr;
    void upcount() override;
    void downcount() override;
    void SettlePoses() const override;
};

// The three bounding volumes of a skin in one allocation, which goes with
// the last count held on any of them (a part may outlive its skin). They are
// made in the order their keys have always been taken.
struct SharedBounds {
    BoundPart<MEllipsoid> ellipsoid;
    BoundPart<MSphere> sphere;
    BoundPart<MBox> box;
    // Counts held on the three parts together: a caller that keeps only the sphere keeps the box
    // and ellipsoid alive too.
    int count = 0;
    // The skin whose advances the parts owe; null once it is gone.
    const MCollisionSkin* skin = nullptr;
    SharedBounds() { ellipsoid.block = sphere.block = box.block = this; }
};

template <class V> void BoundPart<V>::upcount() {
    V::upcount();
    ++block->count;
}

// A part is a member of the block and cannot be freed alone, so the last count deletes the whole
// block. This part goes with it, so nothing may touch it after the delete.
template <class V> void BoundPart<V>::downcount() {
    this->release();
    if (--block->count == 0)
        delete block;
}

// The debt is kept once, in the skin, so reading any one part's pose brings all three up to date.
template <class V> void BoundPart<V>::SettlePoses() const {
    if (block->skin)
        block->skin->SettlePoses();
}
} // namespace

MCollisionSkin::MCollisionSkin(const Handle& o) : owner(o), kind(CS_DETAIL) {
    init();
}

MCollisionSkin::MCollisionSkin(const Handle& o, _CSType k) : owner(o), kind(k) {
    init();
}

void MCollisionSkin::init() {
    type = MBV_SKIN;
    queryStamp = 0;
    // Tree ids start at 1, so 0 matches no tree and IsMoved asks for an entry until the skin has
    // had one.
    treeID = 0;
    insertTick = 0;
    lastPosition.Set(-1000000, 1000000, -100000);
    SharedBounds* bounds = new SharedBounds();
    bounds->skin = this;
    bellipsoid = &bounds->ellipsoid;
    bsphere = &bounds->sphere;
    bbox = &bounds->box;
}

MCollisionSkin::~MCollisionSkin() {
    // The parts may outlive the skin: they leave with their poses made up.
    SettlePoses();
    // Any part would lead to the block. The link must be cut before the skin's memory goes, or a
    // surviving part would call SettlePoses on a dead skin.
    static_cast<BoundPart<MBox>*>(bbox.get())->block->skin = nullptr;
    // A child that has since been given another parent keeps it.
    for (MSmartPtr<MVolume>& c : children)
        if (c->GetParent() == this)
            c->SetParent(nullptr);
    children.clear();
    bellipsoid.reset();
    bsphere.reset();
    bbox.reset();
    owner.setDummy();
}

void MCollisionSkin::AddChild(MVolume* v) {
    if (!v)
        return;
    // Advances owed from before must not reach the new child.
    SettlePoses();
    MSmartPtr<MVolume> held(v);
    v->SetParent(this);
    // Between calls the box is stored centred on zero, with its centre in offset. It is moved back
    // before points are added: -1..1 with offset 5 becomes 4..6.
    bbox->Set(bbox->GetMin() + offset, bbox->GetMax() + offset);

    // Ascending key; equal keys (copies) keep the order they came in.
    bool present = false;
    for (const MSmartPtr<MVolume>& c : children)
        if (c.get() == v)
            present = true;
    if (!present) {
        // upper_bound lands after equal keys: with 3, 5, 5 held, another 5 goes in at index 3.
        auto at = std::upper_bound(children.begin(), children.end(), v->GetKey(),
                                   [](uint32_t k, const MSmartPtr<MVolume>& c) { return k < c->GetKey(); });
        children.insert(at, held);
    }
    // Shifts may be put off only for children that are still this skin's own and exactly of these
    // three types. typeid does not match a derived class, so one with its own Advance is advanced
    // at once.
    lazyChildren = std::all_of(children.begin(), children.end(), [this](const MSmartPtr<MVolume>& c) {
        const MVolume& volume = *c;
        const std::type_info& t = typeid(volume);
        return c->GetParent() == this &&
               (t == typeid(MBox) || t == typeid(MSphere) || t == typeid(MEllipsoid));
    });

    const MVector3 p = v->GetPosition();
    switch (v->GetType()) {
    case MBV_BOX: {
        const MBox* b = static_cast<const MBox*>(v);
        bbox->AddPoint(b->GetMin() + p);
        bbox->AddPoint(b->GetMax() + p);
        break;
    }
    case MBV_SPHERE: {
        const float r = static_cast<const MSphere*>(v)->GetRadius();
        bbox->AddPoint(p - MVector3(r, r, r));
        bbox->AddPoint(p + MVector3(r, r, r));
        break;
    }
    case MBV_ELLIPSOID: {
        const MVector3& r = static_cast<const MEllipsoid*>(v)->GetRadius();
        bbox->AddPoint(p - r);
        bbox->AddPoint(p + r);
        break;
    }
    default:
        break;
    }

    // Centres the bounds again and derives all three parts from the half extents. A box from
    // (0,0,0) to (4,2,2) gives offset (2,1,1), ellipsoid radii (2,1,1), sphere radius 2 and a
    // stored box of plus and minus (2,1,1), before scale.
    const MVector3 mn = bbox->GetMin(), mx = bbox->GetMax();
    const MVector3 c = (mx + mn) / 2;
    const MVector3 h = (mx - mn) / 2;
    offset = c;
    bellipsoid->radii0 = h;
    bellipsoid->radii = h;
    bellipsoid->radii.Scale(bellipsoid->GetScale());
    bsphere->radius0 = std::max(h.x, std::max(h.y, h.z));
    bsphere->radius = bsphere->radius0 * bsphere->GetScale().x;
    bbox->Set(mn - c, mx - c);
    Reshaped();
}

Entity* MCollisionSkin::GetOwner() const {
    return MCollisionEnv::resolveOwner(owner);
}

bool MCollisionSkin::IsMoved() const {
    return IsMoved(MCollisionEnv::worldOcTree());
}

bool MCollisionSkin::IsMoved(const MOcTree* tree) const {
    if (!tree)
        return false;
    if (treeID != tree->GetOcTreeID())
        return true;
    float e;
    // For 30 ticks after an entry almost any shift on one axis counts as a move. Later the
    // tolerance is a tenth of the sphere's radius, at most 10: radius 40 allows 4, radius 300
    // allows 10.
    if (MCollisionEnv::tickCount() < insertTick + 30)
        e = 0.00001f;
    else
        e = std::min(0.1f * bsphere->GetRadius(), 10.0f);
    const MVector3& p = GetPosition();
    for (int i = 0; i < 3; ++i)
        if (std::fabs(p[i] - lastPosition[i]) > e)
            return true;
    return false;
}

void MCollisionSkin::AddPoint(const MVector3& p) {
    bsphere->AddPoint(p);
    bellipsoid->AddPoint(p);
    bbox->AddPoint(p);
    Reshaped();
}

namespace {
// A ray or segment: the bounding sphere first, on a scratch contact; then
// every enabled child, each success lowering dist, so the nearest stays.
template <class Line>
int intersectParts(const MSphere& bsphere, const std::vector<MSmartPtr<MVolume>>& children, const Line& line,
                   MVector3& hit, float& dist) {
    MVector3 scratch;
    // The sphere works on a copy of dist. Lowering the caller's own to the sphere's surface would
    // shut out the children, which lie farther along the line.
    float d = dist;
    if (!bsphere.Intersect(line, scratch, d))
        return 0;
    int result = 0;
    for (const MSmartPtr<MVolume>& c : children)
        if (c->IsEnabled() && c->Intersect(line, hit, dist))
            result = 1;
    return result;
}
} // namespace

int MCollisionSkin::Intersect(const MRay& ray, MVector3& hit, float& dist) const {
    return intersectParts(*bsphere, children, ray, hit, dist);
}

int MCollisionSkin::Intersect(const MSegment& seg, MVector3& hit, float& dist) const {
    return intersectParts(*bsphere, children, seg, hit, dist);
}

// Children are not consulted, and the test is not symmetric: against another skin it is this one's
// box with the other's sphere.
int MCollisionSkin::Overlap(const MVolume* other) const {
    if (!other)
        return 0;
    switch (other->GetType()) {
    case MBV_SKIN: {
        const MSphere* s = static_cast<const MCollisionSkin*>(other)->Sphere();
        return s ? bbox->Overlap(s) : 0;
    }
    case MBV_BOX:
    case MBV_SPHERE:
        return bbox->Overlap(other);
    default:
        return 0;
    }
}

int MCollisionSkin::PointIn(const MVector3& p) const {
    if (!bsphere->PointIn(p))
        return 0;
    for (const MSmartPtr<MVolume>& c : children)
        if (c->IsEnabled() && c->PointIn(p))
            return 1;
    return 0;
}

void MCollisionSkin::SetScale(const MVector3& s) {
    MVolume::SetScale(s);
    bbox->SetScale(s);
    bellipsoid->SetScale(s);
    bsphere->SetScale(s);
    for (MSmartPtr<MVolume>& c : children)
        c->SetScale(s);
    // While ClosestIntersection_DS has a skin enlarged, its tree is quiet and does not index it
    // anew from this call.
    Reshaped();
}

void MCollisionSkin::Advance() {
    if (!lazyChildren)
        for (MSmartPtr<MVolume>& c : children)
            c->Advance();
    // Three or more advances in a row are replayed as two, which relies on a third shift changing
    // nothing.
    if (owedShifts < 2)
        ++owedShifts;
}

void MCollisionSkin::SettleOwed() const {
    // The poses are the skin's own state, kept as if each advance had come.
    MCollisionSkin* self = const_cast<MCollisionSkin*>(this);
    // The debt is cleared before the replay, so a SettlePoses reached from inside the loop finds
    // nothing owed and does not start it again.
    const int owed = owedShifts;
    owedShifts = 0;
    for (int i = 0; i < owed; ++i) {
        self->ShiftPoses();
        bbox->ShiftPoses();
        bellipsoid->ShiftPoses();
        bsphere->ShiftPoses();
        // Children that are not lazy already had their shift in Advance; a second one here would
        // put them ahead of the skin.
        if (lazyChildren)
            for (const MSmartPtr<MVolume>& c : children)
                c->ShiftPoses();
    }
}

void MCollisionSkin::Update() {
    // Owed shifts belong to the old next pose, so they are made before it is overwritten.
    SettlePoses();
    const MMath::MQuat q = GetOrientation();
    const MVector3 p = GetPosition();
    const bool keeps = ZeroOffsetKeepsPosition(q, p);
    bbox->SetNextPose(q, p, keeps);
    bellipsoid->SetNextPose(q, p, keeps);
    bsphere->SetNextPose(q, p, keeps);
    // The owner's look-up is a search in the world: only for children.
    if (!children.empty() && GetOwner())
        for (MSmartPtr<MVolume>& c : children)
            c->Update();
    Reshaped();
}

void MCollisionSkin::RestoreNextPoses(const MVolumeTickFrame::Pose& own,
                                      const MVolumeTickFrame::Pose* childPoses, unsigned count) {
    RestoreNextPose(own);
    const bool keeps = ZeroOffsetKeepsPosition(own.orientation, own.position);
    bbox->SetNextPose(own.orientation, own.position, keeps);
    bellipsoid->SetNextPose(own.orientation, own.position, keeps);
    bsphere->SetNextPose(own.orientation, own.position, keeps);
    // Stops at the shorter of the two lists: three saved poses for two children restore two, and
    // children beyond count keep their pose.
    for (unsigned i = 0; i < count && i < children.size(); ++i)
        children[i]->RestoreNextPose(childPoses[i]);
    Reshaped();
}

namespace {
void prefetchBytes(const void* at, size_t size) {
    if (!at)
        return;
    const char* p = static_cast<const char*>(at);
    for (size_t i = 0; i < size; i += 64)
        __builtin_prefetch(p + i);
    // An object that starts inside a cache line can reach one line more than the steps of 64
    // touch. With 100 bytes starting at byte 60 of a line, the loop asks for two lines and the
    // last byte lies in a third.
    __builtin_prefetch(p + size - 1);
}
} // namespace

void MCollisionSkin::Prefetch(int stage) const {
    if (stage == 0) {
        prefetchBytes(this, sizeof(*this));
        return;
    }
    prefetchBytes(bbox.get(), sizeof(MBox));
    prefetchBytes(bsphere.get(), sizeof(MSphere));
    prefetchBytes(bellipsoid.get(), sizeof(MEllipsoid));
    if (!children.empty())
        __builtin_prefetch(children.data());
    if (!ocTreeEntries.empty())
        __builtin_prefetch(ocTreeEntries.data());
}

void MCollisionSkin::Reshaped() {
    // This refreshes the bounds under which the present leaves index the skin. Which leaves hold
    // it changes only when it is entered again or removed.
    if (!ocTreeEntries.empty())
        MOcTree::SkinReshaped(this);
}

// Must cover the same volumes as SetScale, or RestoreScaleState would leave some of them enlarged.
void MCollisionSkin::KeepScaleState() {
    MVolume::KeepScaleState();
    bbox->KeepScaleState();
    bellipsoid->KeepScaleState();
    bsphere->KeepScaleState();
    for (MSmartPtr<MVolume>& c : children)
        c->KeepScaleState();
}

// Puts saved values back instead of scaling by the inverse, which could round differently.
// Reshaped is not called, so the caller must keep the tree from indexing the temporary size.
void MCollisionSkin::RestoreScaleState() {
    MVolume::RestoreScaleState();
    bbox->RestoreScaleState();
    bellipsoid->RestoreScaleState();
    bsphere->RestoreScaleState();
    for (MSmartPtr<MVolume>& c : children)
        c->RestoreScaleState();
}

} // namespace MCollision
} // namespace MCore
