#pragma once

#include "foundation/Handle.h"
#include "world/Group.h"

// The entities a ship's obstacle avoidance looks through: a ship flying in
// formation or into a partner need not steer round it.
class ExclusionFilter {
public:
    bool contains(const Handle& h) const { return members.isMember(h); }
    void add(const Handle& h) {
        if (!contains(h))
            members.add(h);
    }
    void remove(const Handle& h) { members.remove(h, true); }
    void clear() { members.clear(); }
    int getSize() const { return members.getSize(); }

private:
    Group members;
};
