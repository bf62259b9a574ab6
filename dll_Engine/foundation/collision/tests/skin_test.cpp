#include "CollisionTestUtil.h"

#include "foundation/collision/MRay.h"
#include "foundation/collision/MSegment.h"

using namespace MCore;
using namespace MCore::MCollision;
using MMath::MQuat;
using MMath::MVector3;

namespace {

MVolume* at(MVolume* v, const MVector3& p) {
    v->SetTransform(MQuat(), p);
    return v;
}

} // namespace

class SkinTest : public CollisionEnvTest {};

TEST_F(SkinTest, AddChildCentresTheBoundingVolumes) {
    MSmartPtr<MCollisionSkin> skin(new MCollisionSkin(Handle(1, 1)));
    EXPECT_EQ(MBV_SKIN, skin->GetType());
    EXPECT_EQ(CS_DETAIL, skin->GetCSType());
    EXPECT_EQ(MVector3(-1000000, 1000000, -100000), skin->lastPosition);
    skin->AddChild(nullptr);
    EXPECT_EQ(0u, skin->GetChildCount());

    skin->AddChild(at(new MSphere(1), MVector3(10, 0, 0)));
    EXPECT_EQ(MVector3(10, 0, 0), skin->GetOffset());
    EXPECT_EQ(MVector3(-1, -1, -1), skin->BBox()->GetMin());
    EXPECT_EQ(MVector3(1, 1, 1), skin->BBox()->GetMax());
    EXPECT_FLOAT_EQ(1.0f, skin->Sphere()->GetRadius0());
    EXPECT_EQ(MVector3(1, 1, 1), skin->Ellipsoid()->GetRadius());

    // A second child: the bounding volumes are inscribed in the new box.
    skin->AddChild(at(new MBox(MVector3(-1, -2, -1), MVector3(1, 2, 1)), MVector3(14, 0, 0)));
    EXPECT_EQ(2u, skin->GetChildCount());
    EXPECT_EQ(MVector3(12, 0, 0), skin->GetOffset());
    EXPECT_EQ(MVector3(-3, -2, -1), skin->BBox()->GetMin());
    EXPECT_EQ(MVector3(3, 2, 1), skin->BBox()->GetMax());
    EXPECT_FLOAT_EQ(3.0f, skin->Sphere()->GetRadius0());
    EXPECT_EQ(MVector3(3, 2, 1), skin->Ellipsoid()->GetRadius());
    EXPECT_EQ(skin.get(), skin->GetChild(0)->GetParent());
}

TEST_F(SkinTest, ChildrenInKeyOrderWithoutDuplicates) {
    MSmartPtr<MVolume> first(new MSphere(1));
    MSmartPtr<MVolume> second(new MEllipsoid());
    MSmartPtr<MVolume> third(new MBox(MVector3(-1, -1, -1), MVector3(1, 1, 1)));
    MSmartPtr<MVolume> copyOfFirst(new MSphere(*static_cast<MSphere*>(first.get())));
    MCollisionSkin skin(Handle(1, 1));
    skin.AddChild(third.get());
    skin.AddChild(copyOfFirst.get());
    skin.AddChild(second.get());
    skin.AddChild(first.get());
    skin.AddChild(third.get());
    ASSERT_EQ(4u, skin.GetChildCount());
    // Ascending keys; the copy shares its original's key and keeps its place.
    EXPECT_EQ(copyOfFirst.get(), skin.GetChild(0));
    EXPECT_EQ(first.get(), skin.GetChild(1));
    EXPECT_EQ(second.get(), skin.GetChild(2));
    EXPECT_EQ(third.get(), skin.GetChild(3));
    EXPECT_EQ(2, third->getRefCount());
}

TEST_F(SkinTest, ReleasesItsParts) {
    MSmartPtr<MVolume> child(new MSphere(1));
    MSmartPtr<MSphere> bounding;
    {
        MSmartPtr<MCollisionSkin> skin(new MCollisionSkin(Handle(1, 1)));
        skin->AddChild(child.get());
        bounding = skin->GetSphere();
        EXPECT_EQ(2, child->getRefCount());
        EXPECT_EQ(2, bounding->getRefCount());
    }
    EXPECT_EQ(1, child->getRefCount());
    EXPECT_EQ(nullptr, child->GetParent());
    EXPECT_EQ(1, bounding->getRefCount());
}

TEST_F(SkinTest, TestsGoThroughBoundingSphereAndEnabledChildren) {
    FakeTag tagA, tagB;
    tagA.position[2] = MVector3(-2, 0, 0);
    tagB.position[2] = MVector3(2, 0, 0);
    MSmartPtr<MCollisionSkin> skin(new MCollisionSkin(Handle(3, 3)));
    MSphere* a = new MSphere(1);
    MSphere* b = new MSphere(1);
    a->SetOwnerTag(asTag(&tagA));
    b->SetOwnerTag(asTag(&tagB));
    skin->AddChild(a);
    skin->AddChild(b);
    skin->SetTransform(MQuat(), MVector3(0, 0, 0));
    skin->Update();

    EXPECT_EQ(1, skin->PointIn(MVector3(2.5f, 0, 0)));
    EXPECT_EQ(0, skin->PointIn(MVector3(0, 2.5f, 0))); // inside the bounding sphere only
    EXPECT_EQ(0, skin->PointIn(MVector3(3.5f, 0, 0)));

    MVector3 hit;
    float dist = 100;
    EXPECT_EQ(1, skin->Intersect(MRay(MVector3(10, 0, 0), MVector3(-1, 0, 0)), hit, dist));
    EXPECT_TRUE(near3(MVector3(3, 0, 0), hit));
    EXPECT_FLOAT_EQ(7.0f, dist);
    dist = 100;
    EXPECT_EQ(1, skin->Intersect(MSegment(MVector3(-10, 0, 0), MVector3(10, 0, 0)), hit, dist));
    EXPECT_TRUE(near3(MVector3(-3, 0, 0), hit));
    // The bounding sphere (radius 3 about the centre) is missed.
    dist = 100;
    EXPECT_EQ(0, skin->Intersect(MRay(MVector3(10, 3.5f, 0), MVector3(-1, 0, 0)), hit, dist));

    tagB.enabled = false;
    EXPECT_EQ(0, skin->PointIn(MVector3(2.5f, 0, 0)));
    dist = 100;
    EXPECT_EQ(1, skin->Intersect(MRay(MVector3(10, 0, 0), MVector3(-1, 0, 0)), hit, dist));
    EXPECT_TRUE(near3(MVector3(-1, 0, 0), hit));
}

TEST_F(SkinTest, OverlapUsesTheBoundingBox) {
    MSmartPtr<MCollisionSkin> a = sphereSkin(MVector3(0, 0, 0), 1, 1);
    MSmartPtr<MCollisionSkin> b = sphereSkin(MVector3(1.9f, 0, 0), 1, 2);
    MSmartPtr<MCollisionSkin> c = sphereSkin(MVector3(2.1f, 0, 0), 1, 3);
    // Skin against skin: this bounding box against the other's bounding sphere.
    EXPECT_EQ(1, a->Overlap(b.get()));
    EXPECT_EQ(0, a->Overlap(c.get()));
    MSphere probe(0.6f);
    probe.SetTransform(MQuat(), MVector3(1.3f, 1.3f, 0));
    EXPECT_EQ(1, a->Overlap(&probe));     // reaches the box corner region
    EXPECT_EQ(0, probe.Overlap(a.get())); // the sphere side uses the bounding sphere
    MBox box(MVector3(-0.5f, -0.5f, -0.5f), MVector3(0.5f, 0.5f, 0.5f));
    box.SetTransform(MQuat(), MVector3(2.4f, 0, 0));
    EXPECT_EQ(1, box.Overlap(a.get())); // boxes within the one-unit slack
    MEllipsoid e(MVector3(5, 5, 5));
    EXPECT_EQ(0, a->Overlap(&e));
    EXPECT_EQ(0, e.Overlap(a.get()));
}

TEST_F(SkinTest, UpdateMovesChildrenOnlyWithAnOwner) {
    MSmartPtr<MCollisionSkin> owned = sphereSkin(MVector3(5, 0, 0), 1, 1);
    EXPECT_EQ(MVector3(5, 0, 0), owned->GetChild(0)->GetPosition());
    EXPECT_EQ(MVector3(5, 0, 0), owned->Sphere()->GetPosition());

    MSmartPtr<MCollisionSkin> orphan(new MCollisionSkin(Handle()));
    orphan->AddChild(new MSphere(1));
    orphan->SetTransform(MQuat(), MVector3(5, 0, 0));
    orphan->Update();
    EXPECT_EQ(MVector3(0, 0, 0), orphan->GetChild(0)->GetPosition());
    EXPECT_EQ(MVector3(5, 0, 0), orphan->Sphere()->GetPosition());

    owned->SetScale(MVector3(2, 2, 2));
    EXPECT_FLOAT_EQ(2.0f, owned->Sphere()->GetRadius());
    EXPECT_FLOAT_EQ(2.0f, static_cast<MSphere*>(owned->GetChild(0))->GetRadius());
    EXPECT_EQ(MVector3(2, 2, 2), owned->BBox()->GetMax());
}

TEST_F(SkinTest, IsMoved) {
    MSmartPtr<MCollisionSkin> skin = sphereSkin(MVector3(100, 0, 100), 20, 1);
    EXPECT_FALSE(skin->IsMoved()); // no octree in the world
    MOcTree tree(MSmartPtr<MBox>(new MBox(MVector3(0, -1000, 0), MVector3(1000, 1000, 1000))), 3);
    worldTree = &tree;
    EXPECT_TRUE(skin->IsMoved()); // not in this tree
    tick = 50;
    tree.AddBody(skin);
    EXPECT_EQ(50, skin->insertTick);
    EXPECT_FALSE(skin->IsMoved());

    struct Case {
        int tick;
        float move;
        bool moved;
    };
    // Within 30 ticks of entering, 0.00001; later a tenth of the radius.
    const Case cases[] = {
        {60, 0.0001f, true},  {60, 0.000001f, false}, {79, 0.0001f, true},
        {80, 0.0001f, false}, {80, 1.9f, false},      {80, 2.1f, true},
    };
    for (const Case& c : cases) {
        tick = c.tick;
        skin->SetTransform(MQuat(), MVector3(100 + c.move, 0, 100));
        EXPECT_EQ(c.moved, skin->IsMoved()) << c.tick << " " << c.move;
    }
    tree.RemoveBody(skin);
    EXPECT_EQ(0u, skin->treeID);
    EXPECT_TRUE(skin->IsMoved());
}

namespace {
// A child kind of its own: its advance must still come once per skin advance.
class CountingSphere : public MSphere {
public:
    CountingSphere() : MSphere(1) {}
    void Advance() override {
        ++advances;
        MSphere::Advance();
    }
    int advances = 0;
};
} // namespace

// The skin puts its parts' advance off until they are read or moved; every
// read must still give the poses an advance at each tick's end would give.
TEST_F(SkinTest, EveryPartHoldsThePosesOfEachAdvance) {
    MSmartPtr<MCollisionSkin> skin = sphereSkin(MVector3(0, 0, 0), 2, 1);
    MSmartPtr<MCollisionSkin> other = sphereSkin(MVector3(0, 0, 0), 2, 1);
    MSmartPtr<MVolume> plain(skin->GetChild(0));
    MSmartPtr<CountingSphere> counting(new CountingSphere());
    MCollisionSkin* skins[2] = {skin.get(), other.get()};
    struct Part {
        const MVolume* v;
        int advancedBy;             // bit 0: skin, bit 1: other
        std::vector<MVector3> next; // the next position at each advance
    };
    std::vector<Part> parts = {
        {skin.get(), 1, {}},  {skin->BBox(), 1, {}}, {skin->Sphere(), 1, {}},  {skin->Ellipsoid(), 1, {}},
        {plain.get(), 1, {}}, {other.get(), 2, {}},  {other->Sphere(), 2, {}}, {other->GetChild(0), 2, {}}};
    for (Part& part : parts)
        for (int k : {MVolumeTickFrame::PREVIOUS, MVolumeTickFrame::CURRENT})
            part.next.push_back(part.v->GetTickFrame().pose[k].position);
    const auto advance = [&](int which) {
        for (Part& part : parts)
            if (part.advancedBy & (1 << which))
                part.next.push_back(part.v->GetPosition());
        skins[which]->Advance();
    };
    // From the last: a child is read before the skin that advanced it first.
    const auto check = [&](int step) {
        for (size_t i = parts.size(); i-- > 0;) {
            const MVolumeTickFrame& f = parts[i].v->GetTickFrame();
            const std::vector<MVector3>& n = parts[i].next;
            EXPECT_EQ(n[n.size() - 2], f.pose[MVolumeTickFrame::PREVIOUS].position) << step << " " << i;
            EXPECT_EQ(n.back(), f.pose[MVolumeTickFrame::CURRENT].position) << step << " " << i;
        }
    };
    for (int step = 0; step < 16; ++step) {
        const MVector3 p(float(step * 3 + 1), float(step), float(-step));
        if (step == 8) {
            // The plain child goes to the other skin too (and is its child
            // from now on): both skins advance it.
            other->AddChild(plain.get());
            parts[4].advancedBy = 3;
        }
        if (step % 4 != 3) {
            // A tick: both skins follow their owner, then advance.
            skin->SetTransform(MQuat(), p);
            skin->Update();
            other->SetTransform(MQuat(), p * 2);
            other->Update();
        }
        advance(0);
        advance(1);
        if (step == 5) {
            // Two advances in a row, read in between through one part only.
            EXPECT_EQ(skin->Sphere()->GetPosition(), skin->Sphere()->GetTickFrame().pose[1].position);
            advance(0);
            advance(1);
        }
        if (step % 3 == 1)
            check(step);
    }
    check(100);

    // A child of another kind advances at once, once each time.
    skin->AddChild(counting.get());
    skin->SetTransform(MQuat(), MVector3(7, 7, 7));
    skin->Update();
    skin->Advance();
    skin->Advance();
    EXPECT_EQ(2, counting->advances);
    EXPECT_EQ(skin->Sphere()->GetPosition(), skin->Sphere()->GetTickFrame().pose[0].position);

    // A part that outlives its skin keeps the poses the skin owed it.
    MSmartPtr<MSphere> kept = skin->GetSphere();
    skin->SetTransform(MQuat(), MVector3(9, 9, 9));
    skin->Update();
    skin->Advance();
    skin.reset();
    EXPECT_EQ(MVector3(9, 9, 9), kept->GetTickFrame().pose[MVolumeTickFrame::CURRENT].position);
    EXPECT_EQ(MVector3(7, 7, 7), kept->GetTickFrame().pose[MVolumeTickFrame::PREVIOUS].position);
}
