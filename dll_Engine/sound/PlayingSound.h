#pragma once

#include "foundation/Handle.h"

// One slot of a playing sound. The back-end moves the state on and frees
// the slot (SoundManager::deleteSound) once the sound has ended.
struct PlayingSound {
    enum State { STARTED = 1, STOP_REQUESTED = 2 };

    int state = 0;
    Handle handle; // slot index and unique id
    int prototype = -1;
    int channel = -1; // the back-end's channel, -1 when none
    int counter = 0;
    int startTick = 0;
    float volume = 1.0f;
    float position[3] = {};
    float velocity[3] = {};
    float direction[3] = {};
    bool newSound = false;
    bool volumeChanged = false;
};
