#pragma once

class Quaternion;

// The box and sphere around a graphics object.
class Bounds {
public:
    // centre = (min + max) / 2, radius = half the diagonal.
    void updateSphere();
    // min and max scaled, turned and moved; then updateSphere.
    void transform(const float* position, const Quaternion& orientation, float scale);
    // Half the extent on each axis.
    void getRadii(float* rx, float* ry, float* rz) const;

    float min[3] = {0.0f, 0.0f, 0.0f};
    float max[3] = {0.0f, 0.0f, 0.0f};
    float centre[3] = {0.0f, 0.0f, 0.0f};
    float radius = 0.0f;
};
