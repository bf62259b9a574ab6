#include "core/ShipGrid.h"

#include "core/Ship.h"
#include "graphics/body/Body.h"
#include "world/Entity.h"
#include "world/Group.h"

#include <algorithm>
#include <cmath>

// The lines a query's visit reads: the record's first (kind, owner, pose),
// its pose's current place, its ship's state and its strength of the tick.
void ShipGrid::hotPlaces(Entity* e, const void** out) {
    const char* record = reinterpret_cast<const char*>(e);
    const Body* body = e->getBody();
    const char* pose = body ? reinterpret_cast<const char*>(body->getPhysicsObject(0)) : nullptr;
    Ship* s = Ship::of(e);
    const void* places[HOT] = {record,
                               record + 64,
                               record + 192,
                               pose ? pose : record,
                               pose ? pose + 64 : record,
                               pose ? pose + 128 : record,
                               s ? static_cast<const void*>(s) : record,
                               s ? static_cast<const void*>(&s->strengthTick) : record};
    for (int k = 0; k < HOT; ++k)
        out[k] = places[k];
}

void ShipGrid::build(Group* ships, int tickNo) {
    const int n = ships ? ships->getSize() : 0;
    if (tickNo == builtTick && n == builtSize)
        return;
    builtTick = tickNo;
    builtSize = n;
    everywhere = false;
    xs.assign(std::size_t(n), 0.0f);
    zs.assign(std::size_t(n), 0.0f);
    hot.assign(std::size_t(n) * HOT, nullptr);
    std::vector<bool> placed(std::size_t(n), false);
    float maxX = 0, maxZ = 0;
    bool any = false;
    for (int i = 0; i < n; ++i) {
        Entity* e = ships->getEntity(i);
        if (!e)
            continue;
        float p[3] = {0.0f, 0.0f, 0.0f};
        e->getPosition(p, 1);
        // a place that is not a number leaves every query to the whole list
        if (!std::isfinite(p[0]) || !std::isfinite(p[2])) {
            everywhere = true;
            return;
        }
        hotPlaces(e, &hot[std::size_t(i) * HOT]);
        xs[std::size_t(i)] = p[0];
        zs[std::size_t(i)] = p[2];
        placed[std::size_t(i)] = true;
        if (!any) {
            minX = maxX = p[0];
            minZ = maxZ = p[2];
            any = true;
        }
        minX = std::min(minX, p[0]);
        maxX = std::max(maxX, p[0]);
        minZ = std::min(minZ, p[2]);
        maxZ = std::max(maxZ, p[2]);
    }
    // Finite places whose span is not (far ends of the float's range) leave
    // every query to the whole list too: the cells would not be numbers.
    if (!std::isfinite(maxX - minX) || !std::isfinite(maxZ - minZ)) {
        everywhere = true;
        return;
    }
    cell = std::max(CELL, std::max(maxX - minX, maxZ - minZ) / float(MAX_CELLS));
    nx = int((maxX - minX) / cell) + 1;
    nz = int((maxZ - minZ) / cell) + 1;
    start.assign(std::size_t(nx * nz + 1), 0);
    std::vector<int32_t> cellOf(std::size_t(n), -1);
    for (int i = 0; i < n; ++i) {
        if (!placed[std::size_t(i)])
            continue;
        const int x = std::clamp(int((xs[std::size_t(i)] - minX) / cell), 0, nx - 1);
        const int z = std::clamp(int((zs[std::size_t(i)] - minZ) / cell), 0, nz - 1);
        cellOf[std::size_t(i)] = z * nx + x;
        ++start[std::size_t(cellOf[std::size_t(i)]) + 1];
    }
    for (std::size_t c = 1; c < start.size(); ++c)
        start[c] += start[c - 1];
    order.assign(std::size_t(start.back()), 0);
    std::vector<int32_t> fill(start.begin(), start.end() - 1);
    for (int i = 0; i < n; ++i)
        if (cellOf[std::size_t(i)] >= 0)
            order[std::size_t(fill[std::size_t(cellOf[std::size_t(i)])]++)] = i;
}

void ShipGrid::candidates(const float* point, float radius) {
    found.clear();
    if (everywhere || !std::isfinite(point[0]) || !std::isfinite(point[2]) || !std::isfinite(radius)) {
        for (int i = 0; i < builtSize; ++i)
            found.push_back(i);
        return;
    }
    if (radius < 0.0f || order.empty())
        return;
    // A square more on each side: ships that moved since the build (far less
    // than a square a tick) are still asked.
    const float reach = radius + cell;
    const float x0 = (point[0] - reach - minX) / cell, x1 = (point[0] + reach - minX) / cell;
    const float z0 = (point[2] - reach - minZ) / cell, z1 = (point[2] + reach - minZ) / cell;
    if (x1 < 0.0f || z1 < 0.0f || x0 >= float(nx) || z0 >= float(nz))
        return;
    // Clamped to the grid before the conversion: a far point's cell is
    // outside the int's range.
    const int cx0 = x0 <= 0.0f ? 0 : int(x0), cx1 = x1 >= float(nx - 1) ? nx - 1 : int(x1);
    const int cz0 = z0 <= 0.0f ? 0 : int(z0), cz1 = z1 >= float(nz - 1) ? nz - 1 : int(z1);
    // The list's order, as a walk over the list gives: the squares mark
    // their ships' positions, read back lowest first (no sort).
    // A ship moves far less than a square a tick, so one placed farther than
    // the radius and two squares at the build cannot be within the radius
    // now (the squares' corners, most of a wide query's square).
    const float keep = radius + 2.0f * cell, keep2 = keep * keep;
    marks.assign(std::size_t((builtSize + 63) / 64), 0);
    for (int z = cz0; z <= cz1; ++z)
        for (int x = cx0; x <= cx1; ++x) {
            const int c = z * nx + x;
            for (int32_t k = start[std::size_t(c)]; k < start[std::size_t(c) + 1]; ++k) {
                const int32_t i = order[std::size_t(k)];
                const float dx = xs[std::size_t(i)] - point[0], dz = zs[std::size_t(i)] - point[2];
                if (dx * dx + dz * dz > keep2)
                    continue;
                marks[std::size_t(i) / 64] |= uint64_t(1) << (i % 64);
            }
        }
    for (std::size_t w = 0; w < marks.size(); ++w)
        for (uint64_t bits = marks[w]; bits; bits &= bits - 1)
            found.push_back(int32_t(w * 64 + std::size_t(__builtin_ctzll(bits))));
}
