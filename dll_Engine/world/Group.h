#pragma once

// A list of entity handles. Least form for the game flow's save; the world
// subsystem gives it the collection operations.
class Group {
public:
    Group() = default;
    virtual ~Group() = default;
};
