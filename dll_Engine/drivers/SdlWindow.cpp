/*
 * Creates or adopts the game's SDL window and passes title, size, cursor and full-screen requests
 * on to it. The constructor only reads the configured size; create() has to run before requests
 * reach a real window, and until then they are merely recorded or dropped. Two flags, one for the
 * window and one for SDL video, note what create() obtained, so the destructor gives back exactly
 * that and leaves an adopted window in place.
 */
#include "drivers/SdlWindow.h"

#include "foundation/TextCut.h"
#include "platform/FileSystem.h"

#include <SDL2/SDL.h>

#include <cstdio>

#include "drivers/ISystem.h"
#include "platform/MessageBox.h"
#include "platform/SdlEvents.h"
#include "drivers/SystemConfig.h"

namespace {

// The display mode of that size, if the first display has one.
bool findFullscreenMode(int width, int height, int bpp, int frequency, SDL_DisplayMode* out) {
    // X displays offer one depth; a refresh rate of 0 means "any".
    if (bpp > 32)
        return false;
    // An SDL error gives a negative count, so the loop is skipped and no mode is found.
    int count = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode m;
        if (SDL_GetDisplayMode(0, i, &m) != 0)
            continue;
        if (m.w != width || m.h != height)
            continue;
        // Rates are compared only when both are known: a request for 60 takes a mode of 60 or of 0
        // but passes over 75.
        if (frequency > 0 && m.refresh_rate > 0 && m.refresh_rate != frequency)
            continue;
        *out = m;
        return true;
    }
    return false;
}

} // namespace

SdlWindow::SdlWindow(const char* name) {
    TextCut::copy(title, name ? name : "Window");
    // The members' initial 800 x 600 serves as the fallback for settings the configuration lacks.
    width_ = systemConfigInt("width", width_);
    height_ = systemConfigInt("height", height_);
}

SdlWindow::~SdlWindow() {
    // Releases the grab while the window still exists; an adopted window lives on and would
    // otherwise keep the cursor confined.
    clipCursor(false);
    if (owned && window_)
        SDL_DestroyWindow(window_);
    window_ = nullptr;
    if (videoStarted)
        stopSdlVideo();
}

bool SdlWindow::create(unsigned handle) {
    if (handle != 0) {
        // Someone else's window: draw into it, create nothing.
        handle_ = handle;
        // SDL can look up an id only while its video part runs. With no match window_ stays null
        // and create() still returns true; the later window calls then leave SDL alone. The owned
        // flag stays false, so the destructor will not destroy this window.
        window_ = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetWindowFromID(handle) : nullptr;
        return true;
    }
    if (!startSdlVideo())
        return false;
    // Set before anything else can fail, so the destructor stops video even when create() returns
    // false further down.
    videoStarted = true;

    int bpp = systemConfigInt("bpp", 32);
    int frequency = systemConfigInt("frequency", 0);
    bool fullscreen = systemConfigBool("fullscreen", false);

    SDL_DisplayMode mode;
    bool haveMode = false;
    if (fullscreen) {
        haveMode = findFullscreenMode(width_, height_, bpp, frequency, &mode);
        if (!haveMode) {
            int answer = ISystem::showMsgBox("The Requested Full screen Mode Is Not Supported By\nYour Video "
                                             "Card. Use Windowed Mode Instead?",
                                             "Warning", MB_YESNO | MB_ICONWARNING);
            if (answer != IDYES) {
                ISystem::showMsgBox("Program Will Now Close.", "ERROR", MB_OK | MB_ICONERROR);
                return false;
            }
        }
    }

    // The window starts hidden and appears with show() or a setWindowed() change.
    Uint32 flags = SDL_WINDOW_HIDDEN;
    if (haveMode)
        flags |= SDL_WINDOW_FULLSCREEN;
    if (!sdlVideoHeadless()) {
        // SDL chooses the window's pixel format when it creates the window, so these attributes
        // have to be set first.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
        window_ = SDL_CreateWindow("Helmora", 0, 0, width_, height_, flags | SDL_WINDOW_OPENGL);
        hasGL_ = window_ != nullptr;
    }
    // Reached without a window when running headless or when the OpenGL window could not be made.
    // This plain window leaves hasGL_ false, and SdlVideoDevice then creates no context.
    if (!window_)
        window_ = SDL_CreateWindow("Helmora", 0, 0, width_, height_, flags);
    if (!window_)
        return false;
    // The creation call carries only a size, so the mode found, with its refresh rate, is handed
    // over afterwards.
    if (haveMode)
        SDL_SetWindowDisplayMode(window_, &mode);
    // Follows the mode found, not the setting: a player who accepted windowed mode gets true here
    // although the configuration says full screen.
    windowed_ = !haveMode;
    owned = true;
    handle_ = SDL_GetWindowID(window_);
    // The game keeps the screen saver and monitor power-down away.
    SDL_DisableScreenSaver();
    // SDL delivers typed characters as text events only while text input is on.
    SDL_StartTextInput();
    return true;
}

void SdlWindow::setTitle(const char* text) {
    TextCut::copy(title, text);
    if (window_)
        SDL_SetWindowTitle(window_, title);
}

const char* SdlWindow::getTitle() {
    return title;
}

void SdlWindow::show() {
    if (window_)
        SDL_ShowWindow(window_);
}

void SdlWindow::hide() {
    if (window_)
        SDL_HideWindow(window_);
}

void SdlWindow::setSize(int width, int height) {
    // Kept even without a window, so a size set before create() is the one it uses. With a window,
    // resizing also moves it to the top left corner.
    width_ = width;
    height_ = height;
    if (window_) {
        SDL_SetWindowSize(window_, width, height);
        SDL_SetWindowPosition(window_, 0, 0);
    }
}

void SdlWindow::setPosition(int x, int y) {
    if (window_)
        SDL_SetWindowPosition(window_, x, y);
}

int SdlWindow::getWidth() {
    return width_;
}

int SdlWindow::getHeight() {
    return height_;
}

bool SdlWindow::isWindowed() {
    return windowed_;
}

void SdlWindow::setWindowed(bool windowed) {
    if (windowed == windowed_)
        return;
    if (window_) {
        if (windowed) {
            SDL_SetWindowFullscreen(window_, 0);
            SDL_SetWindowBordered(window_, SDL_TRUE);
            SDL_SetWindowAlwaysOnTop(window_, SDL_FALSE);
        } else {
            // Full screen on the desktop's mode: a borderless window on top.
            SDL_SetWindowBordered(window_, SDL_FALSE);
            SDL_SetWindowAlwaysOnTop(window_, SDL_TRUE);
            SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
        }
        // Shows the window after either change, so a hidden one becomes visible.
        SDL_ShowWindow(window_);
    }
    // Before create() this only records the wish; creating a window overwrites it.
    windowed_ = windowed;
}

void SdlWindow::setIcon(void*, int iconId) {
    // Programs carry no icon resources here: icon n is the bitmap file
    // "../data/bitmaps/<n>.bmp". Without one the window keeps the desktop's icon.
    if (!window_)
        return;
    char file[64];
    std::snprintf(file, sizeof file, "../data/bitmaps/%d.bmp", iconId);
    SDL_Surface* icon = SDL_LoadBMP(platform::resolvePath(file).c_str());
    if (!icon)
        return;
    // SDL makes its own copy of the icon, so the surface can be freed right after.
    SDL_SetWindowIcon(window_, icon);
    SDL_FreeSurface(icon);
}

unsigned SdlWindow::getHandle() {
    return handle_;
}

void SdlWindow::clipCursor(bool clip) {
    if (clip == clipped)
        return;
    clipped = clip;
    if (window_)
        SDL_SetWindowGrab(window_, clip ? SDL_TRUE : SDL_FALSE);
}

void SdlWindow::getRect(int* right, int* bottom) {
    int w = 0;
    int h = 0;
    // A minimised window may still report its normal size, so the zeros stay;
    // centredCursorPosition() turns such an empty rectangle down.
    if (window_ && !(SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED))
        SDL_GetWindowSize(window_, &w, &h);
    *right = w;
    *bottom = h;
}
