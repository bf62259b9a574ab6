/*
 * Checks how boxes, spheres and ellipsoids answer point, overlap, ray and segment queries, above
 * all at surfaces, limits and degenerate input, where the shapes differ. Shapes are built around
 * their own origin, moved by placed, and asked directly or through MVolume pointers, so one table
 * can mix them. The ray and segment tables run through expectHits, which checks the result
 * together with what is left in hit and dist. Later tests cover state: scale and offset, the three
 * poses, keys and reference counts, and poses read from an owner tag.
 */
#include "CollisionTestUtil.h"

#include "foundation/collision/MBox.h"
#include "foundation/collision/MEllipsoid.h"
#include "foundation/collision/MRay.h"
#include "foundation/collision/MSegment.h"
#include "foundation/collision/MSphere.h"

#include <cstring>
#include <limits>

using namespace MCore;
using namespace MCore::MCollision;
using MMath::MQuat;
using MMath::MVector3;

namespace {

const MQuat QUARTER_Z = MQuat().FromDegAngleAndAxis(90, MVector3(0, 0, 1), 0);

// Works on a copy, so one shape can be placed many times, as unit is below. The position comes
// before the turn, the reverse of SetTransform, so that the turn can be left out.
template <class T> T placed(T v, const MVector3& p, const MQuat& q = MQuat()) {
    v.SetTransform(q, p);
    return v;
}

// What a hit that writes nothing leaves in hit.
const MVector3 NONE(9, 9, 9);

// One ray or segment (Line) against a volume: the result, and the hit and
// dist the test leaves.
template <class Line> struct HitCase {
    const char* name;
    const MVolume* v;
    Line line;
    float distIn;
    int result;
    MVector3 hit;
    float dist;
};

// Every case starts from NONE and its own distIn, so a miss that writes nothing has to leave (9,
// 9, 9) and the incoming limit behind. Taking the array by reference lets N be deduced from the
// table.
template <class Line, size_t N> void expectHits(const HitCase<Line> (&cases)[N]) {
    for (const HitCase<Line>& c : cases) {
        MVector3 hit = NONE;
        float dist = c.distIn;
        EXPECT_EQ(c.result, c.v->Intersect(c.line, hit, dist)) << c.name;
        EXPECT_TRUE(near3(c.hit, hit, 1e-4f)) << c.name;
        EXPECT_NEAR(c.dist, dist, 1e-4f) << c.name;
    }
}

} // namespace

TEST(VolumeTest, PointInAtTheSurface) {
    // A new box holds nothing, not even the origin. The first point becomes both corners, and as
    // the faces belong to the box, a box of no size still contains that point.
    MBox empty;
    EXPECT_EQ(0, empty.PointIn(MVector3(0, 0, 0)));
    empty.AddPoint(MVector3(1, 2, 3));
    EXPECT_EQ(1, empty.PointIn(MVector3(1, 2, 3)));
    EXPECT_EQ(MVector3(1, 2, 3), empty.GetMin());
    EXPECT_EQ(MVector3(1, 2, 3), empty.GetMax());

    // Box 4 x 2 x 2 at (10, 0, 0), turned a quarter about z: long along y.
    const MBox box = placed(MBox(MVector3(-2, -1, -1), MVector3(2, 1, 1)), MVector3(10, 0, 0), QUARTER_Z);
    const MSphere sphere = placed(MSphere(1), MVector3(10, 0, 0));
    // The same shape unturned, so that its surface is exact.
    const MEllipsoid ell = placed(MEllipsoid(MVector3(1, 2, 1)), MVector3(10, 0, 0));
    struct Case {
        MVector3 p;
        int box, sphere, ellipsoid;
    };
    // Once turned, the box spans x 9 to 11 and y -2 to 2. (12, 0, 0) shows that the turn is used,
    // since the unturned box would reach x = 12 and hold it. At (11, 0, 0) the box and the sphere
    // count their surface as inside, the ellipsoid does not.
    const Case cases[] =
        {
            {{10, 0, 0}, 1, 1, 1}, {{10, 1.999f, 0}, 1, 0, 1},
            {{10, 2, 0}, 1, 0, 0}, // the box face is inside, the ellipsoid surface outside
            {{11, 0, 0}, 1, 1, 0}, {{12, 0, 0}, 0, 0, 0},
            {{10, 0, 1}, 1, 1, 0}, {{10, 2.01f, 0}, 0, 0, 0},
        };
    // The long radius now lies along y. The points keep clear of the surface because the turn
    // brings rounding.
    const MEllipsoid turned = placed(MEllipsoid(MVector3(2, 1, 1)), MVector3(10, 0, 0), QUARTER_Z);
    EXPECT_EQ(1, turned.PointIn(MVector3(10, 1.9f, 0)));
    EXPECT_EQ(0, turned.PointIn(MVector3(11.1f, 0, 0)));
    for (const Case& c : cases) {
        EXPECT_EQ(c.box, box.PointIn(c.p)) << c.p.x << " " << c.p.y << " " << c.p.z;
        EXPECT_EQ(c.sphere, sphere.PointIn(c.p)) << c.p.x << " " << c.p.y << " " << c.p.z;
        EXPECT_EQ(c.ellipsoid, ell.PointIn(c.p)) << c.p.x << " " << c.p.y << " " << c.p.z;
    }
}

TEST(VolumeTest, OverlapsAtTheBoundaries) {
    const MBox unit(MVector3(-0.5f, -0.5f, -0.5f), MVector3(0.5f, 0.5f, 0.5f));
    const MQuat eighth = MQuat().FromDegAngleAndAxis(45, MVector3(0, 0, 1), 0);
    const float halfDiag = 0.70710678f;
    struct Case {
        const char* name;
        const MVolume* a;
        const MVolume* b;
        int expected;
    };
    const MSphere touching = placed(MSphere(1), MVector3(1.5f, 0, 0));
    const MSphere apart = placed(MSphere(0.99f), MVector3(1.5f, 0, 0));
    // Along x and along y the sphere reaches 0.3, inside the box's range, but the corner (0.5,
    // 0.5) is about 1.13 from the centre, more than the radius. A test on bounds alone would fail
    // here.
    const MSphere corner = placed(MSphere(1), MVector3(1.3f, 1.3f, 0));
    const MSphere sphereTouch = placed(MSphere(0.5f), MVector3(2.5f, 0, 0));
    // The name gives the space between the faces: centres 1.9 apart less two halves of 0.5 leave
    // 0.9. The table expects 1 at 0.9 and 0 at 1.1, so a box pair is reported while still apart,
    // and a 1 does not mean that the boxes meet.
    const MBox gap09 = placed(unit, MVector3(1.9f, 0, 0));
    const MBox gap11 = placed(unit, MVector3(2.1f, 0, 0));
    const MBox gap11y = placed(unit, MVector3(0, -2.1f, 0));
    const MBox turned08 = placed(unit, MVector3(0.5f + halfDiag + 0.8f, 0, 0), eighth);
    const MBox turned12 = placed(unit, MVector3(0.5f + halfDiag + 1.2f, 0, 0), eighth);
    // This ellipsoid encloses unit, whose corners are about 0.87 from the origin, yet the pairs
    // with an ellipsoid below expect 0, even the ellipsoid with itself.
    const MEllipsoid ell = placed(MEllipsoid(MVector3(1, 1, 1)), MVector3(0, 0, 0));
    const Case cases[] = {
        {"sphere touching a face", &unit, &touching, 1},
        {"sphere touching, the other way", &touching, &unit, 1},
        {"sphere just short", &unit, &apart, 0},
        {"sphere off a corner", &unit, &corner, 0},
        {"spheres touching", &touching, &sphereTouch, 1},
        {"boxes 0.9 apart", &unit, &gap09, 1},
        {"boxes 1.1 apart", &unit, &gap11, 0},
        {"boxes 1.1 apart below", &gap11y, &unit, 0},
        {"turned box 0.8 apart", &unit, &turned08, 1},
        {"turned box 1.2 apart", &unit, &turned12, 0},
        {"turned box 1.2 apart, from it", &turned12, &unit, 0},
        {"box and ellipsoid", &unit, &ell, 0},
        {"ellipsoid and box", &ell, &unit, 0},
        {"sphere and ellipsoid", &touching, &ell, 0},
        {"ellipsoid and ellipsoid", &ell, &ell, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, c.a->Overlap(c.b)) << c.name;
}

TEST(VolumeTest, RayTests) {
    const MBox box = placed(MBox(MVector3(-1, -1, -1), MVector3(1, 1, 1)), MVector3(0, 0, 0));
    const MSphere sphere(1);
    const MEllipsoid ell(MVector3(2, 1, 1));
    const MEllipsoid turned = placed(MEllipsoid(MVector3(2, 1, 1)), MVector3(0, 0, 0), QUARTER_Z);
    // dist goes in as the limit and comes out as the distance of the hit: the box face is 4 away,
    // so a limit of 3.9 is a miss. A start inside the box or sphere is a hit at the start with
    // dist 0, but inside the ellipsoid it is a miss. The slanted ray travels 5: -3 + 5 * 0.6 = 0
    // and 5 - 5 * 0.8 = 1.
    const HitCase<MRay> cases[] = {
        {"box from outside", &box, MRay({-5, 0.5f, 0}, {1, 0, 0}), 100, 1, {-1, 0.5f, 0}, 4},
        {"box beyond dist", &box, MRay({-5, 0, 0}, {1, 0, 0}), 3.9f, 0, NONE, 3.9f},
        {"box inside, whatever dist", &box, MRay({0.5f, 0, 0}, {0, 1, 0}), 0.5f, 1, {0.5f, 0, 0}, 0},
        {"box pointing away", &box, MRay({-5, 0, 0}, {-1, 0, 0}), 100, 0, NONE, 100},
        {"box passing by", &box, MRay({-5, 1.5f, 0}, {1, 0, 0}), 100, 0, NONE, 100},
        {"box slanted onto the top", &box, MRay({-3, 5, 0}, {0.6f, -0.8f, 0}), 100, 1, {0, 1, 0}, 5},
        {"sphere from outside", &sphere, MRay({-5, 0, 0}, {1, 0, 0}), 100, 1, {-1, 0, 0}, 4},
        {"sphere inside", &sphere, MRay({0.5f, 0, 0}, {1, 0, 0}), 100, 1, {0.5f, 0, 0}, 0},
        {"sphere behind", &sphere, MRay({5, 0, 0}, {1, 0, 0}), 100, 0, NONE, 100},
        {"ellipsoid from outside", &ell, MRay({-5, 0, 0}, {1, 0, 0}), 100, 1, {-2, 0, 0}, 3},
        {"ellipsoid turned", &turned, MRay({-5, 0, 0}, {1, 0, 0}), 100, 1, {-1, 0, 0}, 4},
        {"ellipsoid inside finds nothing", &ell, MRay({0.5f, 0, 0}, {1, 0, 0}), 100, 0, NONE, 100},
        {"ellipsoid behind", &ell, MRay({5, 0, 0}, {1, 0, 0}), 100, 0, NONE, 100},
    };
    expectHits(cases);
}

TEST(VolumeTest, SegmentTests) {
    const MBox box(MVector3(-1, -1, -1), MVector3(1, 1, 1));
    const MSphere sphere(1);
    const MEllipsoid ell(MVector3(2, 1, 1));
    // An end inside the sphere comes before the surface: the segment to 0.5 reports that end and
    // its distance 5.5, not the crossing at -1 after 4. A segment of no length inside the box or
    // ellipsoid gives 1 and dist 0 but leaves hit unwritten, so a caller must not read hit there.
    const HitCase<MSegment> cases[] = {
        {"sphere: the end inside wins",
         &sphere,
         MSegment({-5, 0, 0}, {0.5f, 0, 0}),
         100,
         1,
         {0.5f, 0, 0},
         5.5f},
        {"sphere: crossing", &sphere, MSegment({-5, 0, 0}, {5, 0, 0}), 100, 1, {-1, 0, 0}, 4},
        {"sphere: short of it", &sphere, MSegment({-5, 0, 0}, {-1.5f, 0, 0}), 100, 0, NONE, 100},
        {"sphere: starting inside", &sphere, MSegment({0.5f, 0, 0}, {5, 0, 0}), 100, 1, {0.5f, 0, 0}, 0},
        {"sphere: a point outside", &sphere, MSegment({3, 0, 0}, {3, 0, 0}), 100, 0, NONE, 100},
        {"box: crossing", &box, MSegment({-5, 0, 0}, {5, 0, 0}), 100, 1, {-1, 0, 0}, 4},
        {"box: short of it", &box, MSegment({-5, 0, 0}, {-1.5f, 0, 0}), 100, 0, NONE, 100},
        {"box: a point inside", &box, MSegment({0.5f, 0, 0}, {0.5f, 0, 0}), 100, 1, NONE, 0},
        {"box: a point outside", &box, MSegment({3, 0, 0}, {3, 0, 0}), 100, 0, NONE, 100},
        {"ellipsoid: crossing", &ell, MSegment({-5, 0, 0}, {5, 0, 0}), 100, 1, {-2, 0, 0}, 3},
        {"ellipsoid: reaching the surface", &ell, MSegment({-5, 0, 0}, {-2, 0, 0}), 100, 1, {-2, 0, 0}, 3},
        {"ellipsoid: a point inside", &ell, MSegment({1, 0, 0}, {1, 0, 0}), 100, 1, NONE, 0},
    };
    expectHits(cases);
}

TEST(VolumeTest, ScalingAndOffsets) {
    MSphere s(0.5f);
    s.SetScale(MVector3(2, 2, 2));
    EXPECT_FLOAT_EQ(1.0f, s.GetRadius());
    // A new scale replaces the old one instead of multiplying it, or the radius would be 2. The
    // uneven 3 and 4 in y and z do not show in it.
    s.SetScale(MVector3(2, 3, 4));
    EXPECT_FLOAT_EQ(1.0f, s.GetRadius());
    EXPECT_FLOAT_EQ(0.5f, s.GetRadius0());

    MBox b(MVector3(-1, -2, -3), MVector3(1, 2, 3));
    b.SetScale(MVector3(2, 1, 0.5f));
    EXPECT_EQ(MVector3(-2, -2, -1.5f), b.GetMin());
    EXPECT_EQ(MVector3(2, 2, 1.5f), b.GetMax());
    // Set takes the corners as given, without the scale.
    b.Set(MVector3(0, 0, 0), MVector3(1, 1, 1));
    EXPECT_EQ(MVector3(1, 1, 1), b.GetMax());

    MEllipsoid e(MVector3(1, 2, 3));
    e.SetScale(MVector3(2, 3, 4));
    EXPECT_EQ(MVector3(2, 6, 12), e.GetRadius());

    // The offset follows the scale; a zero scale component leaves 0 behind.
    MVolume v;
    v.SetOffset(MVector3(1, 2, 3));
    v.SetScale(MVector3(2, 2, 2));
    EXPECT_EQ(MVector3(2, 4, 6), v.GetOffset());
    // Going from 2 to 1 takes y from 4 to 2 and z from 6 to 3. Once x has been scaled to 0, the
    // later 3 cannot bring it back.
    v.SetScale(MVector3(0, 1, 1));
    v.SetScale(MVector3(3, 1, 1));
    EXPECT_EQ(MVector3(0, 2, 3), v.GetOffset());

    // The next position is the placement plus the turned offset.
    v.SetTransform(QUARTER_Z, MVector3(10, 0, 0));
    // The quarter turn makes (0, 2, 3) into (-2, 0, 3), and adding (10, 0, 0) gives (8, 0, 3).
    EXPECT_TRUE(near3(MVector3(8, 0, 3), v.GetPosition()));
    v.Advance();
    EXPECT_TRUE(near3(MVector3(8, 0, 3), v.GetTickFrame().pose[MVolumeTickFrame::CURRENT].position));
    EXPECT_EQ(MVector3(0, 0, 0), v.GetTickFrame().pose[MVolumeTickFrame::PREVIOUS].position);
}

TEST(VolumeTest, KeysCopiesAndColours) {
    MSmartPtr<MSphere> held(new MSphere(1));
    MSmartPtr<MSphere> second = held, third = held;
    MSphere& a = *held;
    MSphere b(2);
    EXPECT_LT(a.GetKey(), b.GetKey());
    // A copy keeps the key but starts with no references, whatever the count of its source.
    // Assignment differs: b takes the radius and gets a fresh key, neither its old one nor that of
    // a.
    MSphere copy(a);
    EXPECT_EQ(a.GetKey(), copy.GetKey());
    EXPECT_EQ(0, copy.getRefCount());
    EXPECT_FLOAT_EQ(1.0f, copy.GetRadius());
    const uint32_t before = b.GetKey();
    b = a;
    EXPECT_GT(b.GetKey(), before);
    EXPECT_NE(a.GetKey(), b.GetKey());
    EXPECT_FLOAT_EQ(1.0f, b.GetRadius());
    EXPECT_EQ(3, a.getRefCount());

    EXPECT_EQ(MVector3(1, 0.5f, 0), MVolume::GetColor(MVolume::ORANGE));
    EXPECT_EQ(MVector3(0.5f, 0.5f, 0.5f), MVolume::GetColor(MVolume::GREY));
    EXPECT_EQ(MVector3(0, 0, 1), MVolume::GetColor(MVolume::BLUE));
}

// A suite of its own, because GoogleTest does not let TEST and TEST_F share a suite name.
class VolumeTagTest : public CollisionEnvTest {};

TEST_F(VolumeTagTest, OwnerTagGivesThePoses) {
    FakeTag tag;
    // Slots 0, 1 and 2 hold the previous, current and next poses; the different x values show
    // which one was read.
    for (int i = 0; i < 3; ++i)
        tag.position[i] = MVector3((float)i, 0, 0);
    MSphere s(1);
    s.SetOwnerTag(asTag(&tag));
    EXPECT_EQ(MVector3(2, 0, 0), s.GetPosition());
    EXPECT_EQ(MVector3(0, 0, 0), s.GetTickFrame().pose[MVolumeTickFrame::PREVIOUS].position);
    EXPECT_EQ(MVector3(1, 0, 0), s.GetTickFrame().pose[MVolumeTickFrame::CURRENT].position);

    tag.position[2] = MVector3(5, 5, 5);
    tag.orientation[2] = QUARTER_Z;
    s.Update();
    EXPECT_EQ(MVector3(5, 5, 5), s.GetPosition());
    EXPECT_EQ(QUARTER_Z, s.GetOrientation());
    EXPECT_TRUE(s.IsEnabled());
    // IsEnabled follows the tag without an Update in between, while the changed pose above is
    // checked after one.
    tag.enabled = false;
    EXPECT_FALSE(s.IsEnabled());

    // Initialize places all three poses, then the tag is read again.
    s.Initialize(MQuat(), MVector3(7, 7, 7), MVector3(2, 2, 2));
    EXPECT_EQ(MVector3(5, 5, 5), s.GetPosition());
    EXPECT_FLOAT_EQ(2.0f, s.GetRadius());
}

// The next position is p plus the turned offset to the bit, also where the
// turn of a zero offset is left out: signed zeros, not-a-numbers, infinities
// and a quaternion whose doubled w overflows.
TEST(VolumeTest, PlacementIsThePositionPlusTheTurnedOffsetToTheBit) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Doubling 3e38 passes the largest float and gives infinity, and infinity times zero is not a
    // number, so even a zero offset can change the position. The turn may be left out just where
    // that cannot happen.
    const MQuat turns[] = {MQuat(),
                           QUARTER_Z,
                           MQuat(0.5f, -0.5f, 0.5f, -0.5f),
                           MQuat(0, 0, 0, 3e38f),
                           MQuat(-0.0f, 0, 0, -1),
                           MQuat(nan, 0, 0, 1),
                           MQuat(0, inf, 0, 1)};
    const MVector3 offsets[] = {MVector3(0, 0, 0), MVector3(-0.0f, 0, -0.0f), MVector3(0, 2, 0)};
    // -0.0 plus 0.0 is 0.0, so adding a zero offset can still change the bits.
    const MVector3 places[] = {MVector3(1, -2, 3),  MVector3(0, 5, 5),      MVector3(-0.0f, 5, -0.0f),
                               MVector3(nan, 1, 1), MVector3(inf, -inf, 1), MVector3(1e-45f, 1, -1e-45f)};
    for (const MQuat& q : turns)
        for (const MVector3& o : offsets)
            for (const MVector3& p : places) {
                MSphere s(1);
                s.SetOffset(o);
                s.SetTransform(q, p);
                const MVector3 expected = p + q.Xform(o);
                const MVector3& got = s.GetPosition();
                // Bytes are compared because == takes -0.0 for 0.0 and finds a not-a-number
                // unequal to itself.
                EXPECT_EQ(0, std::memcmp(&expected, &got, sizeof(MVector3)))
                    << "q " << q.x << " " << q.y << " " << q.z << " " << q.w << " offset " << o.x << " "
                    << o.y << " " << o.z << " p " << p.x << " " << p.y << " " << p.z;
                // The turn has to be stored as given, without normalizing, even when its length is
                // not 1.
                EXPECT_EQ(0, std::memcmp(&q, &s.GetOrientation(), sizeof(MQuat)));
            }
}
