/*
 * Moves a camera around a point, an entity or a group, or lets it fly free. The focus calls choose
 * the target and distance, rotate works out the next pose from the current one, and advance shifts
 * the records and ends the glide towards a new target when focusTimer runs out. zoom, move and
 * rotate first call checkState, which frees the camera when its target is gone. rotate overwrites
 * the next position, so a move for the same tick has to follow it.
 */
#include "view/PolarCamera.h"

#include "foundation/Random.h"
#include "foundation/math/GeomRoutines.h"
#include "framework/Framework.h"
#include "graphics/Bounds.h"
#include "graphics/physics/PhysicsObject.h"
#include "graphics/physics/SimClock.h"
#include "world/Entity.h"
#include "world/World.h"

#include <cmath>

namespace {
const float PI = 3.1415927f;

Quaternion angleAxis(float angle, float x, float y, float z) {
    const float in[4] = {angle, x, y, z};
    Quaternion q;
    q.fromAngleAndAxis(in);
    return q;
}

void turned(const Quaternion& q, float x, float y, float z, float* out) {
    out[0] = x;
    out[1] = y;
    out[2] = z;
    q.rotateVector(out);
}

Entity* resolve(Handle h) {
    World* w = World::current();
    return w ? w->getEntity(h) : nullptr;
}
} // namespace

Random& PolarCamera::shakeRandom() {
    // One generator serves all polar cameras, so seeding it in a constructor also restarts the
    // sequence for cameras that already exist.
    static Random generator(0);
    return generator;
}

PolarCamera::PolarCamera(float f, const float* position, const Quaternion* orientation)
    : targetType(POINT), state(FREE), focusTimer(0.0f), upAligned(false), quakeStrength(0.0f),
      quakeSignYaw(1.0f), quakeSignPitch(1.0f), distance(0.0f), collisionDistance(0.0f),
      maxZoomFactor(1000.0f), minZoomFactor(2.0f), maxDistance(0.0f), minDistance(0.0f) {
    Camera::set(f, position, orientation);
    for (int i = 0; i < 3; ++i)
        targetPoint[i] = targetCentre[i] = collisionPoint[i] = 0.0f;
    if (Framework::framework && Framework::framework->random)
        shakeRandom().setSeed(Framework::framework->random->getSeed());
}

// A group of one counts as an entity, so it gets the entity's own radius and bounds. Points,
// larger groups and handles that no longer resolve give null.
Entity* PolarCamera::singleTarget() {
    if (targetType == ENTITY)
        return resolve(targetEntity);
    if (targetType == GROUP && targetGroup.getSize() == 1)
        return resolve(targetGroup.getMember(0));
    return nullptr;
}

bool PolarCamera::getTargetSphere(float* centre, float* radius) {
    float c[3] = {0, 0, 0};
    float r = 0.0f;
    bool ok = false;
    // A free camera has no target: the result is false, with centre and radius 0.
    if (state != FREE) {
        if (targetType == ENTITY || (targetType == GROUP && targetGroup.getSize() == 1)) {
            if (Entity* e = singleTarget()) {
                e->getPosition(c, 1);
                r = e->getRadius();
                ok = true;
            }
        } else if (targetType == GROUP) {
            float lo[3], hi[3];
            if (targetGroup.calcBoundingBox(1, lo, hi, c)) {
                // The radius grows until it encloses each member's sphere. Members of radius 5
                // lying 10 and 20 from the centre give 25.
                for (int i = 0; i < targetGroup.getSize(); ++i) {
                    Entity* e = resolve(targetGroup.getMember(i));
                    if (!e)
                        continue;
                    float p[3];
                    e->getPosition(p, 1);
                    const float d = std::sqrt((p[0] - c[0]) * (p[0] - c[0]) + (p[1] - c[1]) * (p[1] - c[1]) +
                                              (p[2] - c[2]) * (p[2] - c[2]));
                    if (d + e->getRadius() > r)
                        r = d + e->getRadius();
                }
                ok = true;
            } else {
                c[0] = c[1] = c[2] = 0.0f;
            }
        } else {
            for (int i = 0; i < 3; ++i)
                c[i] = targetPoint[i];
            // A point has no size, so it gets a nominal radius; with the starting minZoomFactor of
            // 2, zoom then keeps at least 200 away.
            r = 100.0f;
            ok = true;
        }
    }
    if (centre)
        for (int i = 0; i < 3; ++i)
            centre[i] = c[i];
    if (radius)
        *radius = r;
    return ok;
}

bool PolarCamera::focus(Handle h) {
    Entity* e = resolve(h);
    if (!e)
        return false;
    state = FOCUSING;
    focusTimer = 1.0f;
    targetEntity = h;
    targetType = ENTITY;
    // -1 stands for no contact. It is below any real distance, so the comparison in zoom cannot
    // succeed.
    collisionDistance = -1.0f;
    const float r = e->getRadius();
    // A radius of 25 gives a minimum of 50, a maximum of 5 * 1000 = 5000 with the starting factor,
    // and a distance of 150.
    minDistance = 2.0f * r;
    maxDistance = std::sqrt(r) * maxZoomFactor;
    distance = minDistance + 100.0f;
    return true;
}

bool PolarCamera::focus(Group* g) {
    if (!g || g->getSize() == 0)
        return false;
    // checkState passes the camera's own group back in, which needs no copy.
    if (g != &targetGroup)
        targetGroup = *g;
    // State and type are set before getTargetSphere because it reads both; while FREE it would
    // report radius 0.
    state = FOCUSING;
    targetType = GROUP;
    float r = 0.0f;
    getTargetSphere(targetCentre, &r);
    focusTimer = 1.0f;
    minDistance = r * minZoomFactor;
    maxDistance = std::sqrt(r) * maxZoomFactor;
    collisionDistance = -1.0f;
    distance = minDistance + 100.0f;
    return true;
}

// Skips the glide and goes straight to FOCUSED, with the present distance from the point as the
// orbit distance. A null point means the origin.
void PolarCamera::focus(const float* point) {
    state = FOCUSED;
    focusTimer = 1.0f;
    for (int i = 0; i < 3; ++i)
        targetPoint[i] = point ? point[i] : 0.0f;
    minDistance = 0.0f;
    maxDistance = 1000.0f;
    float p[3];
    pose.getPosition(p, 1);
    distance = std::sqrt((targetPoint[0] - p[0]) * (targetPoint[0] - p[0]) +
                         (targetPoint[1] - p[1]) * (targetPoint[1] - p[1]) +
                         (targetPoint[2] - p[2]) * (targetPoint[2] - p[2]));
    targetType = POINT;
}

// Glides to a new point on the ground plane. Distance and its limits are left alone, and a timer
// of 0.5 makes the first step cover about half the way.
void PolarCamera::MoveCamera(const MMath::MVector3& v) {
    state = FOCUSING;
    focusTimer = 0.5f;
    targetPoint[0] = v.x;
    targetPoint[1] = 0.0f;
    targetPoint[2] = v.z;
    targetType = POINT;
}

void PolarCamera::defocus() {
    // A glide that is under way is not interrupted; only a settled camera is released.
    if (state == FOCUSING)
        return;
    state = FREE;
    collisionDistance = -1.0f;
}

void PolarCamera::checkState() {
    if (state != FOCUSING && state != FOCUSED)
        return;
    if (targetType == GROUP) {
        // If validate leaves fewer members but not none, focusing again computes the sphere and
        // limits for the rest and restarts the glide.
        const int before = targetGroup.getSize();
        targetGroup.validate();
        if (targetGroup.getSize() == 0)
            state = FREE;
        else if (targetGroup.getSize() < before)
            focus(&targetGroup);
    } else if (targetType == ENTITY) {
        if (!resolve(targetEntity))
            state = FREE;
    }
}

void PolarCamera::zoom(float a) {
    checkState();
    if (state != FOCUSING && state != FOCUSED)
        return;
    float r = 0.0f;
    getTargetSphere(nullptr, &r);
    minDistance = r * minZoomFactor;
    maxDistance = 900.0f;
    // While the body holds the camera further out than distance says, zooming out starts from the
    // contact distance. Otherwise the first steps would have no visible effect.
    if (a < 0 && distance < collisionDistance)
        distance = collisionDistance;
    // Positive a moves closer, and steps grow with the root of the distance: at 100, an a of 120
    // moves 10 * 120 * 0.001 = 1.2 closer.
    distance = distance - std::sqrt(distance) * a * 0.001f;
    if (distance < minDistance)
        distance = minDistance;
    // The upper limit is applied last, so 900 wins even when a very large target asks for a
    // greater minimum.
    if (distance > maxDistance)
        distance = maxDistance;
}

void PolarCamera::move(float vx, float vy, float vz) {
    checkState();
    if (state != FREE)
        return;
    PhysicsObject* next = pose.getRecord(2);
    const float v[3] = {vx, vy, vz};
    const float dt = SimClock::tickLength();
    for (int i = 0; i < 3; ++i) {
        next->velocity[i] = v[i];
        // Adds to what the next record already holds, so the step comes on top of the position
        // that rotate wrote.
        next->position[i] += v[i] * dt;
    }
}

void PolarCamera::rotate(float yaw, float pitch, float freeDistance) {
    checkState();
    Random& rnd = shakeRandom();
    // Each sign flips when its draw exceeds 0.2, so the shake swings to both sides. The calls to
    // the generator are the same whatever the strength.
    if (rnd.genFloat(1.0f) > 0.2f)
        quakeSignYaw = -quakeSignYaw;
    if (rnd.genFloat(1.0f) > 0.2f)
        quakeSignPitch = -quakeSignPitch;
    const float jy = rnd.genFloat(quakeStrength * PI / 180.0f) * quakeSignYaw;
    const float jp = rnd.genFloat(quakeStrength * PI / 180.0f) * quakeSignPitch;

    const Quaternion q = pose.getOrientation(1);
    // Yaw is applied on the left, about the world's vertical, and pitch on the right, about the
    // camera's own x axis, so turning adds no roll. plain places the camera and shaken only sets
    // its orientation, so a quake moves the view but not the orbit.
    Quaternion plain = angleAxis(-yaw, 0, 1, 0);
    plain.mul(q).mul(angleAxis(pitch, 1, 0, 0));
    Quaternion shaken = angleAxis(jy - yaw, 0, 1, 0);
    shaken.mul(q).mul(angleAxis(pitch + jp, 1, 0, 0));
    PhysicsObject* next = pose.getRecord(2);
    next->orientation = shaken;

    float centre[3] = {0, 0, 0};
    if (state == FOCUSING || state == FOCUSED) {
        // A target that cannot be located frees the camera at once, and the FREE branch below then
        // supplies the centre.
        if (!getTargetSphere(centre, nullptr))
            state = FREE;
    }
    float current[3];
    pose.getPosition(current, 1);
    if (state == FREE) {
        // The pivot lies freeDistance ahead along the old view, and the camera is then set back by
        // the same distance along the new one. A freeDistance of 0 turns it on the spot.
        distance = freeDistance;
        float ahead[3];
        turned(q, 0, 0, -freeDistance, ahead);
        for (int i = 0; i < 3; ++i)
            centre[i] = current[i] + ahead[i];
    }
    float offset[3];
    turned(plain, 0, 0, distance, offset);
    float n[3];
    for (int i = 0; i < 3; ++i)
        n[i] = centre[i] + offset[i];

    if (state == FOCUSING) {
        const float d2 = (current[0] - n[0]) * (current[0] - n[0]) +
                         (current[1] - n[1]) * (current[1] - n[1]) +
                         (current[2] - n[2]) * (current[2] - n[2]);
        // d2 is squared, so the glide ends early within one unit of the goal.
        if (d2 < 1.0f) {
            state = FOCUSED;
        } else {
            if (focusTimer < 0)
                focusTimer = 0.0f;
            // The blend starts from the current position: a timer of 1 stays put, 0.25 covers
            // three quarters of the remaining way and 0 arrives.
            for (int i = 0; i < 3; ++i)
                n[i] = current[i] + (n[i] - current[i]) * (1.0f - focusTimer);
        }
    }

    if (state == FOCUSING || state == FOCUSED) {
        Entity* e = singleTarget();
        const Bounds* b = e ? e->getBounds() : nullptr;
        if (b) {
            float c[3];
            e->getPosition(c, 1);
            const Quaternion* eq = e->getOrientation(1);
            float rx, ry, rz;
            b->getRadii(&rx, &ry, &rz);
            const float s = e->getProtoScaling() * e->getInstScaling();
            // The ellipsoid is widened by a fifth of the entity's radius, which keeps the camera
            // clear of the body's surface.
            const float grow = 0.2f * e->getRadius();
            float view[3];
            turned(plain, 0, 0, -400.0f, view);
            float h1[3], h2[3];
            if (lineEllipsoidIntersection(n, view, c, eq ? *eq : Quaternion(), rx * s + grow, ry * s + grow,
                                          rz * s + grow, h1, h2)) {
                auto d2 = [&](const float* h) {
                    return (h[0] - n[0]) * (h[0] - n[0]) + (h[1] - n[1]) * (h[1] - n[1]) +
                           (h[2] - n[2]) * (h[2] - n[2]);
                };
                const float* p = d2(h1) < d2(h2) ? h1 : h2;
                const float along =
                    (p[0] - n[0]) * view[0] + (p[1] - n[1]) * view[1] + (p[2] - n[2]) * view[2];
                // Negative means that the nearer crossing lies behind the camera, so it has gone
                // through that surface. It is put back there, scaled by 1.0005 from the centre to
                // end up just outside.
                if (along < 0) {
                    const float pc[3] = {p[0] - c[0], p[1] - c[1], p[2] - c[2]};
                    for (int i = 0; i < 3; ++i)
                        n[i] = c[i] + pc[i] * 1.0005f;
                    // Kept for zoom, which uses it as the starting distance when backing away.
                    collisionDistance = std::sqrt(pc[0] * pc[0] + pc[1] * pc[1] + pc[2] * pc[2]);
                } else {
                    collisionDistance = -1.0f;
                }
                for (int i = 0; i < 3; ++i)
                    collisionPoint[i] = p[i];
            }
        }
    }
    for (int i = 0; i < 3; ++i)
        next->position[i] = n[i];
}

void PolarCamera::advance() {
    pose.advance();
    if (state == FOCUSING) {
        // The timer counts down by the tick length, so a focus started at 1 glides for at most
        // that much time before it becomes FOCUSED.
        focusTimer -= SimClock::tickLength();
        if (focusTimer <= 0) {
            focusTimer = 0.0f;
            state = FOCUSED;
        }
    }
}

// Replaces the pose only; state and target stay, unlike in the two overloads below.
void PolarCamera::set(TickPhysicsObject* p) {
    if (p)
        pose.set(p);
}

void PolarCamera::set(Camera* other) {
    Camera::set(other);
    // A glide in progress survives and continues from the new pose. In any other state the camera
    // becomes free, as its old orbit no longer fits.
    if (state != FOCUSING) {
        state = FREE;
        collisionDistance = -1.0f;
    }
}

void PolarCamera::set(Entity* entity) {
    Camera::set(entity);
    // Same rule as for copying a camera: only a running glide keeps its target.
    if (state != FOCUSING) {
        state = FREE;
        collisionDistance = -1.0f;
    }
}
