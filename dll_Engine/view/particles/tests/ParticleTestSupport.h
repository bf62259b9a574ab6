#pragma once

#include "BurstOwner.h"
#include "SimFramework.h"

#include "foundation/Random.h"

#include <gtest/gtest.h>

#include <string>

// A framework (tick 1/15 s, the simulation's generator, no world) and one
// burst loaded from a definition text.
class BurstTest : public ::testing::Test {
protected:
    // Writes the definition and loads it into owner.
    void define(const std::string& text) { define(owner, text); }
    void define(BurstOwner& o, const std::string& text) {
        sim.tree().write("data/burst.txt", text);
        ASSERT_GE(o.load("../data/burst.txt"), 0);
    }
    void runTicks(int n) {
        for (int i = 0; i < n; ++i)
            owner.tick();
    }
    float tickLength() { return sim.fw().getTickLength(); }

    SimFramework sim;
    BurstOwner owner;
};
