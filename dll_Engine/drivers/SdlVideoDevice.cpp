/*
 * Gives the window an OpenGL context and, in the constructor, takes a snapshot of the first
 * display's modes and of the display names. The list and desktop queries afterwards answer from
 * that snapshot without asking SDL again. A mode change goes through SDL's full-screen calls, and
 * the remembered current mode follows only when the change succeeds. The window is borrowed and
 * must outlive the device, because the destructor still uses it to leave full screen before
 * deleting the context.
 */
#include "drivers/SdlVideoDevice.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_opengl.h>

#include <cstdio>

#include "drivers/SdlWindow.h"

// Both limits are exclusive: 640 pixels at 16 bits passes, but 512 pixels at 32 bits or 800 at 15
// does not.
bool keepDisplayMode(int width, int bpp) {
    return bpp > 15 && width > 512;
}

SdlVideoDevice::SdlVideoDevice(SdlWindow* window) : window_(window) {
    SDL_Window* w = window_ ? window_->sdlWindow() : nullptr;
    if (w && window_->hasGL()) {
        context = SDL_GL_CreateContext(w);
        if (context) {
            SDL_GL_MakeCurrent(w, (SDL_GLContext)context);
            // glGetString() needs a current context, hence the order; on null the name stays
            // empty.
            const GLubyte* name = glGetString(GL_RENDERER);
            if (name)
                std::snprintf(glRenderer_, sizeof glRenderer_, "%s", (const char*)name);
        }
    }
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        SDL_DisplayMode m;
        if (SDL_GetDesktopDisplayMode(0, &m) == 0) {
            desktop.width = m.w;
            desktop.height = m.h;
            // SDL counts colour bits here, so a 32-bit pixel with an unused byte, such as
            // XRGB8888, gives 24.
            desktop.bpp = (int)SDL_BITSPERPIXEL(m.format);
            desktop.frequency = m.refresh_rate;
        }
        desktop.fullscreen = false;
        readDpi(desktop);
        int count = SDL_GetNumDisplayModes(0);
        for (int i = 0; i < count; ++i) {
            if (SDL_GetDisplayMode(0, i, &m) != 0)
                continue;
            int bpp = (int)SDL_BITSPERPIXEL(m.format);
            if (!keepDisplayMode(m.w, bpp))
                continue;
            DisplayMode mode;
            mode.width = m.w;
            mode.height = m.h;
            mode.bpp = bpp;
            mode.frequency = m.refresh_rate;
            modes.push_back(mode);
        }
        int displays = SDL_GetNumVideoDisplays();
        for (int i = 0; i < displays; ++i) {
            DisplayAdapter adapter;
            const char* name = SDL_GetDisplayName(i);
            std::snprintf(adapter.description, sizeof adapter.description, "%s", name ? name : "");
            adapters.push_back(adapter);
        }
    }
    current = desktop;
}

SdlVideoDevice::~SdlVideoDevice() {
    SDL_Window* w = window_ ? window_->sdlWindow() : nullptr;
    if (changedMode && w)
        SDL_SetWindowFullscreen(w, 0);
    if (context)
        SDL_GL_DeleteContext((SDL_GLContext)context);
}

void SdlVideoDevice::readDpi(DisplayMode& mode) {
    float h = 0;
    float v = 0;
    // On failure the mode keeps the DPI it came with. Adding a half rounds to nearest: 96.6
    // becomes 97.
    if (SDL_GetDisplayDPI(0, nullptr, &h, &v) == 0 && h > 0 && v > 0) {
        mode.dpiX = (int)(h + 0.5f);
        mode.dpiY = (int)(v + 0.5f);
    }
}

const DisplayMode& SdlVideoDevice::getDesktopMode() {
    return desktop;
}

const DisplayMode* SdlVideoDevice::getModes() {
    // An empty vector's data() need not be null, so the empty case is spelled out. The pointer
    // stays valid for the device's life, as only the constructor fills the list.
    return modes.empty() ? nullptr : modes.data();
}

int SdlVideoDevice::getModeCount() {
    return (int)modes.size();
}

DisplayMode& SdlVideoDevice::getCurrentMode(DisplayMode& out) {
    out = current;
    return out;
}

void SdlVideoDevice::reserved(int) {}

void SdlVideoDevice::setDisplayMode(const DisplayMode& mode) {
    SDL_Window* w = window_ ? window_->sdlWindow() : nullptr;
    bool changed = false;
    if (mode.fullscreen) {
        // A temporary change for full screen: the display takes the mode
        // while the window is full screen.
        SDL_DisplayMode m;
        SDL_DisplayMode want = {0, mode.width, mode.height, mode.frequency, nullptr};
        // SDL may offer a larger mode than the one wanted, so the size must match exactly; refresh
        // rate may differ, and mode.bpp is not passed on. The display mode is set before the
        // switch so that full screen starts in it.
        if (w && SDL_GetClosestDisplayMode(0, &want, &m) && m.w == mode.width && m.h == mode.height &&
            SDL_SetWindowDisplayMode(w, &m) == 0 && SDL_SetWindowFullscreen(w, SDL_WINDOW_FULLSCREEN) == 0) {
            changed = true;
            changedMode = true;
        }
    } else {
        // A windowed game leaves the desktop's resolution alone: leaving full
        // screen is the whole change.
        if (w && changedMode)
            SDL_SetWindowFullscreen(w, 0);
        changedMode = false;
        changed = true;
    }
    if (changed)
        current = mode;
    readDpi(current);
}

void SdlVideoDevice::swapBuffers() {
    if (context && window_ && window_->sdlWindow())
        SDL_GL_SwapWindow(window_->sdlWindow());
}

int SdlVideoDevice::getDeviceCount() {
    return (int)adapters.size();
}

DisplayAdapter& SdlVideoDevice::getCurrentDevice(DisplayAdapter& out) {
    return getDevice(out, 0);
}

DisplayAdapter& SdlVideoDevice::getDevice(DisplayAdapter& out, int index) {
    // An index out of range yields a default DisplayAdapter, so with no displays
    // getCurrentDevice() still fills its output.
    out = (index >= 0 && index < (int)adapters.size()) ? adapters[index] : DisplayAdapter();
    return out;
}

void* SdlVideoDevice::getDC() {
    return context;
}
