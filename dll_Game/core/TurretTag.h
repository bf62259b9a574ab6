#pragma once

#include "foundation/Handle.h"

#include <cstdint>

class GraphicsObject;
class Tag;

// A turret of a ship's body: the graphics object on the tag's bone, its rest
// angle and its limits in radians.
struct TurretTag {
    Tag* tag = nullptr;
    GraphicsObject* object = nullptr;
    float yaw = 0.0f;
    float restAngle = 0.0f;
    float thetaMin = -3.14159265f;
    float thetaMax = 3.14159265f;
    float phiMin = 0.0f;
    float phiMax = 1.57079633f;
    float pitch = 0.0f;
    float restAngleCopy = 0.0f;
    float work = 0.0f;
    Handle target;
    int32_t workInt = 0;
};
