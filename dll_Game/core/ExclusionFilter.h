#pragma once

#include "foundation/Handle.h"
#include "world/Group.h"

// The entities a ship's obstacle avoidance looks through: a ship flying in
// formation or into a partner need not steer round it.
class ExclusionFilter {
public:
    bool contains(const Handle& h) const { return group.isMember(h); }
    void add(const Handle& h) {
        if (!contains(h))
            group.add(h);
    }
    void remove(const Handle& h) { group.remove(h, true); }
    void clear() { group.clear(); }
    int getSize() const { return group.getSize(); }
    // The members as the save writes and reads them.
    Group& members() { return group; }

private:
    Group group;
};
