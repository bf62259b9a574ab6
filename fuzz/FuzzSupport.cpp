#include "FuzzSupport.h"

#include "RunTree.h"
#include "TestGameFlow.h"
#include "framework/Framework.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fuzz {

RunTree& tree() {
    // Removed at the end of the run; a crash leaves it for a look.
    static RunTree run;
    static bool ready = [] {
        setenv("XDG_CONFIG_HOME", (run.root() + "/config").c_str(), 1);
        setenv("VX_MSGBOX_HEADLESS", "1", 1);
        return true;
    }();
    (void)ready;
    return run;
}

GameFlow* headlessFlow(const std::string& extraConfig) {
    static GameFlow* flow = [&] {
        tree().write("data/Demo.cfg", testConfig("NoRenderer") + extraConfig);
        new Framework("../data/Demo.cfg");
        return new TestGameFlow;
    }();
    return flow;
}

void write(const std::string& rel, const uint8_t* data, size_t size) {
    std::filesystem::path p = tree().path(rel);
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), (std::streamsize)size);
}

void check(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "fuzz property broken: %s\n", what);
        std::abort();
    }
}

} // namespace fuzz

// ---- every file a target opens stays inside the run tree ----
//
// The C library's open calls are wrapped: while an input runs, each path
// opened is recorded (made absolute against the working folder at that
// moment). Once the input is done, a path outside the run tree fails the
// run; system folders that libraries read themselves (/dev, /proc, /sys,
// /usr) are allowed. Crash reports written after a fault are never checked.

namespace {

bool armed = false;
thread_local bool inside = false;
std::vector<std::string>* opened = nullptr;

void record(const char* path) {
    if (!armed || inside || !path)
        return;
    inside = true;
    std::string absolute = path;
    if (path[0] != '/') {
        char cwd[4096];
        absolute = std::string(getcwd(cwd, sizeof cwd) ? cwd : "") + "/" + path;
    }
    if (!opened)
        opened = new std::vector<std::string>;
    opened->push_back(std::filesystem::path(absolute).lexically_normal().string());
    inside = false;
}

bool allowed(const std::string& path, const std::string& root) {
    for (const char* system : {"/dev/", "/proc/", "/sys/", "/usr/"})
        if (path.rfind(system, 0) == 0)
            return true;
    return path == root || path.rfind(root + "/", 0) == 0;
}

template <class F> F real(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

mode_t modeOf(int flags, va_list args) {
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? mode_t(va_arg(args, int)) : 0;
}

} // namespace

extern "C" {

FILE* fopen(const char* path, const char* mode) {
    record(path);
    static auto next = real<FILE* (*)(const char*, const char*)>("fopen");
    return next(path, mode);
}

FILE* fopen64(const char* path, const char* mode) {
    record(path);
    static auto next = real<FILE* (*)(const char*, const char*)>("fopen64");
    return next(path, mode);
}

FILE* freopen(const char* path, const char* mode, FILE* stream) {
    record(path);
    static auto next = real<FILE* (*)(const char*, const char*, FILE*)>("freopen");
    return next(path, mode, stream);
}

int open(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeOf(flags, args);
    va_end(args);
    record(path);
    static auto next = real<int (*)(const char*, int, ...)>("open");
    return next(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeOf(flags, args);
    va_end(args);
    record(path);
    static auto next = real<int (*)(const char*, int, ...)>("open64");
    return next(path, flags, mode);
}

int openat(int dir, const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeOf(flags, args);
    va_end(args);
    if (dir == AT_FDCWD || (path && path[0] == '/'))
        record(path);
    static auto next = real<int (*)(int, const char*, int, ...)>("openat");
    return next(dir, path, flags, mode);
}

int openat64(int dir, const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeOf(flags, args);
    va_end(args);
    if (dir == AT_FDCWD || (path && path[0] == '/'))
        record(path);
    static auto next = real<int (*)(int, const char*, int, ...)>("openat64");
    return next(dir, path, flags, mode);
}

// Each target's own entry, renamed by the build (fuzz/CMakeLists.txt).
int vxFuzzTestOneInput(const uint8_t* data, size_t size);

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Every target works in the run tree from its first input on, so what
    // the engine writes next to its working folder lands inside it.
    fuzz::tree();
    armed = true;
    const int result = vxFuzzTestOneInput(data, size);
    armed = false;
    if (opened && !opened->empty()) {
        std::error_code ec;
        const std::string root = std::filesystem::weakly_canonical(fuzz::tree().root(), ec).string();
        // VX_FUZZ_OPENS=1 lists what each input opened.
        const bool list = std::getenv("VX_FUZZ_OPENS") != nullptr;
        for (const std::string& path : *opened) {
            if (list)
                std::fprintf(stderr, "opened %s\n", path.c_str());
            if (!allowed(path, root)) {
                std::fprintf(stderr, "fuzz property broken: opened %s, outside the run tree %s\n",
                             path.c_str(), root.c_str());
                std::abort();
            }
        }
        opened->clear();
    }
    return result;
}

} // extern "C"
