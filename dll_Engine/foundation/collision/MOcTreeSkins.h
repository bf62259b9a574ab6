#pragma once

#include "foundation/MSmartPtr.h"
#include "foundation/collision/MCollisionSkin.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace MCore {
namespace MCollision {

// The skins of one octree leaf, in ascending key order, with an index over
// their positions: a grid of columns over the leaf's x/z extent (a play area
// is one layer high, so y is not split). Each skin is listed in every column
// its loose bounds cover; bounds reaching outside the leaf are clamped to the
// border columns, and so are query shapes, so that a shape meets in the grid
// every skin whose bounds it meets anywhere. A query gathers the skins of the
// columns its shape crosses and takes them in key order, as a scan of the
// whole leaf would.
//
// Skins sit in stable slots (freed slots are reused), so entering and leaving
// allocate nothing once the storage has grown to the crowd's size.
class MOcTreeSkins {
public:
    // x/z bounds: lo[0], hi[0] along x; lo[1], hi[1] along z; of the whole
    // skin, and of its bounding sphere alone.
    struct Bounds {
        float lo[2], hi[2];
        float sphereLo[2], sphereHi[2];
    };
    struct Slot {
        MSmartPtr<MCollisionSkin> skin;
        uint32_t key = 0;
        uint32_t mark = 0;
        uint16_t col[2] = {0, 0}, colEnd[2] = {0, 0}; // columns [col, colEnd] along x and z
        uint8_t list = 0;                             // the columns of its kind (see Listed)
    };
    // (key, slot) in ascending key order.
    typedef std::pair<uint32_t, uint32_t> Ordered;

    // The leaf's extent, split into columns about cellSize wide (at most 64
    // a side).
    void Init(float minX, float minZ, float maxX, float maxZ, float cellSize);

    // Map-like reads, by key.
    size_t count(uint32_t key) const { return Find(key) >= 0 ? 1u : 0u; }
    size_t size() const { return order.size(); }
    bool empty() const { return order.empty(); }

    // The slot of key, -1 when none.
    int Find(uint32_t key) const;
    uint32_t Insert(const MSmartPtr<MCollisionSkin>& skin, const Bounds& b);
    void Erase(uint32_t slot);
    // New bounds for the skin in slot.
    void Move(uint32_t slot, const Bounds& b);
    const Slot& GetSlot(uint32_t slot) const { return slots[slot]; }
    Slot& GetSlot(uint32_t slot) { return slots[slot]; }
    const std::vector<Ordered>& InKeyOrder() const { return order; }
    // Drops every skin (their counts go back).
    void Clear();

    // Appends to out the skins of a kind in mask whose bounds (their spheres'
    // with sphere) meet the rectangle r (its lo and hi), whose keys are above
    // after (all when after is -1), each once. Each kind has columns of its
    // own, so that skins of other kinds are passed over without being
    // looked at.
    void GatherRect(const Bounds& r, bool sphere, int64_t after, std::vector<Ordered>& out,
                    unsigned mask = CS_DETAIL | CS_COARSE);
    // The same for the columns a line crosses: origin o, direction d (x, z),
    // parameters [t0, t1] (t1 may be infinite).
    void GatherLine(const float o[2], const float d[2], float t0, float t1, int64_t after, uint32_t mark,
                    std::vector<Ordered>& out, unsigned mask = CS_DETAIL | CS_COARSE);
    // Columns of bounds, clamped into the grid; a bound that is not a number
    // covers the whole grid.
    void Columns(const Bounds& b, int c0[2], int c1[2]) const;

private:
    int ColumnLow(int axis, float v) const;
    int ColumnHigh(int axis, float v) const;
    void Unlist(uint32_t slot);
    void GatherCell(int x, int z, int64_t after, uint32_t mark, unsigned mask, std::vector<Ordered>& out);
    template <bool SPHERE>
    void GatherRectOf(const Bounds& r, int64_t after, std::vector<Ordered>& out, unsigned mask);

    // Each kind of skin has columns of its own (detail, coarse, any other
    // kind), so that a query for one kind passes over the others unseen.
    enum { DETAIL_LIST, COARSE_LIST, OTHER_LIST, LISTS };
    static unsigned ListOf(unsigned kind) {
        return kind == CS_DETAIL ? DETAIL_LIST : kind == CS_COARSE ? COARSE_LIST : OTHER_LIST;
    }
    // A skin listed in a column: its key and slot, the first column of its
    // range (z above x, so that a rectangle takes it from one column only)
    // and its bounds and kind (so that a query passes over it without
    // looking at it).
    struct Listed {
        uint32_t key, slot;
        uint32_t first;
        float sphereLo[2], sphereHi[2];
        float lo[2], hi[2];
        uint32_t kind;
    };
    void List(uint32_t slot, const Bounds& b);
    // The lists holding skins of a kind in mask, a bit each.
    unsigned ListsFor(unsigned mask) const {
        return occupied & ((mask & CS_DETAIL ? 1u << DETAIL_LIST : 0u) |
                           (mask & CS_COARSE ? 1u << COARSE_LIST : 0u) | (mask ? 1u << OTHER_LIST : 0u));
    }
    std::vector<Listed>& Cell(unsigned list, int x, int z) {
        return cells[(size_t)list * area + (size_t)z * (size_t)columns[0] + (size_t)x];
    }

    float origin[2] = {0, 0}, cell[2] = {1, 1}, inverse[2] = {1, 1};
    int columns[2] = {1, 1};
    float lastColumn[2] = {0, 0}; // columns - 1
    std::vector<Slot> slots;
    std::vector<uint32_t> freeSlots;
    std::vector<Ordered> order;
    size_t area = 1; // columns along x times along z
    uint32_t listed[LISTS] = {0, 0, 0};
    unsigned occupied = 0; // a bit for each list that holds a skin
    std::vector<std::vector<Listed>> cells;
};

} // namespace MCollision
} // namespace MCore
