#pragma once

class File;
class World;

// The world state text: the slot table's size, the free id and the entity
// count, the id of every slot, then one entity state block per entity in
// slot order. Loading replaces every entity; each comes back in the slot
// its id held, so handles stay valid.
class WorldState {
public:
    static bool save(World& world, File* file);
    static bool load(World& world, File* file);

    // Slot tables larger than this are refused as damaged.
    static constexpr int MAX_SLOTS = 1 << 20;
};
