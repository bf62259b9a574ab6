/*
 * Keeps a box and its sphere in step: transform changes both corners, then derives the sphere from
 * them again.
 */
#include "graphics/Bounds.h"

#include "foundation/math/Quaternion.h"

#include <cmath>
#include <initializer_list>

void Bounds::updateSphere() {
    float d2 = 0.0f;
    for (int i = 0; i < 3; ++i) {
        centre[i] = (min[i] + max[i]) / 2;
        const float d = max[i] - min[i];
        d2 += d * d;
    }
    // d2 is the squared diagonal: sides of 2, 3 and 6 give 49, so the radius is 3.5.
    radius = std::sqrt(d2) / 2;
}

void Bounds::transform(const float* position, const Quaternion& orientation, float scale) {
    for (float* corner : {min, max}) {
        for (int i = 0; i < 3; ++i)
            corner[i] *= scale;
        orientation.rotateVector(corner);
        for (int i = 0; i < 3; ++i)
            corner[i] += position ? position[i] : 0.0f;
    }
    updateSphere();
}

void Bounds::getRadii(float* rx, float* ry, float* rz) const {
    *rx = (max[0] - min[0]) / 2;
    *ry = (max[1] - min[1]) / 2;
    *rz = (max[2] - min[2]) / 2;
}
