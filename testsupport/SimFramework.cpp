/*
 * Writes a small configuration into the run tree and builds the framework on it.
 */
#include "SimFramework.h"

SimFramework::SimFramework() {
    runTree.write("data/Demo.cfg", "rtProfiling = false\nwidth = 1280\n");
    framework.reset(new Framework("../data/Demo.cfg"));
}

SimFramework::~SimFramework() {
    // The framework goes while its folder still exists.
    framework.reset();
}
