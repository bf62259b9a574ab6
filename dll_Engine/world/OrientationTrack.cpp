/*
 * Stores rotation keys with their times in parallel arrays and evaluates the rotation between
 * them, holding the end keys outside the range. The search relies on keys being added in ascending
 * time.
 */
#include "world/OrientationTrack.h"

void OrientationTrack::add(float time, const Quaternion& q) {
    times.push_back(time);
    keys.push_back(q);
}

Quaternion OrientationTrack::evaluate(float time) const {
    const int n = int(keys.size()) - 1;
    if (n < 0)
        return Quaternion();
    if (time <= times[0])
        return keys[0];
    if (time >= times[std::size_t(n)])
        return keys[std::size_t(n)];
    int k = 0;
    while (k < n - 1 && !(times[std::size_t(k)] <= time && time <= times[std::size_t(k) + 1]))
        ++k;
    const float span = times[std::size_t(k) + 1] - times[std::size_t(k)];
    const float u = span > 0 ? (time - times[std::size_t(k)]) / span : 1.0f;
    const Quaternion& q1 = keys[std::size_t(k)];
    const Quaternion& q2 = keys[std::size_t(k) + 1];
    if (!smooth)
        return Quaternion(q1, q2, u, true);
    // With four keys (n = 3) and k = 0, before is 3 when looping and 0 otherwise.
    const int before = k - 1 < 0 ? (loop ? n : 0) : k - 1;
    const int after = k + 2 > n ? (loop ? 0 : n) : k + 2;
    return Quaternion(keys[std::size_t(before)], q1, q2, keys[std::size_t(after)], u);
}
