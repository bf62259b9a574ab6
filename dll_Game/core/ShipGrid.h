#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class Entity;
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
    // Where each list position's ship kept what a query reads of it (its
    // record, pose and ship) at the build: asked of memory a few answers
    // ahead, never read.
    enum { HOT = 8 };
    std::vector<const void*> hot;
    static void hotPlaces(Entity* e, const void** out);
    void prefetch(int32_t i) const {
        if (std::size_t(i) * HOT + HOT > hot.size())
            return;
        for (int k = 0; k < HOT; ++k)
            __builtin_prefetch(hot[std::size_t(i) * HOT + std::size_t(k)]);
    }
    std::vector<uint64_t> marks;
};

template <class F> void ShipGrid::forNear(Group* ships, int tickNo, const float* point, float radius, F f) {
    build(ships, tickNo);
    candidates(point, radius);
    // Walked from a list of its own: f may ask the grid again.
    std::vector<int32_t> walked;
    walked.swap(found);
    enum { AHEAD = 6 };
    const std::size_t n = walked.size();
    for (std::size_t k = 0; k < n && k < AHEAD; ++k)
        prefetch(walked[k]);
    for (std::size_t k = 0; k < n; ++k) {
        if (k + AHEAD < n)
            prefetch(walked[k + AHEAD]);
        f(int(walked[k]));
    }
    if (walked.capacity() > found.capacity()) {
        walked.clear();
        found.swap(walked);
    }
}
