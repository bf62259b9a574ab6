#pragma once

#include "foundation/math/Quaternion.h"

#include <vector>

// Orientations over time: the keys' quaternions joined by spherical
// interpolation, linear between two keys or smooth through four. Outside the
// key range it holds the boundary key.
class OrientationTrack {
public:
    OrientationTrack(bool smooth, bool loop) : smooth(smooth), loop(loop) {}
    // Keys in increasing time.
    void add(float time, const Quaternion& q);
    Quaternion evaluate(float time) const;
    int getNumKeys() const { return int(times.size()); }

private:
    bool smooth;
    bool loop;
    std::vector<float> times;
    std::vector<Quaternion> keys;
};
