#pragma once

#include <string>
#include <vector>

// Binds the engine's own script functions (bindEngineFuncs) after
// Func::init, with "Log" recording its texts into log instead: "text", or
// "text@tick" with stampTicks.
void bindEngineFuncsRecordingLog(std::vector<std::string>* log, bool stampTicks = false);

// The world's prototype catalog: one prototype "sequence" of the kind
// "Sequence".
void useSequencePrototype();
