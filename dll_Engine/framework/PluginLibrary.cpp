#include "framework/PluginLibrary.h"

#include <algorithm>
#include <filesystem>

// TEMPORARY: opens libraries directly until the platform's library loading
// lands; then these forward to it.
#include <dlfcn.h>

namespace pluginLibrary {

std::vector<std::string> list() {
    std::vector<std::string> names;
    std::error_code ec;
    for (std::filesystem::directory_iterator it("plugins", ec), end; !ec && it != end; it.increment(ec)) {
        const std::filesystem::path& p = it->path();
        if (p.extension() == ".so" && it->is_regular_file(ec))
            names.push_back(p.filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

void* open(const char* path) { return dlopen(path, RTLD_NOW | RTLD_LOCAL); }

void* symbol(void* lib, const char* name) { return lib ? dlsym(lib, name) : nullptr; }

void close(void* lib) {
    if (lib)
        dlclose(lib);
}

} // namespace pluginLibrary
