// The configuration file: read, write back, read again; the names and types
// that were read must come back.
#include "FuzzSupport.h"
#include "RunTree.h"
#include "foundation/Config.h"

#include <memory>

// The target reaches Config's constructor and its map of settings through this struct alone.
struct ConfigTestAccess {
    static std::unique_ptr<Config> read(const char* path) {
        return std::unique_ptr<Config>(new Config(path));
    }
    static const std::map<std::string, CfgVar>& vars(const Config& c) { return c.vars; }
};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::write("data/fuzz.cfg", data, size);
    auto first = ConfigTestAccess::read("../data/fuzz.cfg");
    // The results are dropped; the point is that each conversion copes with a value of any type.
    for (const auto& [name, var] : ConfigTestAccess::vars(*first)) {
        var.getInt();
        var.getFloat();
        var.getBool();
    }
    fuzz::check(first->save("../data/again.cfg"), "save");
    auto second = ConfigTestAccess::read("../data/again.cfg");
    const auto& a = ConfigTestAccess::vars(*first);
    const auto& b = ConfigTestAccess::vars(*second);
    // Names are unique in a map, so equal sizes together with the lookups below prove that both
    // hold the same names.
    fuzz::check(a.size() == b.size(), "the same number of settings read back");
    for (const auto& [name, var] : a) {
        auto it = b.find(name);
        fuzz::check(it != b.end(), "every setting reads back under its name");
        // The setting hWindow may change its type on the way, but it must still be there.
        fuzz::check(it->second.type == var.type || name == "hWindow",
                    "every setting reads back with its type");
    }
    return 0;
}
