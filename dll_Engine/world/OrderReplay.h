#pragma once

class Handle;

// The ordered record of every synchronised order with its tick. Least form:
// the operations the game flow calls; the world subsystem fills it in.
class OrderReplay {
public:
    OrderReplay() = default;
    virtual ~OrderReplay() = default;
    void clear() {}
    void store(const Handle&, const Handle&, int, int, const void*, int) {}
};
