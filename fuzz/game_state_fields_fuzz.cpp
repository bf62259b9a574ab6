// The exact state's field reader (a save's exact_state.txt): records and
// their fields of every shape, read from whatever the file holds.
#include "FuzzFile.h"
#include "core/StateFields.h"
#include "foundation/File.h"
#include "foundation/Handle.h"
#include "world/Group.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFile input(".txt", data, size);
    File file;
    if (!file.open(input.path.c_str(), File::READ, File::TEXT))
        return 0;
    StateReader r(&file);
    std::string kind;
    int32_t key = 0;
    // Bounded: each pass takes one record or ends the walk.
    for (int records = 0; records < 64 && r.good() && r.peekRecord(kind, key); ++records) {
        r.record(kind.c_str(), key);
        int32_t n = 0, w[4] = {};
        float f[3] = {};
        uint64_t seed = 0;
        bool flag = false;
        Handle h;
        Group g;
        std::string name;
        r.i32("i", n);
        r.ints("w", w, 4);
        r.floats("f", f, 3);
        r.u64("seed", seed);
        r.flag("flag", flag);
        handleFields(r, "h", h);
        groupFields(r, "g", g, 1 << 10);
        r.text("name", name, 127);
        if (r.count("n", n, 1 << 10))
            for (int32_t i = 0; i < n && r.good(); ++i)
                r.i32("x", w[0]);
    }
    return 0;
}
