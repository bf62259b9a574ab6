#include "interface/ScreenUnprojection.h"

#include "foundation/math/MMatrix.h"
#include "foundation/math/MVector4.h"
#include "view/Camera.h"

int UnprojectScreenPoint(const Camera& camera, const MMath::MVector3& eye, const MMath::MVector3& target,
                         const MMath::MVector3& up, const MMath::MVector3& point, MMath::MVector3& out) {
    using MMath::MVector3;
    using MMath::MVector4;
    MMath::MMatrix projection;
    projection.SetPerspective(camera.getFOV(), camera.getAspect(), camera.getNear(), camera.getFar());
    projection.Invert();
    const MVector4 clip(point.x * 2.0f / 1280.0f - 1.0f, point.y * 2.0f / 1024.0f - 1.0f,
                        point.z * 2.0f - 1.0f, 1.0f);
    MVector4 view = clip * projection;
    if (view.w != 0.0f)
        view = MVector4(view.x / view.w, view.y / view.w, view.z / view.w, 1.0f);
    // The eye's axes, looking along -z as the camera draws.
    MVector3 forward = target - eye;
    forward.Normalize();
    // a.Cross(b) is b x a: right = forward x up, up = right x forward.
    MVector3 right = up.Cross(forward);
    right.Normalize();
    const MVector3 u = forward.Cross(right);
    out = eye + right * view.x + u * view.y - forward * view.z;
    return 1;
}
