#pragma once

#include "world/AIScript.h"
#include "world/Group.h"

#include <cstdint>

class Message;
class Ship;

// The behaviour script of a ship. Least form: the ship's body (damage,
// damage over time, healing, death and the wreck's decay), the completion
// of a creation and the record of its shots; orders and the ship behaviour's
// actions come later.
class ShipScript : public AIScript {
public:
    // The create function registered under "ShipScript".
    static void* create(void* aiScriptParams);
    // The behaviour script of an entity, when it is a ShipScript.
    static ShipScript* of(Entity* e);
    // Kept across ships for the whole match; a new match starts it empty.
    static Group& globalGroup();

    explicit ShipScript(Entity* owner);
    AIScript* clone(Entity* newEntity) override;
    void think() override;
    // The engine writes the block's lines; a loaded ship rebuilds its
    // behaviour from its ship state.
    bool save(File*) override { return true; }
    // Requests this form does not know are refused.
    int handleRequest(int, void*) override { return 0; }

    // A ship being created becomes complete, its buttons up to date.
    void completeCreation();
    // A weapon of the ship fired successfully this tick.
    void noteShot();

    // Hit points at or below this leave a carcass; at or below 0.9 of it
    // the ship is blown apart.
    static float deathThreshold(const Ship& ship);

private:
    Ship* ship() const;
    void takeDamage(Ship& s, Message& m, int now);
    void die(Ship& s, int mode, float blast, float radius);
    void blowApart(Ship& s, float blast, float radius);
    void decay(Ship& s);
};
