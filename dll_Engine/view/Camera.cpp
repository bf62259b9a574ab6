/*
 * Keeps a camera's pose and projection together and turns them into world axes, points on the
 * ground plane and a clamped position. The setters for the projection finish with
 * UpdateCameraPoints, so the near-plane extents follow each change. Drawing helpers read the
 * current record or the interpolated orientation, whereas ClipCamera reads and changes the next
 * record. It therefore belongs after the tick's movement has been written and before the pose
 * advances.
 */
#include "view/Camera.h"

#include "foundation/collision/MBox.h"
#include "foundation/collision/MOcTree.h"
#include "foundation/math/MPlane.h"
#include "graphics/body/Body.h"
#include "graphics/physics/PhysicsObject.h"
#include "world/EntityType.h"
#include "world/CameraEntity.h"
#include "world/Entity.h"
#include "world/World.h"

#include <cmath>

namespace {
const float ZERO[3] = {0.0f, 0.0f, 0.0f};
} // namespace

// Each output starts as a unit axis and is rotated in place. A null pointer skips that axis, which
// ClipCamera uses to get back alone.
void axesOf(const Quaternion& q, float* right, float* up, float* back) {
    float* axes[3] = {right, up, back};
    for (int i = 0; i < 3; ++i) {
        if (!axes[i])
            continue;
        axes[i][0] = i == 0 ? 1.0f : 0.0f;
        axes[i][1] = i == 1 ? 1.0f : 0.0f;
        axes[i][2] = i == 2 ? 1.0f : 0.0f;
        q.rotateVector(axes[i]);
    }
}

Camera::Camera() : fov(45.0f), aspect(4.0f / 3.0f), near(1.0f), far(10000.0f) {
    UpdateCameraPoints();
}

Camera::Camera(float f, const float* position, const Quaternion* orientation) : Camera() {
    set(f, position, orientation);
}

// Takes the extents over as they stand, while assignment recomputes them from the copied
// projection.
Camera::Camera(const Camera& other)
    : pose(other.pose), fov(other.fov), aspect(other.aspect), near(other.near), far(other.far),
      left(other.left), right(other.right), bottom(other.bottom), top(other.top) {}

Camera& Camera::operator=(const Camera& other) {
    if (this != &other) {
        pose.set(&other.pose);
        fov = other.fov;
        aspect = other.aspect;
        near = other.near;
        far = other.far;
        UpdateCameraPoints();
    }
    return *this;
}

void Camera::setFOV(float f) {
    fov = f;
    UpdateCameraPoints();
}

void Camera::setAspect(float a) {
    aspect = a;
    UpdateCameraPoints();
}

void Camera::setNearFar(float n, float f) {
    near = n;
    far = f;
    UpdateCameraPoints();
}

void Camera::UpdateCameraPoints() {
    // Half the vertical angle gives half the height at the near plane. With fov 45, near 1 and
    // aspect 4/3, top is about 0.414 and right about 0.552.
    const float t = std::tan(fov * DEG_TO_RAD * 0.5f) * near;
    top = t;
    bottom = -t;
    right = t * aspect;
    left = -t * aspect;
}

// Aspect and clip distances go back to their defaults, so setAspect and setNearFar must come after
// this call. A null position means the origin and a null orientation means no rotation.
void Camera::set(float f, const float* position, const Quaternion* orientation) {
    fov = f;
    aspect = 4.0f / 3.0f;
    near = 1.0f;
    far = 10000.0f;
    const Quaternion identity;
    pose.set(position ? position : ZERO, ZERO, orientation ? orientation : &identity, ZERO, 1.0f);
    UpdateCameraPoints();
}

// Aspect, near and far stay this camera's own, and the extents are recomputed from them with the
// new fov.
void Camera::set(Camera* other) {
    if (!other || other == this)
        return;
    pose.set(&other->pose);
    fov = other->fov;
    UpdateCameraPoints();
}

void Camera::set(Entity* entity) {
    if (!entity)
        return;
    Body* body = entity->getBody();
    // An entity without a body or main physics object leaves the pose as it was; a camera entity
    // can still change the fov below.
    TickPhysicsObject* main = body ? body->getPhysicsObject(0) : nullptr;
    if (main)
        pose.set(main);
    if (entity->getType() == EntityType::CAMERA) {
        if (CameraEntity* c = CameraEntity::of(entity)) {
            fov = c->fieldOfView;
            UpdateCameraPoints();
        }
    }
}

void Camera::getCoordSystem(float* r, float* u, float* b, int tick) const {
    axesOf(pose.getOrientation(tick == 0 || tick == 2 ? tick : 1), r, u, b);
}

void Camera::interpCoordSystem(float* r, float* u, float* b) const {
    axesOf(pose.interpOrientation(), r, u, b);
}

void Camera::CamToWorld(const MMath::MVector3& v, MMath::MVector3& out) const {
    float r[3], u[3], b[3], p[3];
    interpCoordSystem(r, u, b);
    // The eye is the current record, the same point that GetCameraProjectedVertices subtracts, so
    // the difference is the purely rotated corner.
    pose.getPosition(p, 1);
    for (int i = 0; i < 3; ++i)
        (&out.x)[i] = r[i] * v.x + u[i] * v.y + b[i] * v.z + p[i];
}

// out needs room for four points, in the order top right, top left, bottom left, bottom right.
void Camera::GetCameraProjectedVertices(MMath::MVector3* out) {
    World* world = World::current();
    MCore::MCollision::MOcTree* tree = world ? world->GetCollisionTree() : nullptr;
    if (!tree || !out)
        return;
    MCore::MSmartPtr<MCore::MCollision::MBox> box = tree->GetBoundingBox();
    // Without a box the diagonal is 0, so a ray that misses the ground gives the eye position
    // itself.
    const float diagonal = box ? (box->GetMax() - box->GetMin()).Length() : 0.0f;
    float p[3];
    pose.getPosition(p, 1);
    const MMath::MVector3 P(p);
    const MMath::MVector3 corners[4] = {MMath::MVector3(right, top, -near), MMath::MVector3(left, top, -near),
                                        MMath::MVector3(left, bottom, -near),
                                        MMath::MVector3(right, bottom, -near)};
    const MMath::MPlane ground(MMath::MVector3(0, 1, 0), 0.0f);
    for (int i = 0; i < 4; ++i) {
        MMath::MVector3 c;
        CamToWorld(corners[i], c);
        // Normalized, so that scaling by the diagonal below gives a distance in world units.
        const MMath::MVector3 d = (c - P).Normalized();
        MMath::MVector3 hit;
        if (ground.Intersect(P, d, hit))
            out[i] = hit;
        else
            out[i] = P + d * diagonal;
    }
}

void Camera::ClipCamera(MCore::MSmartPtr<MCore::MCollision::MBox> box) {
    if (!box)
        return;
    float p[3];
    pose.getPosition(p, 2);
    float back[3];
    axesOf(pose.getOrientation(2), nullptr, nullptr, back);
    const MMath::MVector3 P(p);
    const MMath::MVector3 B(back);
    MMath::MVector3 hit;
    const MMath::MPlane ground(MMath::MVector3(0, 1, 0), 0.0f);
    // The view runs along -B. If it does not meet the plane y = 0 there is no point to clamp and
    // the pose stays.
    if (!ground.Intersect(P, -B, hit))
        return;
    const float d = (hit - P).Length();
    bool clamped = false;
    const MMath::MVector3& lo = box->GetMin();
    const MMath::MVector3& hi = box->GetMax();
    // x and z are clamped separately, so a point beyond a corner ends on that corner. With x
    // limited to 100, a hit at 120 moves to 100.
    if (hit.x < lo.x) {
        hit.x = lo.x;
        clamped = true;
    } else if (hit.x > hi.x) {
        hit.x = hi.x;
        clamped = true;
    }
    if (hit.z < lo.z) {
        hit.z = lo.z;
        clamped = true;
    } else if (hit.z > hi.z) {
        hit.z = hi.z;
        clamped = true;
    }
    if (!clamped)
        return;
    // Stepping back by the old distance shifts the camera exactly as far as the hit moved, 20
    // units less in x for that example. Height and orientation do not change.
    const MMath::MVector3 n = hit + B * d;
    pose.getRecord(2)->position[0] = n.x;
    pose.getRecord(2)->position[1] = n.y;
    pose.getRecord(2)->position[2] = n.z;
}
