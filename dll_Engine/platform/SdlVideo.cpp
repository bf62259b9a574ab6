// SDL's video, shared by every window of the process.
#include "platform/SdlEvents.h"

#include <SDL2/SDL.h>

namespace {

int gVideoUsers = 0;

} // namespace

bool startSdlVideo() {
    if (gVideoUsers > 0) {
        ++gVideoUsers;
        return true;
    }
    // Closing the window is a message to the game, not the end of SDL; an
    // interrupt from the terminal ends the process as it always does.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            return false;
    }
    ++gVideoUsers;
    return true;
}

void stopSdlVideo() {
    if (gVideoUsers > 0 && --gVideoUsers == 0)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool sdlVideoHeadless() {
    const char* driver = SDL_GetCurrentVideoDriver();
    return !driver || SDL_strcmp(driver, "dummy") == 0 || SDL_strcmp(driver, "offscreen") == 0;
}
