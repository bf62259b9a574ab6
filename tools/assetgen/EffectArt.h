#pragma once

#include "Output.h"

// The art of the visual effects and of the briefings: particle textures
// (under "data/resources/bodies/particles", where bursts find their
// shapes), the eight signal lights side by side, the damaged look of
// ships, the cut-scene speaker "speaker" with its poses, face and eyes, and
// the speech of the first world's briefing.
namespace effectart {

void writeAll(Output& out);

} // namespace effectart
