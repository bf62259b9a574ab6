#pragma once

#include "foundation/Handle.h"
#include "world/AIScript.h"
#include "world/Group.h"

#include <cstdint>

class Entity;
class File;

// The behaviour script of a ship. Least form: what the interface and the
// match read of it (the order queue's entries, the invasion partner, the
// speed limit's end) and the group of units that the ship behaviour keeps
// across ships; the ship behaviour fills in the rest.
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

    // The create function registered under "ShipScript"; reads a saved
    // block up to its closing line.
    static void* create(void* aiScriptParams);
    // Kept across ships for the whole match; a new match starts it empty.
    static Group& globalGroup();

    explicit ShipScript(Entity* owner) : AIScript(owner) {}
    // A fresh script: no state is copied.
    AIScript* clone(Entity* newEntity) override { return new ShipScript(newEntity); }
    bool save(File* file) override;

    // The entry at that place of the queue (0 the current order); null past
    // its end.
    const OrderEntry* getQueuedOrder(int index) const;
    int getNumQueuedOrders() const { return numQueued; }
    // Ends the speed limit a formation set; nothing is limited yet.
    void updateMaxSpeed() {}
    // The ship this one invades or is invaded by; null when none.
    Handle invasionPartner;

private:
    OrderEntry queue[MAX_QUEUED];
    int numQueued = 0;
};
