#pragma once

#include <cstdint>
#include <vector>

class Group;

// The match's ships by square of the x-z plane, built from the tick's ship
// list at the first query of a tick: a radius query asks only the squares
// it reaches and one more around them, and of their ships only those whose
// place at the build lies within the radius and two squares. Answers keep
// the list's order, so every client sees the same.
class ShipGrid {
public:
    // Forgets the squares; the next query builds them again.
    void invalidate() { builtTick = -1; }
    // Calls f(i) in ascending list order for every list position i whose
    // ship may lie within radius of point (a superset: the caller tests);
    // f may query again.
    template <class F> void forNear(Group* ships, int tickNo, const float* point, float radius, F f);

private:
    void build(Group* ships, int tickNo);
    void candidates(const float* point, float radius);

    static constexpr float CELL = 256.0f;
    static constexpr int MAX_CELLS = 256;
    int builtTick = -1;
    int builtSize = -1;
    bool everywhere = false;
    float minX = 0, minZ = 0, cell = CELL;
    int nx = 1, nz = 1;
    std::vector<int32_t> start, order, found;
    // Each list position's place at the build (x, z).
    std::vector<float> xs, zs;
    std::vector<uint64_t> marks;
};

template <class F> void ShipGrid::forNear(Group* ships, int tickNo, const float* point, float radius, F f) {
    build(ships, tickNo);
    candidates(point, radius);
    // Walked from a list of its own: f may ask the grid again.
    std::vector<int32_t> walked;
    walked.swap(found);
    for (int32_t i : walked)
        f(int(i));
    if (walked.capacity() > found.capacity()) {
        walked.clear();
        found.swap(walked);
    }
}
