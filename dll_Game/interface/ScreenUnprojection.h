#pragma once

#include "foundation/math/MVector3.h"

class Camera;

// The world point under a point (x, y, depth) of the 1280 x 1024 virtual
// screen (y upward, depth 0 near to 1 far) seen by the camera's projection
// from eye towards target with that up vector: the inverse of projecting a
// world point through the same view, so a point projected to the screen
// and cast back lies on the ray from the eye through the result. Returns 1.
int UnprojectScreenPoint(const Camera& camera, const MMath::MVector3& eye, const MMath::MVector3& target,
                         const MMath::MVector3& up, const MMath::MVector3& point, MMath::MVector3& out);
