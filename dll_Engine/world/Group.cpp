/*
 * Keeps an ordered list of entity handles and looks each one up in the current world when its
 * entity is needed. Without a current world nothing resolves, so validate and applyFilter then
 * empty the group, while isMember, getMember and save work on the stored handles alone. load
 * builds members from ids only and has regainHandles turn them into full handles.
 */
#include "world/Group.h"

#include "foundation/File.h"
#include "world/Entity.h"
#include "world/Filter.h"
#include "world/World.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>

namespace {
Entity* resolve(Handle& h) {
    World* world = World::current();
    return world ? world->getEntity(h) : nullptr;
}

// A whole decimal int32 with optional blanks around it.
bool parseInt(const char* text, int& out) {
    if (!text)
        return false;
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    // Where long has 64 bits, the range test refuses values such as 3000000000; where it has 32,
    // strtol reports them through errno. out is written only on success.
    if (end == text || errno != 0 || v < INT32_MIN || v > INT32_MAX)
        return false;
    while (*end == ' ' || *end == '\t' || *end == '\r' || *end == '\n')
        ++end;
    // Unlike a plain strtol, leftover text fails the line: "12 " reads as 12, "12x" does not read.
    if (*end)
        return false;
    out = int(v);
    return true;
}
} // namespace

// No room is taken up front: a ship keeps several groups that stay empty
// most of their lives, and the array grows by doubling when one fills.
Group::Group() {}

Group::Group(const Handle& member) {
    add(member);
}

Group::Group(const Group& other) : Collection<Handle>(other) {}

Group& Group::operator=(const Group& other) {
    if (this != &other)
        items = other.items;
    return *this;
}

Group::~Group() {}

bool Group::isMember(const Handle& h) const {
    // A member still kept as (-1, 7) does not match the handle (3, 7), even when both mean the
    // same entity.
    for (const Handle& m : items)
        if (m.equalTo(h.getIndex(), h.getId()))
            return true;
    return false;
}

Handle Group::getMember(int i) const {
    if (i < 0 || i >= getSize())
        return Handle();
    return items[std::size_t(i)];
}

Entity* Group::getEntity(int i) {
    if (i < 0 || i >= getSize())
        return nullptr;
    return resolve(items[std::size_t(i)]);
}

void Group::validate() {
    // In place: most calls drop nothing, and none needs a second list.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < items.size(); ++i)
        if (resolve(items[i]))
            items[kept++] = items[i];
    items.resize(kept);
}

int Group::applyFilter(Filter* filter) {
    std::vector<Handle> copy;
    // The group is empty at first and refills as members pass, so a filter that looks at this
    // group sees only those accepted so far. A null filter lets every resolving member through.
    copy.swap(items);
    items.reserve(copy.size());
    int failed = 0;
    for (Handle& m : copy) {
        Entity* e = resolve(m);
        if (!e)
            continue;
        if (!filter || filter->applyTo(e))
            items.push_back(m);
        else
            ++failed;
    }
    return failed;
}

int Group::testFilter(Filter* filter) {
    int passed = 0;
    for (Handle& m : items) {
        Entity* e = resolve(m);
        if (e && (!filter || filter->applyTo(e)))
            ++passed;
    }
    return passed;
}

bool Group::calcBoundingBox(int state, float* min, float* max, float* centre) {
    bool any = false;
    float lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    for (Handle& m : items) {
        Entity* e = resolve(m);
        if (!e)
            continue;
        float p[3] = {0, 0, 0};
        e->getPosition(p, state);
        const float r = e->getRadius();
        for (int k = 0; k < 3; ++k) {
            // The first entity sets the box outright, because comparing with the zeros in lo and
            // hi would stretch it to the origin. any changes only after all three axes are done.
            // Radius 2 at x 10 gives 8 to 12; adding radius 1 at x 15 gives 8 to 16, centre 12.
            if (!any || p[k] - r < lo[k])
                lo[k] = p[k] - r;
            if (!any || p[k] + r > hi[k])
                hi[k] = p[k] + r;
        }
        any = true;
    }
    if (!any)
        return false;
    for (int k = 0; k < 3; ++k) {
        if (min)
            min[k] = lo[k];
        if (max)
            max[k] = hi[k];
        if (centre)
            centre[k] = (lo[k] + hi[k]) / 2;
    }
    return true;
}

void Group::sort(int (*compare)(const void*, const void*)) {
    if (!compare)
        return;
    // compare works as for qsort: it gets pointers to two handles, and a negative answer puts the
    // first one ahead.
    std::stable_sort(items.begin(), items.end(),
                     [compare](const Handle& a, const Handle& b) { return compare(&a, &b) < 0; });
}

void Group::regainHandles() {
    World* world = World::current();
    if (!world)
        return;
    // The lookup goes by id alone, so a member with no valid slot index is found too. A member
    // whose id names nothing stays in the list unchanged.
    for (Handle& m : items)
        if (Entity* e = world->getEntity(m.getId()))
            m = e->getHandle();
}

void Group::save(File* file, int indent) const {
    if (!file)
        return;
    if (indent < 0)
        indent = 0;
    // The precision prints the first indent tabs of the string, so a deeper indent stops at the
    // string's length.
    file->printf("%.*s%d\n", indent, "\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t", getSize());
    for (const Handle& m : items)
        file->printf("%.*s%d\n", indent, "\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t", m.getId());
}

bool Group::load(File* file) {
    if (!file)
        return false;
    int n = 0;
    if (!parseInt(file->getLine(), n) || n < 0)
        return false;
    std::vector<Handle> loaded;
    // The cap keeps a huge count in a damaged file from claiming memory up front; the list still
    // grows past it when the lines are really there.
    loaded.reserve(std::size_t(std::min(n, 100000)));
    for (int i = 0; i < n; ++i) {
        int id = 0;
        if (!parseInt(file->getLine(), id))
            return false;
        loaded.emplace_back(-1, id);
    }
    items.swap(loaded);
    regainHandles();
    return true;
}

// A null answer does not mean the end: a member that no longer exists also gives null, and the
// position moves on in both cases.
Entity* Group::Iterator::getNextEntity() {
    started = true;
    if (!group || position < 0 || position >= group->getSize()) {
        ++position;
        return nullptr;
    }
    return group->getEntity(position++);
}
