/*
 * Answers which ship and solid skins of a collision tree overlap a sphere, using a grid of squares
 * over the x-z plane instead of a walk through the tree. The grid is built on the first query and
 * again when the tree's id or its count of detail changes differs. Each square lists copies of the
 * entries whose bounds touch it, and a query goes through the squares under its own rectangle. A
 * query returns false when the caller has to ask the tree itself, and true when the visits made
 * are the whole answer, even if there were none.
 */
#include "shipai/ObstacleGrid.h"

#include "foundation/collision/MCollisionSkin.h"
#include "foundation/collision/MOcTree.h"
#include "foundation/collision/MSphere.h"
#include "world/Entity.h"
#include "world/EntityType.h"

#include <algorithm>
#include <cmath>

using MCore::MCollision::MCollisionSkin;
using MCore::MCollision::MOcTree;
using MCore::MCollision::MSphere;

bool ObstacleGrid::current(const MOcTree* tree) const {
    return valid && tree->GetOcTreeID() == treeId && tree->GetDetailChanges() == changes;
}

void ObstacleGrid::build(MOcTree* tree) {
    ++made;
    // Set before the early returns, so a tree the grid cannot serve is not gathered again at each
    // query; it stays unusable until the tree changes.
    valid = true;
    usable = false;
    treeId = tree->GetOcTreeID();
    changes = tree->GetDetailChanges();
    skins.clear();
    listed.clear();
    start.assign(2, 0);
    nx = nz = 1;
    // A tree of more leaves than a mask holds is asked itself.
    if (tree->GetLeafCount() > 64)
        return;
    tree->ForEachHeldSkin(MCore::MCollision::CS_DETAIL, [&](MCollisionSkin* skin) {
        // Only ships' and solids' skins are obstacles (by the owner the
        // look-ups see); the tree's other skins are passed over by every one.
        Entity* owner = skin->GetOwner();
        if (!owner || !(owner->getType() & (EntityType::SHIP | EntityType::SOLID)))
            return;
        for (const MCollisionSkin::OcTreeEntry& held : skin->ocTreeEntries)
            if (held.tree == tree) {
                skins.push_back({{held.bounds[4], held.bounds[5]},
                                 {held.bounds[6], held.bounds[7]},
                                 {0, 0},
                                 tree->HeldLeaves(*skin),
                                 skin,
                                 owner->getDetailSkin() == skin ? owner : nullptr});
                break;
            }
    });
    if (skins.empty()) {
        usable = true;
        return;
    }
    float maxX = skins[0].hi[0], maxZ = skins[0].hi[1];
    minX = skins[0].lo[0];
    minZ = skins[0].lo[1];
    for (const Listed& e : skins) {
        // Bounds that are not numbers meet every query: the tree answers.
        for (int a = 0; a < 2; ++a)
            if (!std::isfinite(e.lo[a]) || !std::isfinite(e.hi[a]))
                return;
        minX = std::min(minX, e.lo[0]);
        minZ = std::min(minZ, e.lo[1]);
        maxX = std::max(maxX, e.hi[0]);
        maxZ = std::max(maxZ, e.hi[1]);
    }
    // Finite bounds can still have an infinite span: -3e38 to 3e38 overflows a float.
    if (!std::isfinite(maxX - minX) || !std::isfinite(maxZ - minZ))
        return;
    // Squares grow beyond CELL when the wider span would need more than MAX_CELLS of them. With a
    // cell of 100, a span of 250 gives int(2.5) + 1 = 3 squares; the min covers a span that fills
    // MAX_CELLS exactly.
    cell = std::max(CELL, std::max(maxX - minX, maxZ - minZ) / float(MAX_CELLS));
    nx = std::min(MAX_CELLS, int((maxX - minX) / cell) + 1);
    nz = std::min(MAX_CELLS, int((maxZ - minZ) / cell) + 1);
    // Counts go one place to the right, so that the running sum turns start[c] into the first
    // entry of square c and start[c + 1] into its end. Counts of 2, 0 and 1 become 0, 2, 2, 3.
    start.assign(std::size_t(nx * nz + 1), 0);
    std::vector<int32_t> ranges(skins.size() * 4);
    for (std::size_t i = 0; i < skins.size(); ++i) {
        Listed& e = skins[i];
        int32_t* r = &ranges[i * 4];
        r[0] = square(e.lo[0], minX, nx);
        r[1] = square(e.hi[0], minX, nx);
        r[2] = square(e.lo[1], minZ, nz);
        r[3] = square(e.hi[1], minZ, nz);
        // Must be set before the second pass, which copies the whole entry into each of its
        // squares.
        e.first[0] = r[0];
        e.first[1] = r[2];
        for (int z = r[2]; z <= r[3]; ++z)
            for (int x = r[0]; x <= r[1]; ++x)
                ++start[std::size_t(z * nx + x) + 1];
    }
    for (std::size_t c = 1; c < start.size(); ++c)
        start[c] += start[c - 1];
    listed.resize(std::size_t(start.back()));
    // A moving write position for each square; start itself has to stay unchanged for the queries.
    std::vector<int32_t> fill(start.begin(), start.end() - 1);
    for (std::size_t i = 0; i < skins.size(); ++i) {
        const int32_t* r = &ranges[i * 4];
        for (int z = r[2]; z <= r[3]; ++z)
            for (int x = r[0]; x <= r[1]; ++x)
                listed[std::size_t(fill[std::size_t(z * nx + x)]++)] = skins[i];
    }
    usable = true;
}

int ObstacleGrid::square(float v, float origin, int n) const {
    // Clamped before the conversion: a far value's square is outside the
    // int's range.
    const float f = (v - origin) / cell;
    // Values outside the grid fall into its edge squares. Build and query share this rounding, so
    // two ranges that overlap have at least one square in common.
    return f <= 0.0f ? 0 : (f >= float(n - 1) ? n - 1 : int(f));
}

// Each return of false comes before the first visit, so a caller that falls back to the tree meets
// no skin twice.
bool ObstacleGrid::forOverlapping(MOcTree* tree, const MSphere& probe, Visit visit, void* user) {
    if (!tree || !tree->GetRoot() || !visit)
        return false;
    if (!current(tree))
        build(tree);
    if (!usable)
        return false;
    // The rectangle the tree gathers a sphere's candidates by.
    const MMath::MVector3 c = probe.GetPosition();
    const float r = std::fabs(probe.GetRadius());
    const float lo0 = c.x - r, lo1 = c.z - r, hi0 = c.x + r, hi1 = c.z + r;
    if (!std::isfinite(lo0) || !std::isfinite(lo1) || !std::isfinite(hi0) || !std::isfinite(hi1) ||
        !std::isfinite(c.y))
        return false;
    uint64_t reached = 0;
    if (!tree->LeavesReached(probe, reached))
        return false;
    if (listed.empty() || !reached)
        return true;
    const int x0 = square(lo0, minX, nx), x1 = square(hi0, minX, nx);
    const int z0 = square(lo1, minZ, nz), z1 = square(hi1, minZ, nz);
    // Square by square, each skin from the first square both ranges share;
    // a visit may not change the tree's body skins.
    for (int z = z0; z <= z1; ++z)
        for (int x = x0; x <= x1; ++x) {
            const int at = z * nx + x;
            // These pointers reach into listed, which a build replaces, so a visit must not cause
            // one on this grid.
            const Listed* e = listed.data() + start[std::size_t(at)];
            const Listed* end = listed.data() + start[std::size_t(at) + 1];
            for (; e < end; ++e) {
                // A skin spanning several squares is taken once: one starting at column 2, queried
                // from column 3, counts only in column 3, and rows work the same way.
                if (std::max(e->first[0], x0) != x || std::max(e->first[1], z0) != z)
                    continue;
                // The tree's gathering test, its reach and its overlap test.
                if (e->hi[0] < lo0 || e->lo[0] > hi0 || e->hi[1] < lo1 || e->lo[1] > hi1 ||
                    !(e->leaves & reached))
                    continue;
                const MSphere* s = e->skin->Sphere();
                if (s && MSphere::SpheresOverlap(probe, *s))
                    visit(e->skin, e->owner ? e->owner : e->skin->GetOwner(), user);
            }
        }
    return true;
}
