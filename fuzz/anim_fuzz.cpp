// The ".anim" reader on a small fixed body, then the animation played and
// cross-faded over some ticks.
#include "graphics/anim/SkeletalAnimation.h"
#include "graphics/body/Body.h"

#include "FuzzFolder.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The fixed body is loaded once and kept as a prototype. The three files it names are written
    // before loadBody runs.
    static Body* proto = [] {
        writeFuzzFile("a.body", "a.skel\na.phys\nnone\nnone\nnone\n");
        writeFuzzFile("a.skel", "3\nbone\n0\n-1\n0\n0 0 0 1 0 0 0\n1\n0 1 0 1 0 0 0 \"t\"\nend\n"
                                "bone\n1\n0\n0\n1 0 0 1 0 0 0\n0\nend\n"
                                "bone\n2\n1\n0\n0 1 0 1 0 0 0 2 2 2\n0\nend\n");
        writeFuzzFile("a.phys",
                      "1\nphysicsSector\n0\n0 0 0 0 0 0 1 0 0 0 0 0 0 1 0 0 0 0 0 0 1 0 0 0 0 0 0 1\n"
                      "3\n0 1 2\nend\n0\n");
        return Body::loadBody(fuzzFolder().c_str(), "a.body", false);
    }();
    // A failed load stays in the static, so every later input ends here as well.
    if (!proto)
        return 0;
    writeFuzzFile("x.anim", data, size);
    // Animations are loaded into a copy made for this input, not into the prototype.
    Body body(*proto);
    // The same file is loaded twice to get animations 0 and 1, which the cross-fade below needs.
    if (!body.loadAnimation(fuzzFolder().c_str(), "x") || !body.loadAnimation(fuzzFolder().c_str(), "x"))
        return 0;
    body.getSkelAnim(0)->play(false);
    for (int t = 0; t < 40; ++t) {
        // The first animation has ticks 0 to 9 to itself before the second starts.
        if (t == 10)
            body.getSkelAnim(1)->play(true);
        body.move();
        body.advance();
        body.getSkelAnim(1)->getState();
    }
    return 0;
}
