/*
 * Keeps the handles of loaded libraries in a table and gives callers a slot number plus one, so 0
 * can mean none. The lock guards the table and the error text but is not held during dlopen,
 * dlclose or dlsym, so a library's own start-up or exit code can call these functions without
 * deadlock.
 */
#include "platform/Library.h"

#include "platform/FileSystem.h"

#include <dlfcn.h>
#include <mutex>
#include <string>
#include <strings.h>
#include <vector>

namespace platform {

namespace {

std::mutex gLock;
std::vector<void*> gModules; // module n is gModules[n - 1]
std::string gLastError;

} // namespace

unsigned loadLibrary(const char* file) {
    if (!file || !*file)
        return 0;
    std::string name = file;
    size_t n = name.size();
    // "Foo.DLL" becomes "Foo.so"; a name that is just ".dll" stays.
    if (n > 4 && strcasecmp(name.c_str() + n - 4, ".dll") == 0)
        name = name.substr(0, n - 4) + ".so";
    std::string path = resolvePath(name.c_str());
    // A bare name is looked up by the loader; a path is taken as it stands.
    if (path.find('/') == std::string::npos && filePathExists(path.c_str()))
        path = "./" + path;
    // RTLD_NOW makes missing symbols fail here instead of at a later call.
    void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    std::lock_guard<std::mutex> lock(gLock);
    if (!h) {
        const char* e = dlerror();
        gLastError = e ? e : "cannot load library";
        return 0;
    }
    // Freed slots are reused: after loading 1, 2 and 3 and freeing 2, the next load returns 2. A
    // number must therefore not be used after its release.
    for (size_t i = 0; i < gModules.size(); ++i) {
        if (!gModules[i]) {
            gModules[i] = h;
            return (unsigned)i + 1;
        }
    }
    gModules.push_back(h);
    return (unsigned)gModules.size();
}

bool freeLibrary(unsigned module) {
    void* h = nullptr;
    {
        std::lock_guard<std::mutex> lock(gLock);
        if (module == 0 || module > gModules.size() || !gModules[module - 1])
            return false;
        h = gModules[module - 1];
        // Cleared before dlclose, so a second release of the number returns false.
        gModules[module - 1] = nullptr;
    }
    return dlclose(h) == 0;
}

void* getProcAddress(unsigned module, const char* name) {
    if (!name)
        return nullptr;
    void* h;
    {
        std::lock_guard<std::mutex> lock(gLock);
        if (module == 0 || module > gModules.size() || !gModules[module - 1])
            return nullptr;
        h = gModules[module - 1];
    }
    return dlsym(h, name);
}

const char* lastLibraryError() {
    std::lock_guard<std::mutex> lock(gLock);
    return gLastError.c_str();
}

} // namespace platform
