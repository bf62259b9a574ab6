/*
 * Runs a burst's particles tick by tick while owning them through raw pointers. particles and
 * infos are parallel arrays, so they shrink and grow together.
 */
#include "BurstOwner.h"

#include "foundation/File.h"

BurstOwner::~BurstOwner() {
    clear();
}

int BurstOwner::load(const std::string& path) {
    File file(path.c_str(), File::READ, File::TEXT);
    if (!file.isOpen())
        return -1;
    return burst.load(&file, LOAD_VALUES);
}

int BurstOwner::tick(Burst::RemovalMode removal, bool killOrphans) {
    for (Particle* p : particles)
        p->advance();
    int removed = 0;
    if (!particles.empty()) {
        // The resizes below cut from the tail, so the survivors must stand at the front of both
        // arrays when update returns.
        removed = burst.update((int)particles.size(), particles.data(), infos.data(), mode, removal,
                               killOrphans, burst.sourceCount, nullptr, nullptr, nullptr);
        particles.resize(particles.size() - (size_t)removed);
        infos.resize(infos.size() - (size_t)removed);
    }
    burst.advance(nullptr);
    spawnedLastTick = (int)burst.particles.size();
    particles.insert(particles.end(), burst.particles.begin(), burst.particles.end());
    infos.insert(infos.end(), burst.infos.begin(), burst.infos.end());
    // The pointers now belong to this object; left in the burst, they would be taken over again
    // next tick and deleted twice.
    burst.particles.clear();
    burst.infos.clear();
    return removed;
}

void BurstOwner::clear() {
    for (Particle* p : particles)
        delete p;
    particles.clear();
    infos.clear();
}
