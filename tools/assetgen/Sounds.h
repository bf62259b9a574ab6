#pragma once

#include "Output.h"

#include <string>

// The synthesised sounds: the gene production's morphing sound and the
// theme of the world "first", as 16-bit mono WAV files under
// "data/resources/sounds", named as the sound manager asks for them.
namespace sounds {
void writeAll(Output& out);
// A WAV file of the samples (-1..1) at that rate, written by libsndfile.
std::string encodeWav(const float* samples, int count, int rate);
} // namespace sounds
