#include "FuzzSupport.h"

#include "RunTree.h"
#include "TestGameFlow.h"
#include "framework/Framework.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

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
