#pragma once

#include "view/particles/Burst.h"
#include "view/particles/Particle.h"

#include <string>
#include <vector>

// What the game module's particle effects do with a burst, for tests and
// benchmarks: load a definition, and each tick rotate the particles' states,
// let the burst move and remove them, then take over its new particles.
class BurstOwner {
public:
    BurstOwner() = default;
    ~BurstOwner();
    BurstOwner(const BurstOwner&) = delete;
    BurstOwner& operator=(const BurstOwner&) = delete;

    // Loads the definition at path (read through File); the number of
    // parameter lines read, -1 when the file does not open.
    int load(const std::string& path);
    // One tick; the number of particles removed.
    int tick(Burst::RemovalMode removal = Burst::REMOVE_DYING, bool killOrphans = false);
    // Deletes every particle.
    void clear();

    Burst burst;
    std::vector<Particle*> particles;
    std::vector<ParticleInfo> infos;
    // The particles each tick spawned.
    int spawnedLastTick = 0;
    // How update moves the particles.
    Burst::UpdateMode mode = Burst::MOVE_AND_LOOKS;
};
