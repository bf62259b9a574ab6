#pragma once

// Cameras: the view the scene draws through and the renderer receives.
//
// Every camera pose is a TickPhysicsObject: operations that change the
// camera write the next record, advance rotates the records once a tick and
// drawing interpolates previous to current by the time in tick. Cameras look
// along their local -Z axis with +Y up. Camera holds the pose and the
// projection (vertical field of view in degrees, aspect, clip distances and
// the near-plane extents the renderer builds its frustum from); the polar,
// free and stick cameras derive their poses from targets and angles.

#include "foundation/MSmartPtr.h"
#include "foundation/TRecycled.h"
#include "foundation/math/MVector3.h"
#include "foundation/math/Quaternion.h"
#include "graphics/physics/TickPhysicsObject.h"

class Entity;

namespace MCore {
namespace MCollision {
class MBox;
}
} // namespace MCore

class Camera : public TRecycled<Camera> {
public:
    // Slightly below pi / 180, as the extents have always been computed.
    static constexpr float DEG_TO_RAD = 0.0174532f;

    // fov 45, aspect 4/3, near 1, far 10000, the pose at the origin.
    Camera();
    Camera(float fov, const float* position, const Quaternion* orientation);
    Camera(const Camera& other);
    Camera& operator=(const Camera& other);
    virtual ~Camera() = default;

    static const char* getClassName() { return "Camera"; }

    float getFOV() const { return fov; }
    float getAspect() const { return aspect; }
    float getNear() const { return near; }
    float getFar() const { return far; }
    void setFOV(float f);
    void setAspect(float a);
    void setNearFar(float n, float f);
    float getLeft() const { return left; }
    float getRight() const { return right; }
    float getBottom() const { return bottom; }
    float getTop() const { return top; }

    // Position and orientation into all three records, still; aspect 4/3,
    // near 1, far 10000.
    void set(float fov, const float* position, const Quaternion* orientation);
    // The other camera's pose records and fov.
    void set(Camera* other);
    // The pose of the entity's main physics object; a camera entity also
    // gives its field of view.
    void set(Entity* entity);

    // Axes of record tick (0 previous, 2 next, else current).
    void getCoordSystem(float* right, float* up, float* back, int tick) const;
    // Axes of the interpolated orientation.
    void interpCoordSystem(float* right, float* up, float* back) const;

    // Slides the next pose so that the point it looks at on the play plane
    // stays over the box's x and z ranges.
    void ClipCamera(MCore::MSmartPtr<MCore::MCollision::MBox> box);
    // The near-plane corners projected onto the play plane (or the octree's
    // diagonal away when a ray misses it); nothing without an octree.
    void GetCameraProjectedVertices(MMath::MVector3* out);

    // Recomputes the near-plane extents; the camera controller calls it after
    // writing fov, aspect, near or far itself.
    void UpdateCameraPoints();

    TickPhysicsObject pose;
    float fov;
    float aspect;
    float near;
    float far;
    float left;
    float right;
    float bottom;
    float top;

private:
    void CamToWorld(const MMath::MVector3& v, MMath::MVector3& out) const;
};

// (1,0,0), (0,1,0), (0,0,1) turned by q.
void axesOf(const Quaternion& q, float* right, float* up, float* back);
