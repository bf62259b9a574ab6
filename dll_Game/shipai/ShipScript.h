#pragma once

#include "foundation/Handle.h"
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
    // One order of the ship's queue: its code (-1 none), the tick it came
    // and its arguments as the template lays them out.
    struct OrderEntry {
        enum { ARGUMENT_BYTES = 128 };
        int32_t code = -1;
        int32_t tick = 0;
        uint8_t arguments[ARGUMENT_BYTES] = {};
    };
    enum { MAX_QUEUED = 16 };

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

    // The entry at that place of the queue (0 the current order); null past
    // its end.
    const OrderEntry* getQueuedOrder(int index) const;
    int getNumQueuedOrders() const { return numQueued; }
    // Ends the speed limit a formation set; nothing is limited yet.
    void updateMaxSpeed() {}
    // The ship this one invades or is invaded by; null when none.
    Handle invasionPartner;

private:
    Ship* ship() const;
    void takeDamage(Ship& s, Message& m, int now);
    void die(Ship& s, int mode, float blast, float radius);
    void blowApart(Ship& s, float blast, float radius);
    void decay(Ship& s);

    OrderEntry queue[MAX_QUEUED];
    int numQueued = 0;
};
