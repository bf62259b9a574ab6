/*
 * Sets the defaults of a sample description: unnamed, 3D, played once.
 */
#include "sound/ExtendedProtoSound.h"

ExtendedProtoSound::ExtendedProtoSound()
    : sampleName{}, distance(0.1f), volume(1.0f), loops(1), priority(0), is3D(true), isStream(false) {}
