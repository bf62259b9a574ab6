#pragma once

#include "graphics/Bounds.h"
#include "graphics/Plane.h"

// The view tests over the renderer's six frustum planes (normals inward).
//
// sphereInFrustum: 0 when the bounds' sphere is entirely inside, 1 when it
// crosses a plane, 2 when it is entirely outside any one plane. (An older
// summary of the scene numbered these the other way round; the scene's
// culling and the effects test against 2 for outside, as here.) A sphere
// that just touches a plane from inside counts as inside.
int sphereInFrustum(const Bounds& bounds, const Plane* planes);
// 2 as soon as the point is behind a plane, else 0.
int pointInFrustum(const float* point, const Plane* planes);
