/*
 * Checks the cameras and the frustum tests they feed: plain camera extents and poses, an orbiting
 * camera that follows entities, groups or points, a free-look camera and a camera on a stick that
 * eases between targets. Poses are read by record index 0 to 2, where 2 is the one just written
 * and advance moves records towards 0. The orbit tests go through focus, then rotate or zoom, then
 * advance, and some kill a target to see how the camera reacts. Expected values are worked out by
 * hand from target radius, distance and angles.
 */
#include "world/tests/WorldFixture.h"

#include "foundation/Random.h"
#include "foundation/collision/MBox.h"
#include "graphics/physics/PhysicsObject.h"
#include "graphics/physics/SimClock.h"
#include "view/Camera.h"
#include "view/FreeCamera.h"
#include "graphics/Frustum.h"
#include "view/PolarCamera.h"
#include "view/StickCamera.h"
#include "world/CameraEntity.h"
#include "world/Group.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
// The box -10..10 on every axis, normals inward.
void boxPlanes(Plane* p) {
    // With d = 10 the signed distance to a plane is 10 minus the coordinate along its outward
    // axis, so x = 11.5 gives -1.5 on the second plane: negative means outside.
    const float n[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (int i = 0; i < 6; ++i) {
        p[i].a = n[i][0];
        p[i].b = n[i][1];
        p[i].c = n[i][2];
        p[i].d = 10.0f;
    }
}

Bounds sphere(float x, float y, float z, float r) {
    Bounds b;
    b.centre[0] = x;
    b.centre[1] = y;
    b.centre[2] = z;
    b.radius = r;
    return b;
}
} // namespace

TEST(CameraTest, DefaultsAndNearPlaneExtents) {
    Camera c;
    EXPECT_EQ(c.getFOV(), 45.0f);
    EXPECT_EQ(c.getAspect(), 4.0f / 3.0f);
    EXPECT_EQ(c.getNear(), 1.0f);
    EXPECT_EQ(c.getFar(), 10000.0f);
    // The top edge is near * tan(fov / 2), so 90 degrees and a near distance of 1 would give
    // exactly 1 with an exact degree constant.
    c.setFOV(90.0f);
    // The degree constant sits just below pi / 180.
    EXPECT_LT(c.getTop(), 1.0f);
    EXPECT_NEAR(c.getTop(), 0.99999f, 1e-5f);
    EXPECT_EQ(c.getBottom(), -c.getTop());
    EXPECT_FLOAT_EQ(c.getRight(), c.getTop() * 4.0f / 3.0f);
    // The setters recompute the extents from the values already held: the 90 degrees stay, so
    // doubling the near distance doubles the top, and the new aspect then widens left to twice the
    // top.
    c.setNearFar(2.0f, 50.0f);
    EXPECT_NEAR(c.getTop(), 2.0f * 0.99999f, 1e-4f);
    c.setAspect(2.0f);
    EXPECT_FLOAT_EQ(c.getLeft(), -2.0f * c.getTop());
}

TEST(CameraTest, SetPlacesAllRecordsAndCopiesKeepOwnRecords) {
    const float p[3] = {1, 2, 3};
    const float axis[4] = {1.5707964f, 0, 1, 0};
    Quaternion q;
    q.fromAngleAndAxis(axis);
    Camera c(60.0f, p, &q);
    // The constructor has to fill the three records, since readers pick one by index and may do so
    // before the first tick.
    for (int r = 0; r < 3; ++r) {
        float out[3];
        c.pose.getPosition(out, r);
        EXPECT_EQ(out[1], 2.0f) << r;
    }
    float right[3], up[3], back[3];
    c.getCoordSystem(right, up, back, 1);
    // A quarter turn about +Y takes +X to -Z.
    EXPECT_NEAR(right[2], -1.0f, 1e-5f);
    EXPECT_NEAR(up[1], 1.0f, 1e-5f);
    EXPECT_NEAR(back[0], 1.0f, 1e-5f);

    Camera copy(c);
    // Were the records shared between the copies, the original would read 99 here instead of 1.
    copy.pose.getRecord(2)->position[0] = 99.0f;
    float orig[3];
    c.pose.getPosition(orig, 2);
    EXPECT_EQ(orig[0], 1.0f);
    EXPECT_EQ(copy.getFOV(), 60.0f);
}

TEST(CameraTest, ClipCameraSlidesTheLookAtPointIntoTheBox) {
    // Looking straight down from 100 above (5, 0, 500).
    const float axis[4] = {-1.5707964f, 1, 0, 0};
    Quaternion down;
    down.fromAngleAndAxis(axis);
    const float p[3] = {5, 100, 500};
    Camera c(45.0f, p, &down);
    MCore::MSmartPtr<MCore::MCollision::MBox> box(
        new MCore::MCollision::MBox(MMath::MVector3(-50, -10, -50), MMath::MVector3(50, 10, 50)));
    // The view ray meets y = 0 at (5, 0, 500). The box ends at z = 50, so that point moves by -450
    // in z and the camera moves with it, from z = 500 to 50; x = 5 is in range, and the height of
    // 100 is kept.
    c.ClipCamera(box);
    float n[3];
    c.pose.getPosition(n, 2);
    EXPECT_NEAR(n[0], 5.0f, 1e-3f);
    EXPECT_NEAR(n[1], 100.0f, 1e-3f);
    EXPECT_NEAR(n[2], 50.0f, 1e-3f);
    // Inside the ranges nothing moves.
    c.ClipCamera(box);
    c.pose.getPosition(n, 2);
    EXPECT_NEAR(n[2], 50.0f, 1e-3f);
}

TEST(FrustumTest, SphereAndPointCases) {
    Plane planes[6];
    boxPlanes(planes);
    // The result is 0 for wholly inside, 1 for crossing and 2 for outside. At x = 9 with radius 1
    // the distance to the plane equals the radius and still counts as inside; at 9.5 it is 0.5,
    // less than the radius, so the sphere crosses. The case at z = -12 has distance -2 against a
    // radius of 1.5: one plane that is merely crossed must not end the search before the plane
    // that rejects the sphere.
    struct Case {
        Bounds b;
        int expected;
    } cases[] = {
        {sphere(0, 0, 0, 1), 0},
        {sphere(9, 0, 0, 1), 0},    // touching x = 10 from inside
        {sphere(9.5f, 0, 0, 1), 1}, // crossing
        {sphere(11.5f, 0, 0, 1), 2},
        {sphere(0, 10, -12, 1.5f), 2}, // straddles the top plane, wholly behind the back one
        {sphere(0, 0, 0, 30), 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sphereInFrustum(c.b, planes), c.expected)
            << c.b.centre[0] << " " << c.b.centre[1] << " " << c.b.centre[2] << " r " << c.b.radius;
    // The first point lies exactly on two planes, which counts as inside. A point has no crossing
    // case, so the answers are 0 and 2.
    const float in[3] = {10, -10, 0}, out[3] = {0, 0, 10.01f};
    EXPECT_EQ(pointInFrustum(in, planes), 0);
    EXPECT_EQ(pointInFrustum(out, planes), 2);
}

// Adds a "ship" prototype to the world, so that a test can place a target by x and scaling alone.
// The scaling serves as the radius: 25 gives a radius of 25.
class PolarCameraTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        EntityParams p = shipParams();
        addPrototype("ship", p);
    }
    Entity* ship(float x, float scaling) {
        const float pos[3] = {x, 0, 0};
        return spawn("ship", "s", pos, nullptr, scaling);
    }
};

TEST_F(PolarCameraTest, FocusOnEntitySetsDistancesAndFailsForStaleHandles) {
    Entity* e = ship(0, 25.0f);
    ASSERT_NE(e, nullptr);
    ASSERT_FLOAT_EQ(e->getRadius(), 25.0f);
    const float p[3] = {0, 0, 500};
    PolarCamera cam(45.0f, p, nullptr);
    // The distances come from the target's radius of 25: the minimum is 2 * 25 = 50, the maximum
    // 200 * 25 = 5000 and the starting distance 6 * 25 = 150. A collision distance of -1 means
    // that none is set.
    EXPECT_TRUE(cam.focus(e->getHandle()));
    EXPECT_EQ(cam.getState(), PolarCamera::FOCUSING);
    EXPECT_EQ(cam.minDistance, 50.0f);
    EXPECT_EQ(cam.maxDistance, 5000.0f);
    EXPECT_EQ(cam.distance, 150.0f);
    EXPECT_EQ(cam.collisionDistance, -1.0f);

    // A focusing camera cannot be defocused.
    cam.defocus();
    EXPECT_EQ(cam.getState(), PolarCamera::FOCUSING);

    // Ticks run the timer out.
    for (int i = 0; i < 40 && cam.getState() == PolarCamera::FOCUSING; ++i)
        cam.advance();
    // The loop is capped at 40 ticks, so a timer that failed to run out would show up here as a
    // wrong state and not as a hanging test.
    EXPECT_EQ(cam.getState(), PolarCamera::FOCUSED);
    EXPECT_EQ(cam.focusTimer, 0.0f);
    cam.defocus();
    EXPECT_EQ(cam.getState(), PolarCamera::FREE);

    PolarCamera other(45.0f, p, nullptr);
    // Same slot index but another id: the lookup has to compare the id too, or the camera would
    // follow whatever occupies the slot.
    Handle stale(e->getHandle().getIndex(), e->getHandle().getId() + 100);
    EXPECT_FALSE(other.focus(stale));
    EXPECT_EQ(other.getState(), PolarCamera::FREE);
    // A group without members gives no sphere to orbit, so focus refuses it, and the camera still
    // reports a point as its target.
    Group empty;
    EXPECT_FALSE(other.focus(&empty));
    EXPECT_EQ(other.getTargetType(), PolarCamera::POINT);
}

TEST_F(PolarCameraTest, ZoomClampsAndStartsFromTheCollisionDistance) {
    Entity* e = ship(0, 4.0f);
    const float p[3] = {0, 0, 500};
    PolarCamera cam(45.0f, p, nullptr);
    // A free camera ignores zoom.
    cam.distance = 300.0f;
    cam.zoom(1000.0f);
    EXPECT_EQ(cam.distance, 300.0f);

    ASSERT_TRUE(cam.focus(e->getHandle()));
    cam.distance = 400.0f;
    // The step is amount * 0.001 * sqrt(distance): 1000 * 0.001 * 20 = 20 from a distance of 400.
    // A positive amount moves closer.
    cam.zoom(1000.0f);
    EXPECT_FLOAT_EQ(cam.distance, 400.0f - 20.0f);
    // For a radius of 4, 200 * 4 would be only 800; the limit is 900, so small targets get more
    // room than the plain multiple.
    EXPECT_EQ(cam.maxDistance, 900.0f);
    cam.zoom(1e7f);
    EXPECT_EQ(cam.distance, cam.minDistance);
    cam.zoom(-1e9f);
    EXPECT_EQ(cam.distance, 900.0f);
    // Pushed out of the target: zooming out starts there.
    cam.distance = 20.0f;
    cam.collisionDistance = 100.0f;
    // The step starts from 100, where the camera really stands, and not from the wished 20: 10 *
    // 0.001 * sqrt(100) = 0.1, giving 100.1.
    cam.zoom(-10.0f);
    EXPECT_FLOAT_EQ(cam.distance, 100.0f + 10.0f * 0.001f * 10.0f);
}

TEST_F(PolarCameraTest, RotateDrawsFourNumbersAndOrbitsTheTarget) {
    Entity* e = ship(100, 1.0f);
    const float p[3] = {0, 0, 0};
    PolarCamera cam(45.0f, p, nullptr);
    // The generator is shared by the cameras, and constructing one re-seeds it, so the usage count
    // must be read before another camera is made.
    Random& r = PolarCamera::shakeRandom();
    EXPECT_EQ(r.getUsageF(), 0); // re-seeded by the constructor
    // Four numbers are drawn although this test sets no quake strength, which keeps the random
    // sequence in step whether or not there is a quake.
    cam.rotate(0.0f, 0.0f, 50.0f);
    EXPECT_EQ(r.getUsageF(), 4);
    // Free: the point 50 ahead is the centre, so the camera stays.
    float n[3];
    cam.pose.getPosition(n, 2);
    EXPECT_NEAR(n[0], 0.0f, 1e-4f);
    EXPECT_NEAR(n[2], 0.0f, 1e-4f);

    ASSERT_TRUE(cam.focus(e->getHandle()));
    // A timer at zero skips the easing, so the orbit position can be checked after a single
    // rotate.
    cam.focusTimer = 0.0f;
    cam.rotate(0.0f, 0.0f, 50.0f);
    // With the timer out the camera goes straight to the orbit position.
    cam.pose.getPosition(n, 2);
    // The camera has no turn of its own, so it sits straight along +z from the target: x is the
    // target's 100 and z is the orbit distance.
    EXPECT_NEAR(n[0], 100.0f, 1e-3f);
    EXPECT_NEAR(n[2], cam.distance, 1e-3f);
    // The state leaves FOCUSING in advance once the timer is out; rotate alone is not relied on
    // for that.
    cam.advance();
    cam.rotate(0.0f, 0.0f, 50.0f);
    EXPECT_EQ(cam.getState(), PolarCamera::FOCUSED);

    // The target dies: the camera is free again.
    e->setState(Entity::DEAD);
    tick();
    cam.rotate(0.0f, 0.0f, 50.0f);
    EXPECT_EQ(cam.getState(), PolarCamera::FREE);
}

TEST_F(PolarCameraTest, ShakeTurnsButDoesNotMove) {
    Entity* e = ship(0, 1.0f);
    const float p[3] = {0, 0, 200};
    PolarCamera a(45.0f, p, nullptr);
    ASSERT_TRUE(a.focus(e->getHandle()));
    a.focusTimer = 0.0f;
    a.setQuakeStrength(10.0f);
    a.rotate(0.0f, 0.0f, 0.0f);
    float n[3];
    a.pose.getPosition(n, 2);
    EXPECT_NEAR(n[0], 0.0f, 1e-3f);
    EXPECT_NEAR(n[2], a.distance, 1e-3f);
    const Quaternion& q = a.pose.getOrientation(2);
    // The identity quaternion has w = 1, and a turn makes it smaller. The position checked above
    // still matches the undisturbed orbit, so the shake went into the orientation only.
    EXPECT_LT(q.getW(), 1.0f);
}

TEST_F(PolarCameraTest, GroupAndPointTargets) {
    Entity* a = ship(-10, 1.0f);
    Entity* b = ship(10, 1.0f);
    const float p[3] = {0, 0, 300};
    PolarCamera cam(45.0f, p, nullptr);
    Group g;
    g.add(a->getHandle());
    g.add(b->getHandle());
    // The centres at -10 and 10 average to 0; the far edge of a member is 10 + 1 = 11 away, which
    // is the group's radius, and the minimum distance is twice that, 22.
    ASSERT_TRUE(cam.focus(&g));
    float c[3], r;
    ASSERT_TRUE(cam.getTargetSphere(c, &r));
    EXPECT_NEAR(c[0], 0.0f, 1e-4f);
    EXPECT_NEAR(r, 11.0f, 1e-4f);
    EXPECT_NEAR(cam.minDistance, 22.0f, 1e-4f);

    // A member dies: the focus restarts on the rest.
    b->setState(Entity::DEAD);
    tick();
    // 0.3 is a marker: only a restarted focus puts the timer back to 1. A zoom of zero adds no
    // step, but it still checks the target and drops the dead member.
    cam.focusTimer = 0.3f;
    cam.zoom(0.0f);
    EXPECT_EQ(cam.getTargetGroup()->getSize(), 1);
    EXPECT_EQ(cam.focusTimer, 1.0f);

    const float point[3] = {0, 0, 100};
    // The pose is still at z = 300, so the distance to the point is 300 - 100 = 200. A point needs
    // no focusing phase, and it stands in as a sphere of radius 100.
    cam.focus(point);
    EXPECT_EQ(cam.getState(), PolarCamera::FOCUSED);
    EXPECT_FLOAT_EQ(cam.distance, 200.0f);
    ASSERT_TRUE(cam.getTargetSphere(c, &r));
    EXPECT_EQ(r, 100.0f);
    // The cast picks the overload for points, since a bare nullptr would fit more than one. A null
    // point means the origin, so z falls from 100 to 0.
    cam.focus(static_cast<const float*>(nullptr));
    EXPECT_EQ(cam.targetPoint[2], 0.0f);
}

TEST_F(PolarCameraTest, SetFromACameraEntityTakesItsFieldOfView) {
    EntityParams p = shipParams();
    p.type = EntityType::CAMERA;
    p.specificClass = "CameraEntity";
    p.aiScriptClass = nullptr;
    // Registered before createEntity, which needs the class named in p.specificClass.
    ObjectFactory::instance()->registerClass("CameraEntity", "SpecificEntity", [](void* a) -> void* {
        return new CameraEntity(static_cast<SpecificParams*>(a)->entity);
    });
    const float pos[3] = {7, 8, 9};
    p.position = pos;
    Entity* e = world->createEntity(&p, nullptr);
    ASSERT_NE(e, nullptr);
    ASSERT_NE(CameraEntity::of(e), nullptr);
    CameraEntity::of(e)->fieldOfView = 30.0f;
    PolarCamera cam(45.0f, nullptr, nullptr);
    cam.set(e);
    float out[3];
    cam.pose.getPosition(out, 1);
    EXPECT_EQ(out[0], 7.0f);
    EXPECT_EQ(cam.getState(), PolarCamera::FREE);
    EXPECT_EQ(cam.getFOV(), 30.0f);
    // Half of the entity's 30 degrees, at a near distance of 1: set must recompute the extents and
    // not just store the new angle in place of 45.
    EXPECT_NEAR(cam.getTop(), std::tan(15.0f * Camera::DEG_TO_RAD), 1e-6f);
}

TEST(FreeCameraTest, PitchIsClampedAndAnglesRingWithTheTicks) {
    const float p[3] = {0, 0, 0};
    FreeCamera c(60.0f, p, 0.5f, 0.0f);
    const float dt = SimClock::tickLength();
    // A rate is multiplied by the tick length: yaw grows by 1 * dt, while the pitch rate is large
    // enough to hit the limit within one tick.
    c.rotUpdate(1.0f, 1000.0f);
    float y, pitch;
    c.getAngles(&y, &pitch, 2);
    EXPECT_FLOAT_EQ(y, 0.5f + dt);
    EXPECT_EQ(pitch, FreeCamera::PITCH_LIMIT);
    // The tick moves record 2 to 1 and the old record 1 to 0, so the clamped pitch is now at index
    // 1 and index 0 still holds the starting yaw of 0.5.
    c.advance();
    c.getAngles(&y, &pitch, 1);
    EXPECT_EQ(pitch, FreeCamera::PITCH_LIMIT);
    c.getAngles(&y, &pitch, 0);
    EXPECT_EQ(y, 0.5f);
    c.rotUpdate(0.0f, -1e6f);
    c.getAngles(&y, &pitch, 2);
    EXPECT_EQ(pitch, -FreeCamera::PITCH_LIMIT);
    EXPECT_FALSE(c.isFocused());

    // Yaw 0, pitch 0 looks along +X: back is -X.
    FreeCamera level(60.0f, p, 0.0f, 0.0f);
    float r[3], u[3], b[3];
    level.getCoordSystem(r, u, b, 1);
    EXPECT_NEAR(b[0], -1.0f, 1e-6f);
    EXPECT_NEAR(u[1], 1.0f, 1e-6f);
    // Right is forward cross up, and +X cross +Y is +Z.
    EXPECT_NEAR(r[2], 1.0f, 1e-6f);
}

// An empty subclass gives these tests a suite name of their own while keeping ship().
class StickCameraTest : public PolarCameraTest {};

TEST_F(StickCameraTest, GuardsAndEasing) {
    // The polar angle must lie strictly between 0 and pi, or it becomes pi / 2; at the poles the
    // sideways direction would be undefined. A distance of zero or less becomes 1. The last case
    // breaks both rules at once.
    struct Case {
        float polar, distance, expectedPolar, expectedDistance;
    } cases[] = {
        {1.0f, 5.0f, 1.0f, 5.0f},
        {0.0f, 5.0f, 1.5707964f, 5.0f},
        {3.1415927f, -1.0f, 1.5707964f, 1.0f},
        {-0.5f, 0.0f, 1.5707964f, 1.0f},
    };
    for (const Case& c : cases) {
        StickCamera s(0.0f, nullptr, 0.3f, c.polar, c.distance);
        float a, b, d;
        s.get(&a, &b, &d);
        EXPECT_EQ(a, 0.3f);
        EXPECT_EQ(b, c.expectedPolar) << c.polar;
        EXPECT_EQ(d, c.expectedDistance) << c.distance;
    }

    Entity* from = ship(0, 1.0f);
    Entity* to = ship(100, 1.0f);
    StickCamera s(0.0f, from, 0.0f, 1.5707964f, 10.0f);
    float t[3];
    s.getTargetPosition(t);
    EXPECT_EQ(t[0], 0.0f);
    s.attachTo(to, 1.0f);
    // The position is taken from the time elapsed before this step is added, so the first update
    // still shows the old target at x = 0.
    s.update(0.5f);
    s.getTargetPosition(t);
    EXPECT_NEAR(t[0], 0.0f, 1e-4f);
    s.update(0.5f); // elapsed 0.5: k = sqrt(1.25) - 0.5
    s.getTargetPosition(t);
    // k is about 0.618, so the point is near x = 61.8: past the middle at half the time.
    EXPECT_NEAR(t[0], 100.0f * (std::sqrt(1.25f) - 0.5f), 1e-3f);
    s.update(0.5f); // elapsed exactly the duration: k = 1
    s.getTargetPosition(t);
    EXPECT_NEAR(t[0], 100.0f, 1e-4f);
    EXPECT_EQ(s.getTracker()->transitioning, 1);
    // Reaching k = 1 does not end the transition by itself; the next update, with elapsed past the
    // duration, makes the new target current.
    s.update(0.5f);
    EXPECT_EQ(s.getTracker()->transitioning, 0);
    EXPECT_EQ(s.getTracker()->current, to);

    float pos[3];
    Quaternion q;
    s.getTransformation(pos, &q);
    // Azimuth 0 and polar pi / 2 put the camera level with the target along +x: 100 + 10 = 110.
    EXPECT_NEAR(pos[0], 110.0f, 1e-3f);
    EXPECT_NEAR(pos[1], 0.0f, 1e-3f);
}

TEST_F(StickCameraTest, ZeroDurationReachesTheTargetAtOnce) {
    Entity* from = ship(0, 1.0f);
    Entity* to = ship(40, 1.0f);
    StickCamera s(0.0f, from, 0.0f, 1.0f, 10.0f);
    s.attachTo(to, 0.0f);
    // Elapsed and duration are both 0 here, and a plain division would give 0 / 0, not a number,
    // which would spread into the position.
    s.update(0.0f);
    float t[3];
    s.getTargetPosition(t);
    EXPECT_TRUE(std::isfinite(t[0]));
    EXPECT_NEAR(t[0], 40.0f, 1e-4f);
    // A negative duration switches without a transition.
    s.attachTo(from, -1.0f);
    EXPECT_EQ(s.getTracker()->current, from);
}

TEST_F(PolarCameraTest, ProjectedVerticesLieOnThePlayPlane) {
    const float down[4] = {-1.5707964f, 1, 0, 0};
    Quaternion q;
    q.fromAngleAndAxis(down);
    const float p[3] = {0, 100, 0};
    Camera cam(90.0f, p, &q);
    // The sevens are markers that show whether the call wrote to the array.
    MMath::MVector3 out[4] = {MMath::MVector3(7, 7, 7), MMath::MVector3(7, 7, 7), MMath::MVector3(7, 7, 7),
                              MMath::MVector3(7, 7, 7)};
    // Without an octree nothing is written.
    cam.GetCameraProjectedVertices(out);
    EXPECT_EQ(out[0].x, 7.0f);

    EntityParams area;
    area.bodyPath = "../data/bodies/ship";
    area.protoScaling = 1000.0f;
    // Setting the play area is what gives the world its collision tree; the camera call depends on
    // it.
    world->SetGamePlayArea(world->createEntity(&area, nullptr));
    ASSERT_NE(world->GetCollisionTree(), nullptr);
    cam.GetCameraProjectedVertices(out);
    // Straight down with a 90 degree view: the corners at 100 x aspect and 100 away.
    const float sx[4] = {1, -1, -1, 1}, sz[4] = {-1, -1, 1, 1};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(out[i].y, 0.0f, 1e-3f) << i;
        EXPECT_NEAR(out[i].x, sx[i] * 100.0f * 4.0f / 3.0f, 0.05f) << i;
        EXPECT_NEAR(out[i].z, sz[i] * 100.0f, 0.05f) << i;
    }
}
