// Particle burst definitions: whatever the lines hold, loading stays in
// bounds and the burst it gives spawns, moves and removes its particles for
// a few ticks without a crash, a hang or an unbounded count.
#include "foundation/File.h"
#include "framework/Framework.h"
#include "view/particles/Burst.h"
#include "view/particles/Particle.h"

#include "FuzzFolder.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace {
// Built at the first call and kept for the whole process. The configuration file has to exist
// before the constructor is given its path.
Framework& framework() {
    static Framework* fw = [] {
        std::filesystem::current_path(fuzzFolder());
        writeFuzzFile("Demo.cfg", "rtProfiling = false\n");
        return new Framework((fuzzFolder() + "/Demo.cfg").c_str());
    }();
    return *fw;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    framework();
    writeFuzzFile("f.burst", data, size);
    File file((fuzzFolder() + "/f.burst").c_str(), File::READ, File::TEXT);
    Burst burst;
    burst.load(&file, LOAD_VALUES);
    burst.params.level = 1.0f;
    std::vector<Particle*> particles;
    std::vector<ParticleInfo> infos;
    // The limit is tested only between ticks, so one tick's spawn can still carry the count past
    // 50000.
    for (int t = 0; t < 8 && particles.size() < 50000; ++t) {
        for (Particle* p : particles)
            p->advance();
        // Nothing has spawned at tick 0, so the first update comes at tick 1 at the earliest.
        if (!particles.empty()) {
            const int removed =
                burst.update((int)particles.size(), particles.data(), infos.data(), Burst::MOVE_AND_LOOKS,
                             Burst::REMOVE_DYING, t % 2 == 1, burst.sourceCount, nullptr, nullptr, nullptr);
            // A count outside this range would wrap the unsigned subtraction below: 3 particles
            // less 5 gives a huge size, not -2.
            if (removed < 0 || (size_t)removed > particles.size())
                std::abort();
            // Shrinking drops the tail, so this relies on update leaving the surviving particles
            // at the front. Both lists shrink alike because entry i of one belongs to entry i of
            // the other.
            particles.resize(particles.size() - (size_t)removed);
            infos.resize(infos.size() - (size_t)removed);
        }
        burst.advance(nullptr);
        // New particles move from the burst's lists to the local ones. The burst's lists are
        // cleared afterwards, or the next tick would add the same pointers again and they would be
        // deleted twice.
        particles.insert(particles.end(), burst.particles.begin(), burst.particles.end());
        infos.insert(infos.end(), burst.infos.begin(), burst.infos.end());
        burst.particles.clear();
        burst.infos.clear();
    }
    burst.stop((int)particles.size(), particles.data(), infos.data());
    // The particles still listed belong to this function, and stop gets them before they are
    // freed.
    for (Particle* p : particles)
        delete p;
    return 0;
}
