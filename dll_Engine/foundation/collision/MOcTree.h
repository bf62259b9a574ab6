#pragma once

#include "foundation/MSmartPtr.h"
#include "foundation/collision/MBox.h"
#include "foundation/collision/MCollisionSkin.h"
#include "foundation/collision/MOcTreeSkins.h"
#include "foundation/collision/MRay.h"
#include "foundation/collision/MSegment.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace MCore {
namespace MCollision {

class MOcTreeNode;
class MSphere;

// The cells of the play area, so that overlap and hit queries test only
// nearby skins. A play area is 2000 units high, so cells split along x and z
// only and the tree is a quadtree of at most three levels (64 leaves).
//
// Every machine visits the skins of a query in the same order: inner nodes
// pass a query to their children in child order, and leaves take their skins
// in ascending key order (keys come from GetUniqueID, which the world resets
// when it is built). Each insertion, removal, query and drawing takes a new
// stamp; nodes and skins remember the stamp of the last query that saw them,
// so that a query allocates nothing and a skin lying in several cells is
// tested once. A callback may enter or remove skins; a query started from
// inside a callback re-stamps the skins it meets, so the outer query may then
// test such a skin a second time.
//
// Each leaf indexes its skins by position (MOcTreeSkins), so a query tests
// only the skins near its shape, still in ascending key order. A skin
// remembers the leaves holding it: entering it again touches only the leaves
// it enters or leaves. The index changes only while skins enter, leave or
// outgrow their loose bounds; when that happens from a callback, the running
// queries first give the stamps a whole-leaf scan would have given so far,
// so every query reports what a scan of every skin of its leaves would.
class MOcTree {
public:
    typedef void (*OverlapCallback)(MSmartPtr<MCollisionSkin> skin, void* user);
    typedef void (*IntersectCallback)(MSmartPtr<MCollisionSkin> skin, const MMath::MVector3& hit, float dist,
                                      void* user);

    // depth is cut to 3.
    MOcTree(MSmartPtr<MBox> bounds, unsigned depth);
    ~MOcTree();

    MSmartPtr<MBox> GetBoundingBox() const { return bounds; }
    unsigned GetOcTreeID() const { return id; }
    unsigned GetLastOperationUID() const { return stamp; }
    // Counts every entry, removal and change of shape or place of a detail
    // skin, and every drop of the root: while it stands, the detail skins of
    // the tree are where they were and an index of them made then holds.
    uint64_t GetDetailChanges() const { return detailChanges; }
    unsigned GetDepth() const { return depth; }
    const MOcTreeNode* GetRoot() const { return root; }

    static uint32_t GetUniqueID() { return m_freeID++; }
    static void ResetUniqueIDs() { m_freeID = 0; }
    // A query's own shape, made once a process: it takes no key from the
    // count, so the keys of a match's skins do not hang on what ran before
    // in the process (a loaded match gives its skins their saved keys).
    template <class V, class... Args> static V* NewScratch(Args... args) {
        const uint32_t next = m_freeID;
        V* v = new V(args...);
        m_freeID = next;
        return v;
    }

    // Enters or re-enters the skin: it leaves the cells it no longer touches.
    void AddBody(MSmartPtr<MCollisionSkin> skin);
    // The same for a skin whose Update() was the last change made to it:
    // the re-index that Update() has just done is not done again.
    void AddUpdatedBody(const MSmartPtr<MCollisionSkin>& skin);
    // Only a skin of this tree is removed.
    void RemoveBody(MSmartPtr<MCollisionSkin> skin);

    // mask selects skins by kind: 1 detail, 2 coarse, 3 both.
    // The leaves a sphere's overlap query reaches (every cell on the way
    // down meets the sphere), a bit each by leaf index, when the tree has at
    // most 64 leaves; a skin is reported when it passes the query's test and
    // a leaf reached holds it (HeldLeaves).
    bool LeavesReached(const MSphere& probe, uint64_t& reached) const;
    size_t GetLeafCount() const { return leaves.size(); }
    // The leaves of this tree that hold the skin, a bit each (of the first
    // 64).
    uint64_t HeldLeaves(const MCollisionSkin& skin) const;
    // Calls visit once for each skin of a kind in mask that a leaf holds:
    // leaf by leaf, by key within a leaf, each from the first leaf it names.
    // visit may not change the tree.
    template <class F> void ForEachHeldSkin(unsigned mask, F visit) const;
    void ForAllSkinsOverlap(const MVolume* v, OverlapCallback callback, void* user, unsigned mask);
    void ForAllSkinsIntersection(const MSegment& seg, IntersectCallback callback, void* user, unsigned mask);
    void ForAllSkinsIntersection(const MRay& ray, IntersectCallback callback, void* user, unsigned mask);
    // Each skin tested through its bounding ellipsoid.
    void ForAllSkinsEllipsoidIntersection(const MSegment& seg, IntersectCallback callback, void* user,
                                          unsigned mask);
    // The nearest skin met, null for none; hit and dist hold its contact.
    MSmartPtr<MCollisionSkin> ClosestIntersection(const MSegment& seg, MMath::MVector3& hit, float& dist,
                                                  unsigned mask);
    MSmartPtr<MCollisionSkin> ClosestIntersection(const MRay& ray, MMath::MVector3& hit, float& dist,
                                                  unsigned mask);
    // Skins farther from the ray's origin than dist / factor beyond their
    // surface are enlarged in proportion to their distance, which makes
    // distant skins easier to hit. The skins are left exactly as they were.
    MSmartPtr<MCollisionSkin> ClosestIntersection_DS(const MRay& ray, MMath::MVector3& hit, float& dist,
                                                     float factor, unsigned mask);
    // Debug drawing of cells and skins.
    void Render();

    // Drops the root (a tree without cells reports nothing).
    void DropRoot();

    static uint32_t m_freeID;
    static unsigned m_lastTreeID;

    // For the nodes: the skin touches this leaf's cell.
    void EnterLeaf(MOcTreeNode* leaf, const MSmartPtr<MCollisionSkin>& skin);
    // For the skins: the skin's shape or place changed.
    static void SkinReshaped(MCollisionSkin* skin);
    // More than the rounding of a sphere test against a cell from lo to hi
    // along one axis (a sphere's own part is a ten-thousandth of its radius).
    static float CellSlack(float lo, float hi) { return 0.001f + 0.0001f * (std::fabs(lo) + std::fabs(hi)); }

private:
    static const MOcTreeSkins& LeafSkins(const MOcTreeNode* leaf);
    static unsigned LeafIndex(const MOcTreeNode* leaf);
    MOcTree(const MOcTree&) = delete;
    MOcTree& operator=(const MOcTree&) = delete;

    struct Query;
    struct Walked {
        unsigned leaf;
        int64_t settledUpTo;
    };
    // Per depth of queries started from callbacks.
    struct Scratch {
        std::vector<MOcTreeSkins::Ordered> candidates;
        std::vector<Walked> walked;
    };

    void Walk(MOcTreeNode* node, Query& q);
    // A sphere query whose sphere lies well inside one leaf walks that leaf
    // alone, as the whole walk would (every other cell misses the sphere);
    // when a callback moves the sphere, the cells the whole walk would still
    // test go onto pending. Whether it did.
    bool WalkWithin(Query& q, MOcTreeNode** pending, size_t& top);
    static bool WellInside(const MOcTreeNode& cell, const MMath::MVector3& c, float r);
    // The leaf whose column of the play area holds (x, z), when the leaves
    // tile the area as a regular grid (null otherwise): a guess that
    // WellInside then checks.
    MOcTreeNode* LeafAt(float x, float z) const;
    // A sphere query over the grid's leaves near the sphere, each reached
    // as the whole walk reaches it and in the walk's order; when a callback
    // moves the sphere, the cells the walk would still test go onto
    // pending. Whether it did.
    bool WalkAcross(Query& q, MOcTreeNode** pending, size_t& top);
    static void PushLaterSiblings(MOcTreeNode* leaf, MOcTreeNode** pending, size_t& top);
    void ListLeafGrid();
    void WalkLeaf(MOcTreeNode* leaf, Query& q);
    void ScanLeaf(MOcTreeNode* leaf, Query& q, int64_t after);
    void Gather(MOcTreeNode* leaf, Query& q, int64_t after);
    void Run(Query& q);
    void RenderNode(MOcTreeNode* node, unsigned s);
    void ListLeaves(MOcTreeNode* node);
    void DropEntries(MOcTreeNode* node);
    // Gives the running queries the stamps a whole-leaf scan would have
    // given so far; called before the index changes.
    void BeforeChange();
    void Settle(Query& q);
    void StampRange(MOcTreeNode* leaf, int64_t after, int64_t upTo, const Query& q);
    // Indexes the skin under new loose bounds when its shape left them.
    void Reindex(MCollisionSkin* skin);
    void Drop(MCollisionSkin* skin, size_t entry);
    // The skin's sphere is well inside the rectangle its leaves tile and
    // well inside each of them: entering it again changes no leaf.
    bool KeepsItsLeaves(const MCollisionSkin* skin) const;
    void Enter(const MSmartPtr<MCollisionSkin>& skin, bool reindexed);

    unsigned id;
    MOcTreeNode* root;
    MSmartPtr<MBox> bounds;
    unsigned depth;
    unsigned stamp;

    std::vector<MOcTreeNode*> leaves;
    // The leaves by column (x fastest), empty when they are not a grid.
    std::vector<MOcTreeNode*> leafGrid;
    float gridLo[2] = {0, 0}, gridInverse[2] = {0, 0};
    int gridColumns[2] = {0, 0};
    std::vector<uint32_t> touched;
    uint32_t touchMark;
    uint32_t gatherMark;
    // Counts changes of the index, so that a leaf walk sees a callback's.
    uint64_t version;
    uint64_t detailChanges = 0;
    // The largest bounding-box radius of a skin entered, for box queries.
    float maxBoxRadius;
    // Set while a distance-scaled query rescales a skin for its test.
    bool quiet;
    float entering[8];
    // The skin the last re-index left inside its bounds, with entering set
    // to them, and the index version then: while both hold and the skin is
    // unchanged, indexing it again would change nothing.
    const MCollisionSkin* settled;
    uint64_t settledVersion;
    std::vector<std::unique_ptr<Scratch>> scratch;
    std::vector<Query*> active;
};

template <class F> void MOcTree::ForEachHeldSkin(unsigned mask, F visit) const {
    for (const MOcTreeNode* leaf : leaves)
        for (const MOcTreeSkins::Ordered& o : LeafSkins(leaf).InKeyOrder()) {
            MCollisionSkin* skin = LeafSkins(leaf).GetSlot(o.second).skin.get();
            if (!skin || !(skin->GetCSType() & mask))
                continue;
            for (const MCollisionSkin::OcTreeEntry& e : skin->ocTreeEntries)
                if (e.tree == this) {
                    if (e.leaf == LeafIndex(leaf))
                        visit(skin);
                    break;
                }
        }
}

} // namespace MCollision
} // namespace MCore
