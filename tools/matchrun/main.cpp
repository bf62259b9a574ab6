// matchrun: plays a match headless and prints each tick's checksum total.
//
//   matchrun --world NAME [--root DIR] [--commands FILE] [--ticks N]
//            [--seed N] [--save-at TICK NAME] [--load FOLDER]
//
// The run tree is DIR (default "."): the program works in DIR/bin, so the
// world comes from DIR/worlds and saves go to DIR/save. The commands file
// holds one command a line, "tick eventId word...". With --load the save
// folder (as the save printed it) is loaded after the world is hosted and
// play goes on from its tick. Play stops before tick N (default 100). Each
// tick prints "tick <n> <total>"; a save prints "saved <folder>".
#include "MatchHost.h"

#include "framework/Framework.h"
#include "session/MatchRunner.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

int usage(const char* why) {
    std::fprintf(stderr,
                 "matchrun: %s\nusage: matchrun --world NAME [--root DIR] [--commands FILE] [--ticks N] "
                 "[--seed N] [--save-at TICK NAME] [--load FOLDER]\n",
                 why);
    return 2;
}

bool number(const char* text, long long low, long long high, long long& out) {
    char* end = nullptr;
    errno = 0;
    out = std::strtoll(text, &end, 10);
    return *text && !*end && !errno && out >= low && out <= high;
}

} // namespace

int main(int argc, char** argv) {
    std::string root = ".", world, commandsFile, saveName, loadFolder;
    long long ticks = 100, seed = 1, saveAt = -1;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool more = i + 1 < argc;
        if (a == "--root" && more)
            root = argv[++i];
        else if (a == "--world" && more)
            world = argv[++i];
        else if (a == "--commands" && more)
            commandsFile = argv[++i];
        else if (a == "--load" && more)
            loadFolder = argv[++i];
        else if (a == "--ticks" && more) {
            if (!number(argv[++i], 0, 1 << 30, ticks))
                return usage("--ticks wants a count");
        } else if (a == "--seed" && more) {
            if (!number(argv[++i], 0, INT64_MAX, seed))
                return usage("--seed wants a number");
        } else if (a == "--save-at" && i + 2 < argc) {
            if (!number(argv[++i], 0, 1 << 30, saveAt))
                return usage("--save-at wants a tick");
            saveName = argv[++i];
        } else {
            return usage(("unknown or incomplete argument " + a).c_str());
        }
    }
    if (world.empty())
        return usage("--world is required");

    std::vector<MatchRunner::Command> commands;
    if (!commandsFile.empty()) {
        std::ifstream in(commandsFile);
        if (!in)
            return usage(("cannot read " + commandsFile).c_str());
        std::stringstream text;
        text << in.rdbuf();
        std::string error;
        if (!MatchRunner::parseCommands(text.str(), commands, &error)) {
            std::fprintf(stderr, "matchrun: %s: %s\n", commandsFile.c_str(), error.c_str());
            return 2;
        }
    }

    // The game runs with the run tree's bin/ as its working folder.
    std::error_code ec;
    const std::filesystem::path bin = std::filesystem::path(root) / "bin";
    std::filesystem::create_directories(bin, ec);
    std::filesystem::current_path(bin, ec);
    if (ec) {
        std::fprintf(stderr, "matchrun: cannot work in %s: %s\n", bin.c_str(), ec.message().c_str());
        return 1;
    }

    MatchHost host;
    MatchHost::Options options;
    options.seed = static_cast<uint64_t>(seed);
    if (!host.open(options) || !host.host(world.c_str())) {
        std::fprintf(stderr, "matchrun: %s\n", host.error().c_str());
        return 1;
    }
    MatchRunner runner(host.game());
    runner.setCommands(commands);
    if (!loadFolder.empty() && !runner.load(loadFolder.c_str())) {
        std::fprintf(stderr, "matchrun: cannot load the save %s\n", loadFolder.c_str());
        return 1;
    }
    while (runner.tick() < ticks) {
        const int tick = runner.tick();
        if (tick == saveAt) {
            const std::string folder = runner.save(saveName.c_str());
            if (folder.empty()) {
                std::fprintf(stderr, "matchrun: the save %s failed\n", saveName.c_str());
                return 1;
            }
            std::printf("saved %s\n", folder.c_str());
        }
        runner.step();
        if (runner.tick() == tick) {
            std::fprintf(stderr, "matchrun: the play stopped at tick %d\n", tick);
            return 1;
        }
        std::printf("tick %d %u\n", tick, runner.totals()[size_t(tick)]);
    }
    std::fflush(stdout);
    return 0;
}
