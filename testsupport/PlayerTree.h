#pragma once

#include "ChildProcess.h"
#include "RunTree.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// A run tree of one tools/matchrun player: its own bin/, save/, log and
// registry, the checkout's worlds and data (the ships' bodies among them).
// The test's own working folder stays where it was.
class PlayerTree {
public:
    // With ownWorlds the worlds are a copy the test may change.
    explicit PlayerTree(bool ownWorlds = false) {
        namespace fs = std::filesystem;
        fs::current_path(before);
        const fs::path source(VX_SOURCE_DIR);
        if (ownWorlds)
            fs::copy(source / "worlds", tree.path("worlds"), fs::copy_options::recursive);
        else
            fs::create_directory_symlink(source / "worlds", tree.path("worlds"));
        fs::create_directories(tree.path("data"));
        for (const char* d : {"factions", "texts", "objects", "resources", "Demo.cfg", "playerColors.txt"})
            fs::create_symlink(source / "data" / d, tree.path(std::string("data/") + d));
    }
    // matchrun in its network mode with the script and these arguments.
    ChildResult run(const std::vector<std::string>& more, const std::string& script) {
        tree.write("script.lua", script);
        std::vector<std::string> argv = prefix;
        const std::vector<std::string> own = {VX_MATCHRUN, "--root", tree.root(), "--script",
                                              tree.path("script.lua")};
        argv.insert(argv.end(), own.begin(), own.end());
        argv.insert(argv.end(), more.begin(), more.end());
        return runProgram(argv, tree.root(), {"XDG_CONFIG_HOME=" + tree.root()});
    }

    // A file of the tree (a player's commands); its full path.
    std::string write(const std::string& name, const std::string& text) {
        tree.write(name, text);
        return tree.path(name);
    }
    std::string read(const std::string& name) const { return tree.read(name); }
    // The full path of a file of the tree, there or not.
    std::string path(const std::string& name) const { return tree.path(name); }
    // A player's last line: it pumps until the test has told it to end
    // (tell), so that it stays as long as another player needs it however
    // slow the machine.
    std::string stayUntilTold() const {
        return "if not mRunnerWait('mRunnerExists(\"" + path("told") +
               "\")', 100000) then "
               "mRunnerFail('never told to end') end\n";
    }
    void tell() { tree.write("told", ""); }
    // The player's log.
    std::string log() const { return read("debug.txt"); }
    // A command matchrun runs under (a network namespace's "ip netns exec").
    std::vector<std::string> prefix;

    // The same run in a child process beside the test; its output is the
    // child's.
    std::unique_ptr<RunningChild> start(const std::vector<std::string>& more, const std::string& script) {
        return std::make_unique<RunningChild>([this, more, script] {
            const ChildResult r = run(more, script);
            std::fputs(r.output.c_str(), stdout);
            std::fflush(stdout);
            return r.exitCode;
        });
    }

private:
    // Made before the tree, which works in its own bin/ from then on.
    const std::filesystem::path before = std::filesystem::current_path();
    RunTree tree;
};
