/*
 * Keeps a hidden, borderless SDL window and its bitmap ready and paints the bitmap when the window
 * is shown. create takes a share of SDL video and destroy gives it back, with videoStarted
 * recording whether one is held.
 */
#include "platform/SplashWindow.h"

#include "platform/FileSystem.h"
#include "platform/SdlEvents.h"

#include <SDL.h>

#include <string>

namespace platform {

bool SplashWindow::create(const char* title, const char* bitmapFile, int width, int height) {
    // A second create replaces the first window and returns its share of SDL video.
    destroy();
    // The game window's start of SDL, so that the splash, shown first, does
    // not take the terminal's interrupt from the process.
    if (!startSdlVideo())
        return true; // no splash is no failure
    videoStarted = true;
    if (sdlVideoHeadless()) {
        // Returns the share of SDL video at once; window_ stays null, so show and hide do nothing.
        destroy();
        return true;
    }
    if (bitmapFile) {
        std::string path = resolvePath(bitmapFile);
        bitmap = SDL_LoadBMP(path.c_str());
    }
    // A loaded bitmap of 400 x 200 overrides the width and height passed in.
    if (bitmap) {
        width = static_cast<SDL_Surface*>(bitmap)->w;
        height = static_cast<SDL_Surface*>(bitmap)->h;
    }
    window_ = SDL_CreateWindow(title ? title : "", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                               height, SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN | SDL_WINDOW_SKIP_TASKBAR);
    return true;
}

void SplashWindow::show() {
    if (!window_)
        return;
    SDL_Window* w = static_cast<SDL_Window*>(window_);
    SDL_SetWindowPosition(w, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    SDL_ShowWindow(w);
    paint();
}

void SplashWindow::hide() {
    if (window_)
        SDL_HideWindow(static_cast<SDL_Window*>(window_));
}

void SplashWindow::paint() {
    SDL_Window* w = static_cast<SDL_Window*>(window_);
    SDL_Surface* screen = SDL_GetWindowSurface(w);
    if (!screen)
        return;
    // Without a bitmap the window is filled with black.
    if (bitmap)
        SDL_BlitSurface(static_cast<SDL_Surface*>(bitmap), nullptr, screen, nullptr);
    else
        SDL_FillRect(screen, nullptr, SDL_MapRGB(screen->format, 0, 0, 0));
    SDL_UpdateWindowSurface(w);
}

void SplashWindow::destroy() {
    if (window_)
        SDL_DestroyWindow(static_cast<SDL_Window*>(window_));
    window_ = nullptr;
    if (bitmap)
        SDL_FreeSurface(static_cast<SDL_Surface*>(bitmap));
    bitmap = nullptr;
    // Comes last, since the window must be destroyed while SDL video still runs.
    if (videoStarted)
        stopSdlVideo();
    videoStarted = false;
}

} // namespace platform
