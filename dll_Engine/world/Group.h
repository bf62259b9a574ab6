#pragma once

#include "foundation/Collection.h"
#include "foundation/Handle.h"

class Entity;
class File;
class Filter;

// An ordered list of entity handles: a selection, a set just spawned, the
// receivers of a message, the entities found in a radius. A group owns no
// entity and its members may die at any time, so every operation resolves
// them through the world (World::getEntity) and treats a handle that no
// longer resolves as absent. A member kept as (-1, id) gets its slot index
// at its first resolution.
class Group : public Collection<Handle> {
public:
    Group();
    explicit Group(const Handle& member);
    Group(const Group& other);
    Group& operator=(const Group& other);
    ~Group() override;

    // Exact comparison of index and id.
    bool isMember(const Handle& h) const;
    // The null handle at or beyond the end.
    Handle getMember(int i) const;
    // The entity of member i, null when it no longer exists.
    Entity* getEntity(int i);

    // Drops every member that no longer resolves; the others keep their order.
    void validate();
    // Keeps, in order, the members that resolve and pass; answers how many
    // resolved but failed (unresolved ones are dropped uncounted).
    int applyFilter(Filter* filter);
    // How many members resolve and pass; the group is unchanged.
    int testFilter(Filter* filter);
    // Box around the resolving members' positions of that state (0 previous,
    // 1 current, 2 next) grown by their avoidance radii; false, outputs
    // untouched, when none resolves.
    bool calcBoundingBox(int state, float* min, float* max, float* centre);
    // A stable sort with the caller's comparison of two handles, so members
    // with equal keys keep their order on every machine.
    void sort(int (*compare)(const void*, const void*));
    // Each member whose id names an entity becomes that entity's full handle.
    void regainHandles();

    // The member count, then each member's id, one a line after indent tabs.
    void save(File* file, int indent) const;
    // A count line, then that many id lines; false, the group unchanged, when
    // the file ends early or the count is no number.
    bool load(File* file);
    void dump() const {}

    // Walks the members; the caller bounds the walk by the group's size.
    class Iterator {
    public:
        explicit Iterator(Group* g) : group(g) {}
        // The member at the position (null when it no longer exists, or past
        // the end), then one step on.
        Entity* getNextEntity();

    private:
        Group* group;
        int position = 0;
        bool started = false;
    };
};

// What a walk over a group's members does with the member it stands at.
enum class MemberStep {
    KEEP,          // it stays; the walk goes on with the next
    DROP,          // it leaves the group (every copy of it)
    KEEP_AND_STOP, // it stays and the walk ends
    DROP_AND_STOP, // it leaves and the walk ends
};

// Walks a group's members in order: step(h, i) answers for the member h at
// index i. After a drop the walk goes on with the member that moved up into
// its place. step may change other groups, never this one: a member that
// moves to another group is added there and dropped here.
template <class G, class Step> void walkMembers(G& group, Step step) {
    for (int i = 0; i < group.getSize();) {
        const Handle h = group.getMember(i);
        const MemberStep s = step(h, i);
        const bool drop = s == MemberStep::DROP || s == MemberStep::DROP_AND_STOP;
        if (drop)
            group.remove(h, true);
        else
            ++i;
        if (s == MemberStep::KEEP_AND_STOP || s == MemberStep::DROP_AND_STOP)
            return;
    }
}

// The same walk with a yes or no: keep(h, i) answers whether the member stays.
template <class G, class Keep> void keepMembers(G& group, Keep keep) {
    walkMembers(group,
                [&](const Handle& h, int i) { return keep(h, i) ? MemberStep::KEEP : MemberStep::DROP; });
}
