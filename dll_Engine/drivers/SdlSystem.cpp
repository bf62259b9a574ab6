/*
 * Connects SDL's events with the engine's window messages and owns the window, video, input, timer
 * and crash handler. pumpSdlEvents() empties SDL's queue: keyboard and mouse events go to the
 * input device at once, while text, focus, close and expose events become thread messages.
 * processMessages() pumps and then dispatches these, and dispatchToWindow() passes those for the
 * game window to sdlWindowProcedure(), which calls the game through windowHooks(). init() installs
 * the pump and the dispatcher, and the destructor removes them before it deletes the devices.
 */
#include "drivers/SdlSystem.h"

#include <SDL2/SDL.h>

#include "foundation/RegKey.h"
#include "foundation/Timer.h"
#include "drivers/CrashHandler.h"
#include "platform/MessageQueue.h"
#include "platform/SdlEvents.h"
#include "drivers/SdlInputDevice.h"
#include "drivers/SdlVideoDevice.h"
#include "drivers/SdlWindow.h"
#include "drivers/SystemConfig.h"
#include "platform/SystemInfoQuery.h"
#include "drivers/WindowHooks.h"
#include "platform/WindowMessages.h"

namespace {

// The state last asked for through showCursor(). It belongs to the process and not to an
// SdlSystem, so the destructor sets it back.
bool gCursorVisible = true;

// The user's mouse setting: primary and secondary buttons swapped unless the
// value is "0"; not swapped when the key or the value is missing.
bool readSwapMouseButtons() {
    RegKey key(HKEY_CURRENT_USER, "Control Panel\\Mouse", RegKey::READ);
    if (!key.isValid())
        return false;
    const char* value = key["SwapMouseButtons"];
    return value && SDL_strcasecmp(value, "0") != 0;
}

SdlSystem* currentSystem() {
    // Null also when the instance is another kind of ISystem, such as NullSystem, so callers must
    // test the result.
    return dynamic_cast<SdlSystem*>(ISystem::instance());
}

// A message for the game window.
void postMessage(SdlSystem* system, uint32_t message, int64_t wParam) {
    // Without a system or a window the message carries the handle 0.
    unsigned window = system && system->window() ? system->window()->getHandle() : 0;
    platform::postThreadMessage(message, window, wParam, 0);
}

// Events of other windows of the process (the splash window) are not the
// game window's messages; events of no window are.
bool forGameWindow(SdlSystem* system, Uint32 windowId) {
    return windowId == 0 || (system && system->window() && system->window()->getHandle() == windowId);
}

// Appends the character messages of UTF-8 text, one per code point.
void postText(SdlSystem* system, const char* text) {
    const unsigned char* s = (const unsigned char*)text;
    while (*s) {
        unsigned code = *s;
        // The lead byte tells how many bytes follow, and the mask strips its length bits. Bytes C3
        // A9: extra is 1, C3 leaves 3, and (3 << 6) | 0x29 gives 0xE9.
        int extra = code >= 0xF0 ? 3 : code >= 0xE0 ? 2 : code >= 0xC0 ? 1 : 0;
        code &= extra == 3 ? 0x07 : extra == 2 ? 0x0F : extra == 1 ? 0x1F : 0x7F;
        ++s;
        // The test for a continuation byte also fails on the terminating zero, so a sequence cut
        // short does not run past the end of the text.
        for (int i = 0; i < extra && (*s & 0xC0) == 0x80; ++i, ++s)
            code = (code << 6) | (*s & 0x3F);
        postMessage(system, WM_CHAR, code);
    }
}

// The character codes the text events never carry: those of keys that
// type control characters.
int controlCharacter(const SDL_KeyboardEvent& key) {
    switch (key.keysym.sym) {
    case SDLK_BACKSPACE:
        return 8;
    case SDLK_TAB:
        return 9;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return 13;
    case SDLK_ESCAPE:
        return 27;
    case SDLK_v:
        // Ctrl+V gives its control code 22. A plain v returns 0 because it arrives as a text event
        // and would otherwise be posted twice.
        return (key.keysym.mod & KMOD_CTRL) ? 22 : 0;
    default:
        return 0;
    }
}

void dispatchToWindow(const platform::ThreadMessage& msg) {
    SdlSystem* system = currentSystem();
    // The window may have gone or changed since the message was posted, so its handle is compared
    // with the present one.
    if (!system || !system->window() || msg.window != system->window()->getHandle())
        return;
    sdlWindowProcedure(system, msg.message, msg.wParam);
}

} // namespace

WindowHooks& windowHooks() {
    // Built on first use, so hooks can be filled in before an SdlSystem exists. Hooks may stay
    // unset; the window procedure tests them before calling.
    static WindowHooks hooks;
    return hooks;
}

// Scales the middle of the window to a 1280 by 1024 space. The halving is done first and in whole
// numbers: right = 800 gives 400 * 1280 / 800 = 640, while 801 gives 639. On false, x and y are
// left unchanged.
bool centredCursorPosition(int right, int bottom, int* x, int* y) {
    if (right <= 0 || bottom <= 0)
        return false;
    *x = (right / 2) * 1280 / right;
    *y = (bottom / 2) * 1024 / bottom;
    return true;
}

// Runs from processMessages(), from the input device's reads and as the platform's native pump. It
// only posts window messages and never dispatches them, so reading input does not call the game's
// hooks.
void pumpSdlEvents() {
    if (!SDL_WasInit(SDL_INIT_EVENTS))
        return;
    SdlSystem* system = currentSystem();
    SdlInputDevice* input = system ? system->inputDevice() : nullptr;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
        case SDL_KEYDOWN: {
            // The device gets the key whichever window it names; the character is posted only for
            // the game window. Auto-repeats, which feed() drops, still post their character, so a
            // held Backspace goes on deleting.
            if (input)
                input->feed(e);
            int code = controlCharacter(e.key);
            if (code && forGameWindow(system, e.key.windowID))
                postMessage(system, WM_CHAR, code);
            break;
        }
        case SDL_KEYUP:
        case SDL_MOUSEMOTION:
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        case SDL_MOUSEWHEEL:
            if (input)
                input->feed(e);
            break;
        case SDL_TEXTINPUT:
            if (forGameWindow(system, e.text.windowID))
                postText(system, e.text.text);
            break;
        case SDL_QUIT:
            // SDL can send both a window close event and a quit event when the last window closes,
            // so WM_CLOSE may arrive twice.
            postMessage(system, WM_CLOSE, 0);
            break;
        case SDL_WINDOWEVENT:
            if (!forGameWindow(system, e.window.windowID))
                break;
            switch (e.window.event) {
            case SDL_WINDOWEVENT_FOCUS_GAINED:
                // Activation is posted before focus, so the input and the cursor clip are taken
                // back before the sound returns.
                postMessage(system, WM_ACTIVATE, 1);
                postMessage(system, WM_SETFOCUS, 0);
                break;
            case SDL_WINDOWEVENT_FOCUS_LOST:
                postMessage(system, WM_ACTIVATE, 0);
                postMessage(system, WM_KILLFOCUS, 0);
                break;
            case SDL_WINDOWEVENT_CLOSE:
                postMessage(system, WM_CLOSE, 0);
                break;
            case SDL_WINDOWEVENT_EXPOSED:
                postMessage(system, WM_ERASEBKGND, 0);
                break;
            default:
                break;
            }
            break;
        default:
            break;
        }
    }
}

// The game window's procedure.
void sdlWindowProcedure(SdlSystem* system, unsigned message, long long wParam) {
    // Neither system nor its window_ may be null here; dispatchToWindow() checks both first.
    WindowHooks& hooks = windowHooks();
    SdlWindow* window = system->window_;
    switch (message) {
    case WM_ACTIVATE:
        if (wParam != 0) {
            if (system->input_)
                system->input_->acquire();
            window->clipCursor(true);
            if (hooks.cursorExists && hooks.cursorExists()) {
                int right = 0;
                int bottom = 0;
                int x = 0;
                int y = 0;
                window->getRect(&right, &bottom);
                // A minimised window has an empty rectangle: no centre then.
                if (centredCursorPosition(right, bottom, &x, &y) && hooks.setCursorPosition)
                    hooks.setCursorPosition(x, y);
            }
            if (hooks.rendererExists && hooks.rendererExists() && hooks.lostMessages)
                hooks.lostMessages();
        } else {
            window->clipCursor(false);
        }
        break;
    case WM_SETFOCUS:
        if (hooks.muteAllSounds)
            hooks.muteAllSounds(false);
        break;
    case WM_KILLFOCUS:
        if (hooks.muteAllSounds)
            hooks.muteAllSounds(true);
        break;
    case WM_CLOSE:
        // The hook runs before the quit message is posted, and the cursor is released last.
        if (hooks.closing)
            hooks.closing();
        platform::postQuitMessage(0);
        window->clipCursor(false);
        break;
    case WM_CHAR:
        if (hooks.character)
            hooks.character((int)wParam);
        break;
    default:
        // Erasing the background, screen saver and monitor power commands:
        // nothing to do.
        break;
    }
}

SdlSystem::SdlSystem() {
    // Made here and not in init(), because the stack-dump methods use it without a null check and
    // may be called before init().
    crashHandler = new CrashHandler();
}

SdlSystem::~SdlSystem() {
    // The callbacks go first so that the platform layer cannot call into objects being deleted.
    // The flag is also set when init() failed at the input step, so this cleanup does not depend
    // on initialized.
    if (pumpInstalled) {
        platform::setNativeEventPump(nullptr);
        platform::setMessageDispatcher(nullptr);
        SystemInfoQuery::close();
    }
    delete timer;
    delete input_;
    // The video device was built on window_, so it is deleted before the window.
    delete video;
    delete window_;
    delete crashHandler;
    // A cursor left hidden would stay so for the rest of the process. SDL is called only while its
    // video part is still running.
    if (!gCursorVisible) {
        gCursorVisible = true;
        if (SDL_WasInit(SDL_INIT_VIDEO)) {
            SDL_SetRelativeMouseMode(SDL_FALSE);
            SDL_ShowCursor(SDL_ENABLE);
        }
    }
    if (instance_ == this)
        instance_ = nullptr;
}

// Steps test their own pointer before creating anything, so init() can be called again after a
// failure: when the input fails, the window, timer and video device are kept and only the input is
// retried.
bool SdlSystem::init() {
    if (initialized)
        return true;
    crashHandler->install();

    int hWindow = systemConfigInt("hWindow", 0);
    bool showWindow = systemConfigBool("showWindow", true);
    bool createInput = systemConfigBool("createInput", true);
    bool createVideoDevice = systemConfigBool("createVideoDevice", true);

    if (!window_) {
        window_ = new SdlWindow("Test");
        if (!window_->create((unsigned)hWindow)) {
            delete window_;
            window_ = nullptr;
            return false;
        }
    }
    // Replaces the configured handle with that of the window in use, which matters when the value
    // began as 0.
    systemConfigSetInt("hWindow", (int)window_->getHandle());
    // Without "showWindow" the game flow shows the window later.
    if (showWindow)
        window_->show();
    if (!timer)
        timer = new Timer();

    if (createVideoDevice && !video)
        video = new SdlVideoDevice(window_);
    // Comes after the video device because it takes the renderer name from it; the name is empty
    // when there is none.
    SystemInfoQuery::open(video ? video->glRenderer() : "");

    platform::setNativeEventPump(pumpSdlEvents);
    platform::setMessageDispatcher(dispatchToWindow);
    pumpInstalled = true;

    if (createInput && !input_) {
        input_ = new SdlInputDevice(window_->getHandle(), readSwapMouseButtons());
        if (!input_->initialize()) {
            delete input_;
            input_ = nullptr;
            return false;
        }
    }
    initialized = true;
    return true;
}

IWindow* SdlSystem::getWindow() {
    return window_;
}

IVideoDevice* SdlSystem::getVideoDevice() {
    return video;
}

IInput* SdlSystem::getInput() {
    return input_;
}

double SdlSystem::getTime() {
    // Reads 0 until init() has made the timer.
    return timer ? timer->getTime() : 0.0;
}

void SdlSystem::showCursor(bool show) {
    // A repeated request does nothing, so it does not renew the clip either.
    if (show == gCursorVisible)
        return;
    // Recorded even when SDL video is not running and the calls below are skipped.
    gCursorVisible = show;
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
        // The game draws its own cursor from the mouse's counts, which must
        // go on at the edge of the screen as the hidden system cursor stops.
        SDL_SetRelativeMouseMode(show ? SDL_FALSE : SDL_TRUE);
    }
    if (window_)
        window_->clipCursor(!show);
}

void SdlSystem::writeStackDump(char* text, int, unsigned id, bool compact) {
    crashHandler->writeStackDump(text, id, compact);
}

int SdlSystem::logStackDump(unsigned id, bool compact) {
    return crashHandler->logStackDump(id, compact);
}

void SdlSystem::processMessages() {
    // Pumping first lets messages made from waiting SDL events be handled in this same call.
    pumpSdlEvents();
    platform::ThreadMessage msg;
    while (platform::peekThreadMessage(&msg, true)) {
        // A quit message is not dispatched, and it does not end the loop: messages behind it are
        // still handled.
        if (msg.message != platform::TM_QUIT)
            platform::dispatchThreadMessage(msg);
    }
}
