// Save loading: the launch parameters and the subsystems' state of a save
// folder, as a save from another machine or a damaged disk would give them.
#include "FuzzSupport.h"
#include "flow/GameFlow.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    GameFlow* gameFlow = fuzz::headlessFlow("");
    fuzz::write("save/f/launch_params.txt", data, size);
    fuzz::write("save/f/subsystems_state.txt", data, size);
    fuzz::write("save/f/engine_state.txt", data, size);
    gameFlow->loadLaunchParams("../save/f");
    gameFlow->loadSubsystemsState("../save/f");
    return 0;
}
