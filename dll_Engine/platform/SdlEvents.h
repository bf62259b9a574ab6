#pragma once

// Moves every waiting event of the window system to where it belongs: key and
// mouse events to the input device's buffers, window and character events as
// window messages into the main thread's message queue, in the order they came.
void pumpSdlEvents();

// Starts SDL's video; without a display it falls back to the dummy driver.
// False when not even that starts.
bool startSdlVideo();
void stopSdlVideo();
// True when the video runs without a display (dummy or offscreen driver).
bool sdlVideoHeadless();
