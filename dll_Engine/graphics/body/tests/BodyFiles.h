#pragma once

#include "SimFramework.h"

#include <string>

// A small body in the run tree: a root bone 0 carrying tag 0 at (0, 2, 0),
// bone 1 hanging from that tag one unit along x with scale (2, 2, 2) and a
// tag of its own, bone 2 under bone 1 without a tag; all in sector 0, which
// rests at the origin.
namespace bodyfiles {

const char* const FOLDER = "../data/bodies/probe";

const char* const BODY = "probe.skel\nprobe.phys\nnone\nprobe.graph\nall\n";

const char* const SKELETON = "VER 3\n"
                             "3\n"
                             "bone\n0\n-1\n0\n"
                             "0 0 0 1 0 0 0\n"
                             "1\n"
                             "0 2 0 1 0 0 0 \"mount\" and \"other\"\n"
                             "end\n"
                             "bone\n1\n0\n0\n"
                             "1 0 0 1 0 0 0 2 2 2\n"
                             "1\n"
                             "0 0 1 1 0 0 0 no quotes here\n"
                             "end\n"
                             "bone\n2\n1\n5\n"
                             "0 1 0 1 0 0 0\n"
                             "0\n"
                             "end\n";

const char* const PHYSICS = "1\n"
                            "physicsSector\n0\n"
                            "0 0 0  0 0 0  1 0 0 0  0 0 0  1    0 0 0  0 0 0  1 0 0 0  0 0 0  1\n"
                            "3\n0 1 2\nend\n"
                            "7\n";

inline void write(const SimFramework& sim, const std::string& name, const std::string& text) {
    sim.tree().write("data/bodies/probe/" + name, text);
}

inline void writeProbe(const SimFramework& sim) {
    write(sim, "probe.body", BODY);
    write(sim, "probe.skel", SKELETON);
    write(sim, "probe.phys", PHYSICS);
}

} // namespace bodyfiles
