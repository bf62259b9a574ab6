// Set and blueprint files: whatever the file holds, reading its entries
// stays in bounds, every entry written again reads back to the same bits,
// and spawning the file into a world with one prototype never crashes.
#include "foundation/File.h"
#include "world/Entity.h"
#include "world/EntityParams.h"
#include "world/EntityType.h"
#include "world/SetFile.h"
#include "world/World.h"

#include "FuzzFolder.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
// Aborts instead of returning, so that the fuzzer records the input as a crash.
void check(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "set file: %s\n", what);
        std::abort();
    }
}

// A NaN need only read back as a NaN: the text form keeps no payload.
bool sameBits(const float* a, const float* b, int n) {
    // Comparing bytes tells 0.0 from -0.0, which == would take as equal; only a NaN differs from
    // itself.
    for (int i = 0; i < n; ++i)
        if (std::memcmp(a + i, b + i, sizeof(float)) != 0 && !(a[i] != a[i] && b[i] != b[i]))
            return false;
    return true;
}

// Static, because createPrototype is given its address and the object must outlast the call.
EntityParams& prototype() {
    static EntityParams p;
    p.type = EntityType::PROP;
    p.protoName = "crate";
    return p;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    writeFuzzFile("f.set", data, size);
    const std::string path = fuzzFolder() + "/f.set";
    const std::string copy = fuzzFolder() + "/g.set";
    {
        // This block destroys both File objects before the same paths are opened again for
        // comparing.
        File in(path.c_str(), File::READ, File::TEXT);
        File out(copy.c_str(), File::WRITE, File::TEXT);
        bool background = false;
        int count = 0;
        if (SetFile::readHeader(in, background, count)) {
            SetFile::writeHeader(out, background, count);
            SetFile::Entry e;
            // Stops at the first entry that does not read, though the header already written keeps
            // the full count. With a count of 3 and a bad second entry, the copy promises 3 and
            // holds 1; the comparison below also stops there, as the input's own entries drive it.
            for (int i = 0; i < count && SetFile::readEntry(in, e); ++i)
                SetFile::writeEntry(out, e);
        }
    }
    {
        File a(path.c_str(), File::READ, File::TEXT);
        File b(copy.c_str(), File::READ, File::TEXT);
        bool bgA = false, bgB = false;
        int nA = 0, nB = 0;
        if (SetFile::readHeader(a, bgA, nA)) {
            check(SetFile::readHeader(b, bgB, nB) && bgA == bgB && nA == nB, "header reads back");
            SetFile::Entry ea, eb;
            for (int i = 0; i < nA && SetFile::readEntry(a, ea); ++i) {
                check(SetFile::readEntry(b, eb), "entry reads back");
                check(ea.id == eb.id && ea.player == eb.player, "numbers read back");
                // Four floats are taken from orientation.w on, so w must stay the first of four
                // adjacent members.
                check(sameBits(ea.position, eb.position, 3) && sameBits(ea.velocity, eb.velocity, 3) &&
                          sameBits(ea.rotation, eb.rotation, 3) && sameBits(&ea.scaling, &eb.scaling, 1) &&
                          sameBits(&ea.orientation.w, &eb.orientation.w, 4),
                      "floats read back to the same bits");
                // Only the number of lines is compared, not their text.
                check(ea.params.getNumLines() == eb.params.getNumLines(), "parameter lines read back");
            }
        }
    }
    // The catalog is shared by all worlds, so it is replaced before the world is made and reset
    // once that world is gone.
    World::catalog.count = [] { return 1; };
    World::catalog.name = [](int) { return "crate"; };
    World::catalog.create = [](World* w, int, const char*) {
        return w->createPrototype(&prototype(), nullptr);
    };
    {
        World world;
        world.init();
        // Names are taken below "../data": the fuzz folder is its sibling.
        const std::string name = path;
        // Drops "set" and appends "blp": "f.set" becomes "f.blp". The file is renamed to match, so
        // the same bytes are spawned first as a blueprint, then, renamed back, as a set.
        const std::string blueprint = name.substr(0, name.size() - 3) + "blp";
        std::rename(path.c_str(), (fuzzFolder() + "/f.blp").c_str());
        world.spawnSet(nullptr, false, blueprint.c_str(), true, 2, nullptr, nullptr, nullptr);
        std::rename((fuzzFolder() + "/f.blp").c_str(), path.c_str());
        world.spawnSet(nullptr, false, name.c_str(), false, -1, nullptr, nullptr, nullptr);
    }
    World::catalog = World::PrototypeCatalog();
    return 0;
}
