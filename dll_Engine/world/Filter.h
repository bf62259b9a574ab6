#pragma once

class Entity;

// A predicate over entities with a negate flag. The world's iterators,
// World::fillGroup and the group operations all filter through applyTo, so
// the negation works the same everywhere.
class Filter {
public:
    Filter() = default;
    Filter(const Filter& other) : negated(other.negated) {}
    Filter& operator=(const Filter& other) {
        negated = other.negated;
        return *this;
    }
    virtual ~Filter() = default;

    // The filter's own test; every concrete filter defines it.
    virtual bool test(Entity* entity) = 0;

    void negate() { negated = !negated; }
    // The test's result, inverted when negated.
    bool applyTo(Entity* entity) { return test(entity) != negated; }

private:
    bool negated = false;
};
