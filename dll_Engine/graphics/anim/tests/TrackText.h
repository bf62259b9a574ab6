#pragma once

#include "foundation/File.h"
#include "graphics/anim/AnimTrack.h"

#include "SimFramework.h"

#include <string>

// Reads one track from text written into the run tree.
inline AnimTrack* trackFromText(SimFramework& sim, const std::string& text, bool rotation) {
    sim.tree().write("data/track.txt", text);
    File f("../data/track.txt", File::READ, File::TEXT);
    return rotation ? AnimTrack::readRotationTrack(&f) : AnimTrack::readVectorTrack(&f);
}
