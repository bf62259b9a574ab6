#pragma once

class Handle;

// The ordered record of every synchronised order with its tick. Least form:
// the operations the game flow calls; the world subsystem fills it in.
class OrderReplay {
public:
    OrderReplay() = default;
    virtual ~OrderReplay() = default;
    void clear() { count = 0; }
    void store(const Handle&, const Handle&, int, int, const void*, int) { ++count; }
    int size() const { return count; }

private:
    int count = 0;
};
