// Named-value lines and fields: every loader on one line of text, and the
// field loaders on a whole file of lines.
#include "FuzzSupport.h"
#include "foundation/Field.h"
#include "foundation/File.h"
#include "foundation/NamedValueLine.h"

#include <string>

// The input is used twice: up to its first zero byte as one line for the value loaders, the vector
// parser and the savers, then whole as a file that five fields load from. No result is compared
// with an expected value; the calls only have to get through.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string line(reinterpret_cast<const char*>(data), size);
    // Without a zero byte find gives npos and the whole line stays; "ab", zero, "cd" becomes "ab".
    line = line.substr(0, line.find('\0'));
    const char* l = line.c_str();
    bool b;
    int i;
    long n;
    uint64_t seed;
    float f, v[3];
    char text[64];
    loadBool(l, "b", b, false);
    loadInt(l, "i", i, false);
    loadLong(l, "n", n, false);
    loadSeed(l, "seed", seed, false);
    loadFloat(l, "f", f, false);
    loadVector3(l, "v", v, false);
    loadString(l, "s", text, false);
    parseVector3(v, l, true);
    parseVector3(v, l, false);
    char out[128];
    saveString(out, "s", l, "comment");
    saveFloat(out, "f", f, l);

    fuzz::write("data/fields.txt", data, size);
    static const char* const names[] = {"int", "float", "yes", "range", "flags"};
    for (LoadType type : {LOAD_VALUES, LOAD_SKIP}) {
        // Opened anew for each load type, so the second pass also reads from the start, into fresh
        // fields.
        File file;
        if (!file.open("../data/fields.txt", File::READ, File::TEXT))
            return 0;
        Field fields[5];
        for (int k = 0; k < 5; ++k)
            fields[k].init(k + 1, 0);
        Field::loadFields(&file, fields, 5, names, type);
        for (Field& field : fields)
            field.levelAndModify(3.5f);
    }
    return 0;
}
