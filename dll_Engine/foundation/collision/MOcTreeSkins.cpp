/*
 * Keeps one leaf's skins findable by key and by place. Each skin has a slot; order sorts the slots
 * by key, and cells holds copies of the bounds in the columns a skin covers. Insert, Move and
 * Erase keep these in step with listed and occupied, which tell queries which lists to scan. Init
 * must lay out the grid before the first Insert. Both gather paths append (key, slot) pairs in key
 * order: rectangles avoid duplicates by comparing first columns, lines by marks left in the slots.
 */
#include "foundation/collision/MOcTreeSkins.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace MCore {
namespace MCollision {

namespace {
const int MAX_COLUMNS = 64;
// Slack around a line's columns, for rounding at column borders.
const float LINE_SLACK = 0.5f;

bool byKey(const MOcTreeSkins::Ordered& a, const MOcTreeSkins::Ordered& b) {
    return a.first < b.first;
}
} // namespace

// Rounds the column count down, so columns come out no narrower than cellSize unless the cap or a
// small extent decides: an extent of 100 with cellSize 30 gives 3 columns of about 33.3. Call it
// while no skin is held, because it empties the columns but leaves slots and order alone.
void MOcTreeSkins::Init(float minX, float minZ, float maxX, float maxZ, float cellSize) {
    const float lo[2] = {minX, minZ}, hi[2] = {maxX, maxZ};
    for (int a = 0; a < 2; ++a) {
        const float extent = hi[a] - lo[a];
        int n = 1;
        if (extent > 0 && cellSize > 0)
            n = (int)std::min<double>(MAX_COLUMNS, std::max(1.0, std::floor((double)extent / cellSize)));
        origin[a] = lo[a];
        columns[a] = n;
        lastColumn[a] = (float)(n - 1);
        cell[a] = n > 1 ? extent / (float)n : 1.0f;
        // With a single column the zero inverse maps finite positions to 0, and no division by an
        // empty extent takes place.
        inverse[a] = n > 1 ? (float)n / extent : 0.0f;
    }
    area = (size_t)columns[0] * (size_t)columns[1];
    cells.assign(area * LISTS, std::vector<Listed>());
    for (uint32_t& n : listed)
        n = 0;
    occupied = 0;
}

int MOcTreeSkins::Find(uint32_t key) const {
    auto it = std::lower_bound(order.begin(), order.end(), Ordered(key, 0), byKey);
    return it != order.end() && it->first == key ? (int)it->second : -1;
}

// Compares as float before the cast, so that huge or infinite values never reach the int
// conversion. With 4 columns of 10 from origin 0, 25 gives column 2, -5 gives 0 and 70 gives 3.
inline int MOcTreeSkins::ColumnLow(int axis, float v) const {
    // Below the grid, or not a number: the first column.
    const float c = (v - origin[axis]) * inverse[axis];
    if (!(c >= 1.0f))
        return 0;
    return c >= lastColumn[axis] ? columns[axis] - 1 : (int)c;
}

// The mirror of ColumnLow: here a value that is not a number fails the test and gives the last
// column, so the range errs on the wide side.
inline int MOcTreeSkins::ColumnHigh(int axis, float v) const {
    const float c = (v - origin[axis]) * inverse[axis];
    if (!(c < lastColumn[axis]))
        return columns[axis] - 1;
    return c < 1.0f ? 0 : (int)c;
}

void MOcTreeSkins::Columns(const Bounds& b, int c0[2], int c1[2]) const {
    for (int a = 0; a < 2; ++a) {
        c0[a] = ColumnLow(a, b.lo[a]);
        c1[a] = ColumnHigh(a, b.hi[a]);
        // Bounds in reverse order also take the whole grid, so a bad range costs time but loses no
        // skin.
        if (c1[a] < c0[a] || std::isnan(b.lo[a]) || std::isnan(b.hi[a])) {
            c0[a] = 0;
            c1[a] = columns[a] - 1;
        }
    }
}

// Reads the column range from the slot, so col and colEnd must be set first. Each column gets its
// own full copy, which Move has to refresh when the bounds change.
void MOcTreeSkins::List(uint32_t s, const Bounds& b) {
    Slot& slot = slots[s];
    const Listed listed = {slot.key,
                           s,
                           (uint32_t)slot.col[1] << 16 | slot.col[0],
                           {b.sphereLo[0], b.sphereLo[1]},
                           {b.sphereHi[0], b.sphereHi[1]},
                           {b.lo[0], b.lo[1]},
                           {b.hi[0], b.hi[1]},
                           (uint32_t)slot.skin->GetCSType()};
    for (int z = slot.col[1]; z <= slot.colEnd[1]; ++z)
        for (int x = slot.col[0]; x <= slot.colEnd[0]; ++x)
            Cell(slot.list, x, z).push_back(listed);
}

// Walks the range stored in the slot, so it must run before col and colEnd change. The last entry
// fills the gap; the order within a column is lost, which is harmless because the gathers sort
// their results.
void MOcTreeSkins::Unlist(uint32_t s) {
    Slot& slot = slots[s];
    for (int z = slot.col[1]; z <= slot.colEnd[1]; ++z)
        for (int x = slot.col[0]; x <= slot.colEnd[0]; ++x) {
            std::vector<Listed>& c = Cell(slot.list, x, z);
            auto it = std::find_if(c.begin(), c.end(), [s](const Listed& l) { return l.slot == s; });
            if (it != c.end()) {
                *it = c.back();
                c.pop_back();
            }
        }
}

uint32_t MOcTreeSkins::Insert(const MSmartPtr<MCollisionSkin>& skin, const Bounds& b) {
    uint32_t s;
    if (!freeSlots.empty()) {
        s = freeSlots.back();
        freeSlots.pop_back();
    } else {
        s = (uint32_t)slots.size();
        slots.emplace_back();
    }
    // Taken only after emplace_back, which may move the slots and leave an earlier reference
    // dangling.
    Slot& slot = slots[s];
    slot.skin = skin;
    slot.key = skin->GetKey();
    // Clears what a former user of the slot left behind. A line query must therefore not pass 0 as
    // its mark, or it would skip fresh skins as already seen.
    slot.mark = 0;
    slot.list = (uint8_t)ListOf((unsigned)skin->GetCSType());
    ++listed[slot.list];
    occupied |= 1u << slot.list;
    int c0[2], c1[2];
    Columns(b, c0, c1);
    for (int a = 0; a < 2; ++a) {
        slot.col[a] = (uint16_t)c0[a];
        slot.colEnd[a] = (uint16_t)c1[a];
    }
    List(s, b);
    order.insert(std::upper_bound(order.begin(), order.end(), Ordered(slot.key, s), byKey),
                 Ordered(slot.key, s));
    return s;
}

void MOcTreeSkins::Erase(uint32_t s) {
    Unlist(s);
    Slot& slot = slots[s];
    // Searches by the key stored at Insert, then steps over equal keys until the slot matches too.
    auto it = std::lower_bound(order.begin(), order.end(), Ordered(slot.key, 0), byKey);
    while (it != order.end() && it->first == slot.key && it->second != s)
        ++it;
    if (it != order.end() && it->second == s)
        order.erase(it);
    slot.skin.reset();
    if (--listed[slot.list] == 0)
        occupied &= ~(1u << slot.list);
    freeSlots.push_back(s);
}

// A skin that stays within its columns needs no relisting: key, kind and first column are
// unchanged, so only the bounds are written over.
void MOcTreeSkins::Move(uint32_t s, const Bounds& b) {
    Slot& slot = slots[s];
    int c0[2], c1[2];
    Columns(b, c0, c1);
    if (c0[0] == slot.col[0] && c0[1] == slot.col[1] && c1[0] == slot.colEnd[0] && c1[1] == slot.colEnd[1]) {
        // The same columns: new bounds in place.
        for (int z = slot.col[1]; z <= slot.colEnd[1]; ++z)
            for (int x = slot.col[0]; x <= slot.colEnd[0]; ++x)
                for (Listed& l : Cell(slot.list, x, z))
                    if (l.slot == s) {
                        std::memcpy(l.lo, b.lo, sizeof(l.lo));
                        std::memcpy(l.hi, b.hi, sizeof(l.hi));
                        std::memcpy(l.sphereLo, b.sphereLo, sizeof(l.sphereLo));
                        std::memcpy(l.sphereHi, b.sphereHi, sizeof(l.sphereHi));
                        break;
                    }
        return;
    }
    Unlist(s);
    for (int a = 0; a < 2; ++a) {
        slot.col[a] = (uint16_t)c0[a];
        slot.colEnd[a] = (uint16_t)c1[a];
    }
    List(s, b);
}

void MOcTreeSkins::Clear() {
    for (std::vector<Listed>& c : cells)
        c.clear();
    for (const Ordered& o : order)
        slots[o.second].skin.reset();
    order.clear();
    slots.clear();
    // Old free slot numbers would point past the end of the emptied slots. The grid itself stays,
    // so Insert can follow without a new Init.
    freeSlots.clear();
    for (uint32_t& n : listed)
        n = 0;
    occupied = 0;
}

// A skin listed in several columns is taken once, since its slot remembers the mark of the query
// that saw it. Each query needs a mark not used before on these slots.
void MOcTreeSkins::GatherCell(int x, int z, int64_t after, uint32_t mark, unsigned mask,
                              std::vector<Ordered>& out) {
    for (unsigned scan = ListsFor(mask); scan;) {
        const unsigned list = (unsigned)__builtin_ctz(scan);
        scan &= scan - 1;
        for (const Listed& l : Cell(list, x, z)) {
            if (!(l.kind & mask))
                continue;
            Slot& slot = slots[l.slot];
            if (slot.mark == mark)
                continue;
            slot.mark = mark;
            if ((int64_t)l.key > after)
                out.push_back(Ordered(l.key, l.slot));
        }
    }
}

namespace {
// The skins of one list of columns whose bounds meet r; a list of one kind
// holds that kind alone, the other list is checked skin by skin.
template <bool SPHERE, bool ANY_KIND, class Listed, class Bounds>
inline __attribute__((always_inline)) void
gatherColumns(const std::vector<Listed>* cells, size_t perRow, const int c0[2], const int c1[2],
              const Bounds& r, int64_t after, unsigned mask, std::vector<MOcTreeSkins::Ordered>& out) {
    // Kept at hand: the writes to out could otherwise be taken to change r.
    const float rLo0 = r.lo[0], rLo1 = r.lo[1], rHi0 = r.hi[0], rHi1 = r.hi[1];
    for (int z = c0[1]; z <= c1[1]; ++z) {
        const std::vector<Listed>* row = cells + (size_t)z * perRow;
        for (int x = c0[0]; x <= c1[0]; ++x) {
            // The start of the skin's range must match this column, except on an axis where the
            // query itself starts here. For query columns x 2 to 5 and z 1 to 3, a skin starting
            // at x 1, z 2 is taken at (2, 2), where x is ignored; at (3, 2) its x of 1 is not 3,
            // and at (2, 3) its z of 2 is not 3.
            const uint32_t keep = (z == c0[1] ? 0u : 0xffff0000u) | (x == c0[0] ? 0u : 0xffffu);
            const uint32_t want = ((uint32_t)z << 16 | (uint32_t)x) & keep;
            for (const Listed& l : row[x]) {
                if (ANY_KIND && !(l.kind & mask))
                    continue;
                // Once: from the first column both ranges share (a skin
                // listed here starts at or before this column).
                if ((l.first & keep) != want)
                    continue;
                // Apart (a rectangle that is not a number meets everything).
                const float* lo = SPHERE ? l.sphereLo : l.lo;
                const float* hi = SPHERE ? l.sphereHi : l.hi;
                // The comparisons are strict, so bounds that just touch count as meeting.
                if (hi[0] < rLo0 || lo[0] > rHi0 || hi[1] < rLo1 || lo[1] > rHi1)
                    continue;
                // Widened to 64 bits so that an after of -1 lies below every unsigned key, 0
                // included.
                if ((int64_t)l.key > after)
                    out.push_back(MOcTreeSkins::Ordered(l.key, l.slot));
            }
        }
    }
}
} // namespace

template <bool SPHERE>
void MOcTreeSkins::GatherRectOf(const Bounds& r, int64_t after, std::vector<Ordered>& out, unsigned mask) {
    int c0[2], c1[2];
    Columns(r, c0, c1);
    // Entries already in out stay as they are; only those appended from here on are sorted.
    const size_t start = out.size();
    for (unsigned scan = ListsFor(mask); scan;) {
        const unsigned list = (unsigned)__builtin_ctz(scan);
        scan &= scan - 1;
        const std::vector<Listed>* columnsOfKind = &Cell(list, 0, 0);
        if (list == OTHER_LIST)
            gatherColumns<SPHERE, true>(columnsOfKind, (size_t)columns[0], c0, c1, r, after, mask, out);
        else
            gatherColumns<SPHERE, false>(columnsOfKind, (size_t)columns[0], c0, c1, r, after, mask, out);
    }
    // Keys are unique within a leaf. A query gathers a few: by insertion.
    Ordered* first = out.data() + start;
    Ordered* last = out.data() + out.size();
    if (last - first > 16) {
        std::sort(first, last, [](const Ordered& a, const Ordered& b) { return a.first < b.first; });
        return;
    }
    for (Ordered* i = first + (first != last ? 1 : 0); i < last; ++i) {
        const Ordered v = *i;
        Ordered* j = i;
        for (; j > first && v.first < (j - 1)->first; --j)
            *j = *(j - 1);
        *j = v;
    }
}

void MOcTreeSkins::GatherRect(const Bounds& r, bool sphere, int64_t after, std::vector<Ordered>& out,
                              unsigned mask) {
    if (sphere)
        GatherRectOf<true>(r, after, out, mask);
    else
        GatherRectOf<false>(r, after, out, mask);
}

// Cuts the line to each row's z range, then finds the columns it crosses there. Skins are chosen
// by column alone, not tested against the line, so the results are candidates.
void MOcTreeSkins::GatherLine(const float o[2], const float d[2], float t0, float t1, int64_t after,
                              uint32_t mark, std::vector<Ordered>& out, unsigned mask) {
    const size_t start = out.size();
    const float inf = std::numeric_limits<float>::infinity();
    for (int z = 0; z < columns[1]; ++z) {
        // The row's z range; the border rows reach out to infinity.
        const float zlo = z == 0 ? -inf : origin[1] + cell[1] * (float)z - LINE_SLACK;
        const float zhi = z == columns[1] - 1 ? inf : origin[1] + cell[1] * (float)(z + 1) + LINE_SLACK;
        float ta = t0, tb = t1;
        if (d[1] == 0) {
            if (!(o[1] >= zlo && o[1] <= zhi))
                continue;
        } else {
            // Example: a row from z 10 to 20 is widened to 9.5 and 20.5; with o 5 and d 0.5 along
            // z, the line is inside it from t 9 to 31. With o 0 and d 0.8 along x, that is x 7.2
            // to 24.8.
            float a = (zlo - o[1]) / d[1], b = (zhi - o[1]) / d[1];
            if (a > b)
                std::swap(a, b);
            ta = std::max(ta, a);
            tb = std::min(tb, b);
            if (!(ta <= tb))
                continue;
        }
        float xa = o[0], xb = o[0];
        // Skipped for a zero direction, because zero times an infinite t1 would not be a number.
        if (d[0] != 0) {
            xa = o[0] + d[0] * ta;
            xb = o[0] + d[0] * tb;
            if (xa > xb)
                std::swap(xa, xb);
        }
        int x0 = ColumnLow(0, xa - LINE_SLACK), x1 = ColumnHigh(0, xb + LINE_SLACK);
        if (x1 < x0 || std::isnan(xa) || std::isnan(xb)) {
            x0 = 0;
            x1 = columns[0] - 1;
        }
        for (int x = x0; x <= x1; ++x)
            GatherCell(x, z, after, mark, mask, out);
    }
    std::sort(out.begin() + (std::ptrdiff_t)start, out.end(), byKey);
}

} // namespace MCollision
} // namespace MCore
