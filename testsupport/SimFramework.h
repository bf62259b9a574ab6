#pragma once

#include "RunTree.h"

#include "framework/Framework.h"

#include <memory>

// A framework in a temporary run tree for tests that drive the simulation
// clock by hand: set the tick count, the time in tick and the world-update
// flag on fw() directly. Data files go under tree().write("data/...") and
// are read as "../data/...".
class SimFramework {
public:
    SimFramework();
    ~SimFramework();
    SimFramework(const SimFramework&) = delete;
    SimFramework& operator=(const SimFramework&) = delete;

    Framework& fw() { return *framework; }
    const RunTree& tree() const { return runTree; }
    // The contents of the log so far.
    std::string log() const { return runTree.read("debug.txt"); }

private:
    RunTree runTree;
    std::unique_ptr<Framework> framework;
};
