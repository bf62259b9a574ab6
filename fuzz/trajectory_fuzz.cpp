// ".trj" files: whatever the file holds, reading it stays in bounds and a
// path that reads evaluates to finite-or-not numbers without crashing, at
// the start, inside, at and past its end.
#include "world/Trajectory.h"
#include "world/TrajectoryParams.h"

#include "FuzzFolder.h"

#include <cstdio>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    writeFuzzFile("f.trj", data, size);
    for (int orientation = LINEAR_INTERPOLATION; orientation <= LOOK_DOWN_TRACK; ++orientation) {
        TrajectoryParams params;
        std::snprintf(params.path, sizeof params.path, "%s/f.trj", fuzzFolder().c_str());
        params.travelOrientation = orientation;
        params.travelPosition = orientation;
        Trajectory t(nullptr, params);
        if (!t.read(params.path))
            continue;
        for (int ticks : {0, 1, 7, 150, 151, 1000, 100000}) {
            t.startTick = -ticks;
            t.lastTick = -1;
            t.update();
        }
    }
    return 0;
}
