#pragma once

// The value of a script Point.
struct VPoint {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    // A null source gives (0, 0, 0).
    void assign(const VPoint* source) {
        if (source) {
            x = source->x;
            y = source->y;
            z = source->z;
        } else {
            x = y = z = 0.0f;
        }
    }
};

static_assert(sizeof(VPoint) == 12, "a point is three 32-bit floats");
