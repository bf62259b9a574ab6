#include "CollisionTestUtil.h"

#include "foundation/Random.h"
#include "foundation/collision/MOcTreeNode.h"

#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

using namespace MCore;
using namespace MCore::MCollision;
using MMath::MQuat;
using MMath::MVector3;

// Counting allocations of this test program, to show that queries make none.
namespace {
long allocations = 0;
}

// Not inlined, new and delete alike: where one was, the compiler would pair
// malloc or free with the other's standard meaning and warn.
__attribute__((noinline)) void* operator new(std::size_t n) {
    ++allocations;
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
__attribute__((noinline)) void* operator new[](std::size_t n) {
    return operator new(n);
}
__attribute__((noinline)) void operator delete(void* p) noexcept {
    std::free(p);
}
__attribute__((noinline)) void operator delete[](void* p) noexcept {
    std::free(p);
}
__attribute__((noinline)) void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
__attribute__((noinline)) void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

MSmartPtr<MBox> area(const MVector3& mn, const MVector3& mx) {
    return MSmartPtr<MBox>(new MBox(mn, mx));
}
MSmartPtr<MBox> playArea() {
    return area(MVector3(0, -1000, 0), MVector3(10000, 1000, 10000));
}

void countLeaves(const MOcTreeNode* n, unsigned level, unsigned& leaves, unsigned& deepest) {
    if (n->IsLeaf()) {
        ++leaves;
        deepest = std::max(deepest, level);
        return;
    }
    for (int i = 0; i < 8; ++i)
        if (n->GetChild(i))
            countLeaves(n->GetChild(i), level + 1, leaves, deepest);
}

unsigned leavesHolding(const MOcTreeNode* n, uint32_t key) {
    if (n->IsLeaf())
        return n->skins.count(key) ? 1u : 0u;
    unsigned sum = 0;
    for (int i = 0; i < 8; ++i)
        if (n->GetChild(i))
            sum += leavesHolding(n->GetChild(i), key);
    return sum;
}

unsigned childCount(const MOcTreeNode* n) {
    unsigned c = 0;
    while (c < 8 && n->GetChild((int)c))
        ++c;
    return c;
}

// The owner ids in the order a query reports them.
void collect(MSmartPtr<MCollisionSkin> skin, void* user) {
    static_cast<std::vector<int>*>(user)->push_back(skin->GetOwnerHandle().getId());
}
void collectHit(MSmartPtr<MCollisionSkin> skin, const MVector3&, float, void* user) {
    static_cast<std::vector<int>*>(user)->push_back(skin->GetOwnerHandle().getId());
}

} // namespace

class OcTreeTest : public CollisionEnvTest {};

TEST_F(OcTreeTest, StructureDepthAndLeaves) {
    struct Case {
        const char* name;
        MVector3 size;
        unsigned depth;
        unsigned depthKept, rootChildren, leaves, deepest;
    };
    const Case cases[] = {
        {"play area", {10000, 2000, 10000}, 3, 3, 4, 64, 3},
        {"depth cut to 3", {10000, 2000, 10000}, 7, 3, 4, 64, 3},
        {"depth 1", {10000, 2000, 10000}, 1, 1, 4, 4, 1},
        {"depth 0", {10000, 2000, 10000}, 0, 0, 0, 1, 0},
        {"narrow in z", {10000, 2000, 1.5f}, 3, 3, 2, 8, 3},
        {"tall: split along y", {10000, 5000, 10000}, 1, 1, 8, 8, 1},
        {"too small to split", {1.5f, 1.5f, 1.5f}, 3, 3, 0, 1, 0},
        {"splits stop at 2 units", {4, 2000, 4}, 3, 3, 4, 16, 2},
    };
    for (const Case& c : cases) {
        MOcTree tree(area(MVector3(0, 0, 0), c.size), c.depth);
        unsigned leaves = 0, deepest = 0;
        countLeaves(tree.GetRoot(), 0, leaves, deepest);
        EXPECT_EQ(c.depthKept, tree.GetDepth()) << c.name;
        EXPECT_EQ(c.rootChildren, childCount(tree.GetRoot())) << c.name;
        EXPECT_EQ(c.leaves, leaves) << c.name;
        EXPECT_EQ(c.deepest, deepest) << c.name;
    }
    // Child cells: 0 at the low corner, 1 along x, 2 along z, 3 along both.
    MOcTree tree(playArea(), 1);
    const MOcTreeNode* root = tree.GetRoot();
    EXPECT_EQ(MVector3(0, -1000, 0), root->GetChild(0)->GetBox()->GetMin());
    EXPECT_EQ(MVector3(5000, -1000, 0), root->GetChild(1)->GetBox()->GetMin());
    EXPECT_EQ(MVector3(0, -1000, 5000), root->GetChild(2)->GetBox()->GetMin());
    EXPECT_EQ(MVector3(10000, 1000, 10000), root->GetChild(3)->GetBox()->GetMax());
    // Tree ids count up from the last one given.
    MOcTree next(playArea(), 1);
    EXPECT_EQ(tree.GetOcTreeID() + 1, next.GetOcTreeID());
    EXPECT_EQ(0u, next.GetLastOperationUID());
}

TEST_F(OcTreeTest, EnteringMovingAndRemoving) {
    MOcTree tree(playArea(), 3);
    // On the corner of four leaves.
    MSmartPtr<MCollisionSkin> skin = sphereSkin(MVector3(1250, 0, 1250), 10, 1);
    tree.AddBody(skin);
    tree.AddBody(skin);
    EXPECT_EQ(4u, leavesHolding(tree.GetRoot(), skin->GetKey()));
    EXPECT_EQ(5, skin->getRefCount()); // ours and one per leaf
    EXPECT_EQ(tree.GetOcTreeID(), skin->treeID);
    EXPECT_EQ(MVector3(1250, 0, 1250), skin->lastPosition);

    std::vector<int> seen;
    MSphere everything(100000);
    tree.ForAllSkinsOverlap(&everything, collect, &seen, 3);
    EXPECT_EQ(std::vector<int>({1}), seen);

    // Moved into the middle of one leaf and entered again: it leaves the rest.
    skin->SetTransform(MQuat(), MVector3(600, 0, 600));
    skin->Update();
    tree.AddBody(skin);
    EXPECT_EQ(1u, leavesHolding(tree.GetRoot(), skin->GetKey()));
    EXPECT_EQ(1u, tree.GetRoot()->GetChild(0)->GetChild(0)->GetChild(0)->skins.count(skin->GetKey()));

    // Removing a skin of another tree changes nothing.
    MOcTree other(playArea(), 3);
    other.RemoveBody(skin);
    EXPECT_EQ(tree.GetOcTreeID(), skin->treeID);
    EXPECT_EQ(1u, leavesHolding(tree.GetRoot(), skin->GetKey()));
    tree.RemoveBody(skin);
    EXPECT_EQ(0u, leavesHolding(tree.GetRoot(), skin->GetKey()));
    EXPECT_EQ(0u, skin->treeID);
    EXPECT_EQ(1, skin->getRefCount());
}

TEST_F(OcTreeTest, QueriesMasksAndClosest) {
    MOcTree tree(playArea(), 3);
    std::vector<MSmartPtr<MCollisionSkin>> skins = {
        sphereSkin(MVector3(1000, 0, 1000), 50, 1, CS_DETAIL),
        sphereSkin(MVector3(1200, 0, 1000), 50, 2, CS_COARSE),
        sphereSkin(MVector3(3000, 0, 1000), 50, 3, CS_DETAIL), // beyond the next cell border
        sphereSkin(MVector3(1000, 0, 3000), 50, 4, CS_COARSE),
    };
    for (auto& s : skins)
        tree.AddBody(s);

    struct Case {
        unsigned mask;
        std::vector<int> overlap, ray;
    };
    const Case cases[] = {
        {1, {1}, {1, 3}},
        {2, {2}, {2}},
        {3, {1, 2}, {1, 2, 3}},
    };
    MSphere probe(300);
    probe.SetTransform(MQuat(), MVector3(1100, 0, 1000));
    const MRay ray(MVector3(0, 0, 1000), MVector3(1, 0, 0));
    for (const Case& c : cases) {
        std::vector<int> seen, hits;
        tree.ForAllSkinsOverlap(&probe, collect, &seen, c.mask);
        EXPECT_EQ(c.overlap, seen) << c.mask;
        tree.ForAllSkinsIntersection(ray, collectHit, &hits, c.mask);
        EXPECT_EQ(c.ray, hits) << c.mask;
    }

    // The nearest on the ray whichever leaf comes first: shoot from the far end.
    MVector3 hit;
    float dist = 1000000;
    const MRay back(MVector3(9000, 0, 1000), MVector3(-1, 0, 0));
    MSmartPtr<MCollisionSkin> nearest = tree.ClosestIntersection(back, hit, dist, 3);
    ASSERT_TRUE(nearest);
    EXPECT_EQ(3, nearest->GetOwnerHandle().getId());
    EXPECT_NEAR(5950.0f, dist, 1e-2f);
    dist = 1000000;
    const MSegment seg(MVector3(0, 0, 1000), MVector3(9000, 0, 1000));
    nearest = tree.ClosestIntersection(seg, hit, dist, 2);
    ASSERT_TRUE(nearest);
    EXPECT_EQ(2, nearest->GetOwnerHandle().getId());
    EXPECT_TRUE(near3(MVector3(1150, 0, 1000), hit, 1e-2f));

    std::vector<int> ell;
    tree.ForAllSkinsEllipsoidIntersection(seg, collectHit, &ell, 3);
    EXPECT_EQ(std::vector<int>({1, 2, 3}), ell);

    // Without a root nothing is reported.
    tree.DropRoot();
    std::vector<int> none;
    tree.ForAllSkinsOverlap(&probe, collect, &none, 3);
    tree.ForAllSkinsIntersection(ray, collectHit, &none, 3);
    EXPECT_TRUE(none.empty());
    dist = 1000000;
    EXPECT_FALSE(tree.ClosestIntersection(ray, hit, dist, 3));
    tree.AddBody(skins[0]);
}

TEST_F(OcTreeTest, StampsOfAnEarlierTreeHideNoSkin) {
    MSmartPtr<MCollisionSkin> skin = sphereSkin(MVector3(500, 0, 500), 10, 7);
    MSphere probe(100);
    probe.SetTransform(MQuat(), MVector3(500, 0, 500));
    std::vector<int> seen;
    {
        MOcTree old(playArea(), 3);
        old.AddBody(skin);
        for (int i = 0; i < 4; ++i)
            old.ForAllSkinsOverlap(&probe, collect, &seen, 3);
        EXPECT_EQ(5u, skin->queryStamp);
        old.RemoveBody(skin);
    }
    // The world's next tree counts its stamps from 0 again; queries elsewhere
    // bring it to the stamp the skin still carries.
    MOcTree tree(playArea(), 3);
    tree.AddBody(skin);
    MSphere elsewhere(100);
    elsewhere.SetTransform(MQuat(), MVector3(9000, 0, 9000));
    seen.clear();
    while (tree.GetLastOperationUID() < 4)
        tree.ForAllSkinsOverlap(&elsewhere, collect, &seen, 3);
    tree.ForAllSkinsOverlap(&probe, collect, &seen, 3);
    EXPECT_EQ(5u, tree.GetLastOperationUID());
    EXPECT_EQ(std::vector<int>({7}), seen);
}

TEST_F(OcTreeTest, SkinEnteredAgainFromACallbackIsReportedOnce) {
    MOcTree tree(playArea(), 3);
    // On the border of four leaves.
    MSmartPtr<MCollisionSkin> skin = sphereSkin(MVector3(5000, 0, 5000), 10, 7);
    tree.AddBody(skin);
    ASSERT_EQ(4u, leavesHolding(tree.GetRoot(), skin->GetKey()));
    struct Seen {
        MOcTree* tree;
        std::vector<int> ids;
    } seen{&tree, {}};
    MSphere probe(100);
    probe.SetTransform(MQuat(), MVector3(5000, 0, 5000));
    tree.ForAllSkinsOverlap(
        &probe,
        [](MSmartPtr<MCollisionSkin> s, void* user) {
            Seen* seen = static_cast<Seen*>(user);
            seen->ids.push_back(s->GetOwnerHandle().getId());
            seen->tree->AddBody(s);
        },
        &seen, 3);
    EXPECT_EQ(std::vector<int>({7}), seen.ids);
    EXPECT_EQ(4u, leavesHolding(tree.GetRoot(), skin->GetKey()));
}

TEST_F(OcTreeTest, DistanceScaledPickingLeavesSkinsAsTheyWere) {
    MOcTree tree(playArea(), 3);
    // A child off the skin's origin, so that the skin has an offset to keep.
    MSmartPtr<MCollisionSkin> far(new MCollisionSkin(Handle(1, 1)));
    MSphere* child = new MSphere(10);
    child->SetTransform(MQuat(), MVector3(0.3f, 0.7f, 0.1f));
    far->AddChild(child);
    far->SetTransform(MQuat(), MVector3(5000, 0, 1000));
    far->Update();
    tree.AddBody(far);
    const MRay passing(MVector3(0, 0, 1030), MVector3(1, 0, 0));
    MVector3 hit;
    float dist = 1000000;
    EXPECT_FALSE(tree.ClosestIntersection(passing, hit, dist, 3));

    const MVector3 offset = far->GetOffset(), childOffset = far->GetChild(0)->GetOffset();
    const float radius = far->Sphere()->GetRadius();
    // g = 10000 / 10 = 1000: about 5000 beyond its surface the skin grows
    // about 5 times and is hit. From farther away it grows more; every time
    // it is put back bit for bit.
    for (int i = 0; i < 40; ++i) {
        const MRay from(MVector3(-100.0f * (float)i, 0, 1030), MVector3(1, 0, 0));
        dist = 10000;
        MSmartPtr<MCollisionSkin> picked = tree.ClosestIntersection_DS(from, hit, dist, 10, 3);
        EXPECT_EQ(far, picked) << i;
        EXPECT_EQ(MVector3(1, 1, 1), far->GetScale());
        EXPECT_EQ(offset, far->GetOffset()) << i;
        EXPECT_EQ(childOffset, far->GetChild(0)->GetOffset()) << i;
        EXPECT_EQ(radius, far->Sphere()->GetRadius());
        EXPECT_EQ(10.0f, static_cast<MSphere*>(far->GetChild(0))->GetRadius());
    }
}

namespace {

// One draw a statement: the order of a call's arguments is each compiler's
// own (GCC's runs from the last, clang's from the first), and the recorded
// fingerprints hold GCC's order.
MVector3 spot(Random& random) {
    const float z = random.genFloat(10000);
    const float y = random.genFloat(-500);
    return MVector3(random.genFloat(10000), y, z);
}

MVector3 groundSpot(Random& random) {
    const float z = random.genFloat(10000);
    return MVector3(random.genFloat(10000), 0, z);
}

} // namespace

TEST_F(OcTreeTest, QueriesAllocateNothing) {
    MOcTree tree(playArea(), 3);
    Random random(7813);
    std::vector<MSmartPtr<MCollisionSkin>> skins;
    for (int i = 0; i < 200; ++i)
        skins.push_back(sphereSkin(spot(random), 100, i));
    for (auto& s : skins)
        tree.AddBody(s);
    std::vector<int> seen;
    seen.reserve(1000);
    MSphere probe(2000);
    probe.SetTransform(MQuat(), MVector3(5000, 0, 5000));
    MBox box(MVector3(-1000, -100, -1000), MVector3(1000, 100, 1000));
    box.SetTransform(MQuat(), MVector3(2000, 0, 2000));
    const MRay ray(MVector3(0, 0, 0), MVector3(1, 0, 1));
    const MSegment seg(MVector3(0, 0, 10000), MVector3(10000, 0, 0));
    MVector3 hit;
    float dist;

    const long before = allocations;
    tree.ForAllSkinsOverlap(&probe, collect, &seen, 3);
    tree.ForAllSkinsOverlap(&box, collect, &seen, 3);
    tree.ForAllSkinsIntersection(ray, collectHit, &seen, 3);
    tree.ForAllSkinsIntersection(seg, collectHit, &seen, 3);
    tree.ForAllSkinsEllipsoidIntersection(seg, collectHit, &seen, 3);
    dist = 1000000;
    tree.ClosestIntersection(ray, hit, dist, 3);
    dist = 1000000;
    tree.ClosestIntersection(seg, hit, dist, 3);
    dist = 1000000;
    tree.ClosestIntersection_DS(ray, hit, dist, 100, 3);
    EXPECT_EQ(before, allocations);
    EXPECT_FALSE(seen.empty());
}

namespace {

// A few thousand skins moving for some ticks, re-entered when they moved,
// queried every tick. Returns every report in order.
std::vector<int> movingCrowd(bool scatterMemory, MOcTree*& worldTree, int& tick) {
    MOcTree::ResetUniqueIDs();
    MOcTree tree(playArea(), 4);
    worldTree = &tree;
    Random random(7813), sizes(1);
    std::vector<std::unique_ptr<char[]>> scatter;
    std::vector<MSmartPtr<MCollisionSkin>> skins;
    for (int i = 0; i < 3000; ++i) {
        if (scatterMemory)
            scatter.emplace_back(new char[16 + sizes.genLong(400)]);
        const MVector3 p = spot(random);
        const float r = 5 + random.genFloat(150);
        skins.push_back(sphereSkin(p, r, i, random.genLong(2) ? CS_DETAIL : CS_COARSE));
    }
    std::vector<int> reports;
    for (tick = 0; tick < 6; ++tick) {
        for (auto& s : skins) {
            float step[3];
            random.genVec(-60, step);
            s->SetTransform(MQuat(), s->GetPosition() + MVector3(step[0], step[1], step[2]));
            s->Update();
            if (s->IsMoved())
                tree.AddBody(s);
            s->Advance();
        }
        MSphere probe(400 + random.genFloat(800));
        probe.SetTransform(MQuat(), groundSpot(random));
        MBox box(MVector3(-700, -300, -700), MVector3(700, 300, 700));
        const MVector3 boxAt = groundSpot(random);
        box.SetTransform(MQuat().FromDegAngleAndAxis(random.genFloat(360), MVector3(0, 1, 0), 0), boxAt);
        const float slope = random.genFloat(-0.5f);
        const MRay ray(MVector3(0, 0, random.genFloat(10000)), MVector3(1, 0, slope));
        const float segEnd = random.genFloat(10000);
        const MSegment seg(MVector3(random.genFloat(10000), 0, 0), MVector3(segEnd, 0, 10000));
        const size_t start = reports.size();
        // -1 ends the reports of one query.
        tree.ForAllSkinsOverlap(&probe, collect, &reports, 3);
        reports.push_back(-1);
        tree.ForAllSkinsOverlap(&box, collect, &reports, 1);
        reports.push_back(-1);
        tree.ForAllSkinsIntersection(ray, collectHit, &reports, 3);
        reports.push_back(-1);
        tree.ForAllSkinsIntersection(seg, collectHit, &reports, 2);
        reports.push_back(-1);
        MVector3 hit;
        float dist = 1000000;
        MSmartPtr<MCollisionSkin> nearest = tree.ClosestIntersection(seg, hit, dist, 3);
        if (nearest)
            reports.push_back(nearest->GetOwnerHandle().getId());
        reports.push_back(-1);
        EXPECT_GT(reports.size() - start, 10u) << "the queries should meet some skins";
    }
    for (auto& s : skins)
        tree.RemoveBody(s);
    worldTree = nullptr;
    return reports;
}

} // namespace

TEST_F(OcTreeTest, MovingCrowdVisitsInTheSameOrderEveryRun) {
    const std::vector<int> first = movingCrowd(false, worldTree, tick);
    const std::vector<int> second = movingCrowd(true, worldTree, tick);
    EXPECT_EQ(first, second);

    // Within one query a skin is reported once.
    std::vector<char> seen(3000, 0);
    size_t queryStart = 0;
    for (size_t i = 0; i < first.size(); ++i) {
        if (first[i] >= 0) {
            EXPECT_FALSE(seen[first[i]]) << "skin " << first[i] << " twice in one query";
            seen[first[i]] = 1;
            continue;
        }
        for (size_t j = queryStart; j < i; ++j)
            seen[first[j]] = 0;
        queryStart = i + 1;
    }

    // The same reports on every machine: a fingerprint of the whole order.
    uint32_t h = 2166136261u;
    for (int v : first)
        h = (h ^ (uint32_t)v) * 16777619u;
    EXPECT_EQ(2054108986u, h) << "reports " << first.size();
}

namespace {
// The leaves of tree that hold skin, in ascending order.
std::vector<unsigned> leavesOf(const MCollisionSkin& skin, const MOcTree& tree) {
    std::vector<unsigned> held;
    for (const MCollisionSkin::OcTreeEntry& e : skin.ocTreeEntries)
        if (e.tree == &tree)
            held.push_back(e.leaf);
    std::sort(held.begin(), held.end());
    return held;
}
} // namespace

TEST_F(OcTreeTest, SkinsMovingAlongLeafBordersHoldTheLeavesAFreshEntryGives) {
    // Skins around the borders and corners of 1250-unit leaves, stepping a
    // little each tick: re-entered after their update, they must hold the
    // very leaves that entering a twin afresh into a like tree gives.
    MOcTree moved(playArea(), 3), fresh(playArea(), 3);
    Random random(7813);
    std::vector<MSmartPtr<MCollisionSkin>> skins;
    for (int i = 0; i < 300; ++i) {
        const float x = 1250.0f * float(1 + random.genLong(6)) + random.genFloat(-80.0f);
        const float z = i % 3 == 0 ? 600.0f + random.genFloat(-200.0f)
                                   : 1250.0f * float(1 + random.genLong(6)) + random.genFloat(-80.0f);
        skins.push_back(sphereSkin(MVector3(x, random.genFloat(-900.0f), z), 1 + random.genFloat(60.0f), i));
        moved.AddBody(skins.back());
    }
    std::vector<MVector3> steps(skins.size());
    auto stepAll = [&](float sign) {
        for (size_t i = 0; i < skins.size(); ++i) {
            MCollisionSkin& s = *skins[i];
            s.SetTransform(MQuat(), s.GetPosition() + steps[i] * sign);
            s.Update();
            moved.AddUpdatedBody(skins[i]);
        }
    };
    for (int t = 0; t < 60; ++t) {
        for (MVector3& step : steps) {
            float v[3];
            random.genVec(-6.0f, v);
            step = MVector3(v[0], v[1] * 0.1f, v[2]);
        }
        stepAll(1);
        for (size_t i = 0; i < skins.size(); ++i) {
            const MCollisionSkin& s = *skins[i];
            MSmartPtr<MCollisionSkin> twin = sphereSkin(s.GetPosition(), s.Sphere()->GetRadius(), (int)i);
            fresh.AddBody(twin);
            ASSERT_EQ(leavesOf(*twin, fresh), leavesOf(s, moved)) << "skin " << i << " tick " << t;
            fresh.RemoveBody(twin);
        }
    }
    // Back and forth between places seen before: the index has the room.
    stepAll(-1);
    const long before = allocations;
    for (int t = 0; t < 10; ++t)
        stepAll(t % 2 == 0 ? 1.0f : -1.0f);
    EXPECT_EQ(before, allocations);
}

namespace {
// A query whose callback moves its own probe to another place.
struct MovingProbe {
    MSphere* probe;
    MVector3 to;
    std::vector<int> seen;
};
void moveProbe(MSmartPtr<MCollisionSkin> skin, void* user) {
    MovingProbe* m = static_cast<MovingProbe*>(user);
    m->seen.push_back(skin->GetOwnerHandle().getId());
    m->probe->SetTransform(MQuat(), m->to);
}
} // namespace

TEST_F(OcTreeTest, AProbeMovedByItsCallbackMeetsTheCellsTheWalkHasStillToTest) {
    // Skin 1 in the first leaf, skin 2 in the last. A probe that starts well
    // inside one leaf and is moved by its callback to the other skin finds
    // it only when that skin's leaf comes later in the walk.
    MOcTree tree(playArea(), 3);
    const MVector3 first(600, 0, 600), last(9400, 0, 9400);
    MSmartPtr<MCollisionSkin> a = sphereSkin(first, 20, 1), b = sphereSkin(last, 20, 2);
    tree.AddBody(a);
    tree.AddBody(b);
    struct Case {
        MVector3 from, to;
        std::vector<int> seen;
    };
    const Case cases[] = {{first, last, {1, 2}}, {last, first, {2}}};
    for (const Case& c : cases) {
        MSphere probe(50);
        probe.SetTransform(MQuat(), c.from);
        MovingProbe m{&probe, c.to, {}};
        tree.ForAllSkinsOverlap(&probe, moveProbe, &m, 3);
        EXPECT_EQ(c.seen, m.seen) << c.from.x;
    }
}

namespace {
// What the plain recursive walk reports: cells in child order, each met by
// the sphere's test of its box, the skins of a met leaf in key order, once.
void walkEveryCell(const MOcTreeNode* n, const MSphere& probe, std::vector<int>& out,
                   std::vector<char>& seen) {
    if (!MBox::AlignedSphereOverlap(probe.GetPosition(), probe.GetRadius(), n->GetBox()->GetMin(),
                                    n->GetBox()->GetMax()))
        return;
    if (!n->IsLeaf()) {
        for (int i = 0; i < 8; ++i)
            if (n->GetChild(i))
                walkEveryCell(n->GetChild(i), probe, out, seen);
        return;
    }
    for (const MOcTreeSkins::Ordered& o : n->skins.InKeyOrder()) {
        const MCollisionSkin& skin = *n->skins.GetSlot(o.second).skin;
        const int id = skin.GetOwnerHandle().getId();
        if (!seen[id] && MSphere::SpheresOverlap(probe, *skin.Sphere())) {
            seen[id] = 1;
            out.push_back(id);
        }
    }
}
} // namespace

TEST_F(OcTreeTest, SpheresAcrossLeafBordersMeetWhatTheWalkOfEveryCellMeets) {
    // Skins and probes about the borders and corners of 1250-unit leaves,
    // some probes just touching a border, some spanning many leaves.
    MOcTree tree(playArea(), 3);
    Random random(4211);
    auto nearBorder = [&](float spread) {
        return 1250.0f * float(1 + random.genLong(6)) + random.genFloat(spread);
    };
    std::vector<MSmartPtr<MCollisionSkin>> skins;
    for (int i = 0; i < 400; ++i) {
        skins.push_back(
            sphereSkin(MVector3(nearBorder(-150.0f), random.genFloat(-500.0f), nearBorder(-150.0f)),
                       1 + random.genFloat(40.0f), i));
        tree.AddBody(skins.back());
    }
    for (int i = 0; i < 400; ++i) {
        const float r = i % 4 == 0 ? 200 + random.genFloat(1500.0f) : 5 + random.genFloat(120.0f);
        MVector3 c(nearBorder(-200.0f), random.genFloat(-300.0f), nearBorder(-200.0f));
        if (i % 5 == 1)
            c.x = 2500.0f - r; // touching the border exactly
        MSphere probe(r);
        probe.SetTransform(MQuat(), c);
        std::vector<int> reported, expected;
        std::vector<char> seen(skins.size(), 0);
        tree.ForAllSkinsOverlap(&probe, collect, &reported, 3);
        walkEveryCell(tree.GetRoot(), probe, expected, seen);
        ASSERT_EQ(expected, reported) << "probe " << i << " at " << c.x << ", " << c.z << " radius " << r;
    }
}
