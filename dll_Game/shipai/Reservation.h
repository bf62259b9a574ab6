#pragma once

#include "foundation/MSmartPtr.h"
#include "foundation/collision/MCollisionSkin.h"

class Entity;
class StateFields;

// The spot a ship reserves at its destination: a skin of its own in the
// world's collision tree that arriving ships keep clear of. Made on first
// use, taken out of the tree with its ship; a copy starts without one.
class Reservation {
public:
    Reservation() = default;
    Reservation(const Reservation&) {}
    Reservation& operator=(const Reservation&) { return *this; }
    ~Reservation();

    // The skin, made at the ship's position on first use; null without a
    // collision tree.
    MCore::MCollision::MCollisionSkin* skin(Entity* ship);
    // Moves the skin to (x, z) at the ship's height and enters it into the
    // tree again.
    void moveTo(Entity* ship, const float* point);
    // Its place, or false when it has none.
    bool position(float* out) const;
    // Whether the ship holds a spot, its place and size, for the exact
    // state: a loaded ship holds its spot where it was, in the tree again.
    void fields(StateFields& v, Entity* ship);

private:
    void make(Entity* ship, float radius);

    MCore::MSmartPtr<MCore::MCollision::MCollisionSkin> held;
    float radius = 0.0f;
};
