#pragma once

// Starts SDL's video (closing a window and the terminal's interrupt stay the
// game's and the process's); without a display it falls back to the dummy
// driver. False when not even that starts. Every window of the process starts
// it this way; each start is matched by one stop, and the last stop ends it.
bool startSdlVideo();
void stopSdlVideo();
// True when the video runs without a display (dummy or offscreen driver).
bool sdlVideoHeadless();
