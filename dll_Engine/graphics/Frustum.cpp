/*
 * Classifies a sphere or a point by its signed distance to six planes, stopping at the first one
 * it is wholly behind.
 */
#include "graphics/Frustum.h"

#include <cmath>

int sphereInFrustum(const Bounds& bounds, const Plane* planes) {
    bool crossing = false;
    for (int i = 0; i < 6; ++i) {
        const float s = planes[i].distance(bounds.centre);
        if (s < -bounds.radius)
            return 2;
        if (std::fabs(s) < bounds.radius)
            crossing = true;
    }
    return crossing ? 1 : 0;
}

int pointInFrustum(const float* point, const Plane* planes) {
    for (int i = 0; i < 6; ++i)
        if (planes[i].distance(point) < 0)
            return 2;
    return 0;
}
