/*
 * Folds the state of a world's entities into one 64-bit number a tick, so that two runs can be
 * compared tick by tick without keeping whole states. digest and dump walk the entities in the
 * same order; the first gives the number, the second the text a person reads once numbers differ.
 * expectRecorded holds a run against a fixture file or writes such a file, and expectSame holds
 * two runs against each other. Both ask the caller's stateAt for text at the first differing tick,
 * and stop there.
 */
#include "LockstepDigest.h"

#include "world/Entity.h"
#include "world/World.h"
#include "foundation/FloatBits.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace lockstep {

namespace {

// The build's name in dump files: the compiler and whether it optimised.
std::string buildName() {
#if defined(__clang__)
    std::string name = "clang";
#else
    std::string name = "gcc";
#endif
#if defined(__OPTIMIZE__)
    name += "-optimised";
#else
    name += "-O0";
#endif
#if defined(__SANITIZE_ADDRESS__)
    name += "-asan";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    // Clang tells of the address sanitizer through __has_feature. The test is nested because a
    // preprocessor without __has_feature could not parse the call in the #elif itself.
    name += "-asan";
#endif
#endif
    return name;
}

// Fixture "data/quartet.txt" at tick 12 in an unoptimised GCC build gives
// "quartet-tick12-gcc-O0.txt" in the test's temporary folder. The build's name keeps the dumps of
// two builds apart. A fixture without a slash works too, since npos + 1 is 0.
std::string writeDump(const std::string& fixture, int tick, const std::string& state) {
    std::string base = fixture.substr(fixture.find_last_of('/') + 1);
    base = base.substr(0, base.find('.'));
    const std::string path =
        ::testing::TempDir() + base + "-tick" + std::to_string(tick) + "-" + buildName() + ".txt";
    std::ofstream(path) << state;
    return path;
}

} // namespace

// The product wraps modulo 2^64, and the order of the words counts: from h = 0, folding 0 then 1
// gives 1099511628211, while 1 then 0 gives its square, wrapped.
uint64_t mix(uint64_t h, uint32_t v) {
    return (h ^ v) * 1099511628211ull;
}

// Recorded fixtures depend on the start value, the fields and their order here; changing one of
// them means recording the fixtures again.
uint64_t digest(World* world) {
    uint64_t h = 1469598103934665603ull;
    h = mix(h, uint32_t(world->getCount()));
    const int it = world->openIterator(nullptr);
    while (Entity* e = world->nextEntity(it)) {
        float p[3];
        e->getPosition(p, 1);
        h = mix(h, uint32_t(e->getHandle().getId()));
        for (float c : p)
            h = mix(h, FloatBits::of(c));
        // The innermost mix runs first, so the order is w, x, y, z. An entity without an
        // orientation adds nothing here.
        if (const Quaternion* q = e->getOrientation(1))
            h = mix(mix(mix(mix(h, FloatBits::of(q->w)), FloatBits::of(q->x)), FloatBits::of(q->y)),
                    FloatBits::of(q->z));
        h = mix(h, uint32_t(e->hasCollided()));
        h = mix(h, uint32_t(e->getMessageCount()));
    }
    world->closeIterator(it);
    return h;
}

// Keep the fields in step with digest: one that is folded there but not printed here would leave a
// mismatch with two equal dumps.
std::string dump(World* world) {
    std::string out = "entities " + std::to_string(world->getCount()) + "\n";
    char line[256];
    const int it = world->openIterator(nullptr);
    while (Entity* e = world->nextEntity(it)) {
        float p[3];
        e->getPosition(p, 1);
        // The hex words show differences in the last bit; nine significant digits are enough to
        // tell any two finite floats of different value apart.
        std::snprintf(line, sizeof line, "id %d at %08x %08x %08x (%.9g %.9g %.9g)", e->getHandle().getId(),
                      FloatBits::of(p[0]), FloatBits::of(p[1]), FloatBits::of(p[2]), double(p[0]),
                      double(p[1]), double(p[2]));
        out += line;
        if (const Quaternion* q = e->getOrientation(1)) {
            std::snprintf(line, sizeof line, " turned %08x %08x %08x %08x", FloatBits::of(q->w),
                          FloatBits::of(q->x), FloatBits::of(q->y), FloatBits::of(q->z));
            out += line;
        }
        std::snprintf(line, sizeof line, " collided %d messages %d\n", e->hasCollided(),
                      e->getMessageCount());
        out += line;
    }
    world->closeIterator(it);
    return out;
}

// The ASSERT and SKIP macros return from this function alone, so a test's code after the call
// still runs.
void expectRecorded(const std::vector<uint64_t>& digests, const std::string& fixture,
                    const std::function<std::string(int tick)>& stateAt) {
    // Recording never reads the fixture, and it ends as a skip so that it can't be taken for a
    // passed comparison.
    if (const char* record = std::getenv("VX_LOCKSTEP_RECORD")) {
        std::ofstream out(record);
        out << "# tick digest\n";
        char line[64];
        for (std::size_t t = 0; t < digests.size(); ++t) {
            // Tick 3 with digest 0x1f becomes "3 000000000000001f", which the reader below takes
            // apart at the space and parses as base 16.
            std::snprintf(line, sizeof line, "%zu %016" PRIx64 "\n", t, digests[t]);
            out << line;
        }
        if (const char* tick = std::getenv("VX_LOCKSTEP_DUMP"))
            std::printf("state at tick %s: %s\n", tick,
                        writeDump(fixture, std::atoi(tick), stateAt(std::atoi(tick))).c_str());
        GTEST_SKIP() << "recorded the digests into " << record;
    }
    std::ifstream in(fixture);
    ASSERT_TRUE(in) << "no fixture " << fixture;
    std::vector<uint64_t> recorded;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream words(line);
        std::size_t tick;
        std::string hex;
        words >> tick >> hex;
        // A tick must equal the number of digests read so far, so ticks start at 0 and a gap or a
        // repeat ends the comparison.
        ASSERT_EQ(tick, recorded.size()) << "fixture " << fixture << ": ticks out of order";
        recorded.push_back(std::strtoull(hex.c_str(), nullptr, 16));
    }
    // The loop below indexes both vectors with one t, so their lengths must agree first.
    ASSERT_EQ(recorded.size(), digests.size()) << "fixture " << fixture << ": another number of ticks";
    for (std::size_t t = 0; t < digests.size(); ++t)
        if (recorded[t] != digests[t]) {
            const std::string path = writeDump(fixture, int(t), stateAt(int(t)));
            ADD_FAILURE() << "tick " << t << " differs from the recorded run (" << fixture
                          << "); this build's "
                          << "state at that tick is in " << path << ", and the recorded build writes its own "
                          << "with VX_LOCKSTEP_RECORD=<any file> VX_LOCKSTEP_DUMP=" << t;
            return;
        }
}

void expectSame(const std::vector<uint64_t>& first, const std::vector<uint64_t>& second,
                const std::function<std::string(int run, int tick)>& stateAt) {
    // Equal lengths let one index serve both runs; in stateAt, run 0 is first and run 1 is second.
    ASSERT_EQ(first.size(), second.size());
    for (std::size_t t = 0; t < first.size(); ++t)
        if (first[t] != second[t]) {
            ADD_FAILURE() << "tick " << t << " differs between two runs of one build\n--- first run\n"
                          << stateAt(0, int(t)) << "--- second run\n"
                          << stateAt(1, int(t));
            return;
        }
}

} // namespace lockstep
