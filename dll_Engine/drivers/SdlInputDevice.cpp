/*
 * Turns SDL keyboard and mouse events into queues of buffered events and into immediate states.
 * pumpSdlEvents() passes events to feed(), which updates live and mouse_ and appends to the two
 * queues that readBuffered() drains. The state and buffered reads pump first, so they include what
 * was still waiting in SDL. The arrays current and previous move only in updateKeyboard(), and the
 * press and release tests compare them, so those tests need one updateKeyboard() a frame.
 */
#include "drivers/SdlInputDevice.h"

#include <SDL2/SDL.h>

#include <cstring>

#include "drivers/ISystem.h"
#include "platform/InputClock.h"
#include "platform/MessageBox.h"
#include "platform/ScanCodes.h"
#include "drivers/SdlSystem.h"

namespace {

// Both stay 0 until an acquire() runs while SDL video is up.
int gCursorX = 0;
int gCursorY = 0;

const int SHIFT_LEFT = 0x2A;
const int SHIFT_RIGHT = 0x36;

} // namespace

void getSystemCursorPos(int* x, int* y) {
    if (x)
        *x = gCursorX;
    if (y)
        *y = gCursorY;
}

unsigned inputTimeMs() {
    // SDL stamps its events from this same clock, so the result can be compared with the time of a
    // buffered event.
    return SDL_GetTicks();
}

// One window only: input comes from SDL's queue whichever window it names.
SdlInputDevice::SdlInputDevice(unsigned, bool swapButtons) : swapButtons_(swapButtons) {
    // The arrays have no initialisers in the class; clearing them makes all keys start as up.
    std::memset(live, 0, sizeof live);
    std::memset(current, 0, sizeof current);
    std::memset(previous, 0, sizeof previous);
}

SdlInputDevice::~SdlInputDevice() {
    // SDL counts the starts of a subsystem, so this gives back just the one taken by initialize().
    if (initialized)
        SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

bool SdlInputDevice::initialize() {
    if (!initialized) {
        // SDL reads this hint as it starts, so it must come first. It keeps SDL from catching
        // SIGINT and SIGTERM and turning them into quit events.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0) {
            ISystem::showMsgBox(SDL_GetError(), "DirectInput Error", MB_OK | MB_ICONWARNING);
            return false;
        }
        initialized = true;
    }
    acquire();
    return true;
}

void SdlInputDevice::pushKey(int code, int down, int time) {
    // Like a full device buffer, an overflowing one loses the newest events.
    if (keyEvents.size() < DEVICE_BUFFER)
        keyEvents.push_back(Event{code, down, time});
}

void SdlInputDevice::pushMouse(int kind, int value, int time) {
    // feed() has already changed mouse_, so a full buffer loses the buffered event but not the
    // immediate state.
    if (mouseEvents.size() < DEVICE_BUFFER)
        mouseEvents.push_back(Event{kind, value, time});
}

void SdlInputDevice::feed(const SDL_Event& e) {
    switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        // The device reports changes of state only: no auto-repeat.
        if (e.key.repeat)
            return;
        // Code 0 means the key has no counterpart and is dropped. Other codes index live, so they
        // must stay below 256.
        int code = sdlScancodeToKeyCode(e.key.keysym.scancode);
        if (code == 0)
            return;
        bool down = e.type == SDL_KEYDOWN;
        live[code] = down ? 0x80 : 0;
        pushKey(code, down ? 1 : 0, (int)e.key.timestamp);
        break;
    }
    case SDL_MOUSEMOTION:
        // Movement adds up until getMouseState() takes it. A diagonal motion queues two events
        // with the same time stamp, x before y.
        mouse_.x += e.motion.xrel;
        mouse_.y += e.motion.yrel;
        if (e.motion.xrel)
            pushMouse(0, e.motion.xrel, (int)e.motion.timestamp);
        if (e.motion.yrel)
            pushMouse(1, e.motion.yrel, (int)e.motion.timestamp);
        break;
    case SDL_MOUSEWHEEL: {
        int steps = e.wheel.y;
        // A flipped wheel reports the opposite sign, which is undone here: y = -1 becomes 1 step
        // and the value 120.
        if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
            steps = -steps;
        if (steps) {
            mouse_.z += steps * 120;
            pushMouse(2, steps * 120, (int)e.wheel.timestamp);
        }
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        int button;
        switch (e.button.button) {
        case SDL_BUTTON_LEFT:
            button = 0;
            break;
        case SDL_BUTTON_RIGHT:
            button = 1;
            break;
        case SDL_BUTTON_MIDDLE:
            button = 2;
            break;
        case SDL_BUTTON_X1:
            button = 3;
            break;
        default:
            return; // the standard mouse has four buttons
        }
        bool down = e.type == SDL_MOUSEBUTTONDOWN;
        mouse_.buttons[button] = down ? 0x80 : 0;
        // Buttons 0 to 3 become kinds 3 to 6. With swapButtons_ set, left (0) is queued as kind 4
        // and right (1) as kind 3, while mouse_.buttons keeps the unswapped order.
        int kind = button + 3;
        if (swapButtons_ && button < 2)
            kind = button == 0 ? 4 : 3;
        pushMouse(kind, down ? 1 : 0, (int)e.button.timestamp);
        break;
    }
    default:
        break;
    }
}

char SdlInputDevice::scanCodeToChar(int scanCode) {
    int vk = keyCodeToVirtualKey(scanCode);
    if (vk == 0 || vk >= 128)
        return 0;
    // Shift comes from live, so it follows the events fed so far and not the last
    // updateKeyboard().
    bool shift = (live[SHIFT_LEFT] & 0x80) || (live[SHIFT_RIGHT] & 0x80);
    // Virtual-key codes of letters equal their upper-case ASCII codes: 65 becomes 97 ('a') without
    // shift.
    if (vk >= 'A' && vk <= 'Z' && !shift)
        return (char)(vk - 'A' + 'a');
    return (char)vk;
}

void SdlInputDevice::getMouseGranularity(int* x, int* y, int* z) {
    // Axes move by single counts; the wheel by one notch of 120.
    if (x)
        *x = 1;
    if (y)
        *y = 1;
    if (z)
        *z = 120;
}

// The caller's array must hold 256 bytes; it is zeroed when the device was not initialized.
bool SdlInputDevice::getKeyboardState(unsigned char* keys) {
    if (!initialized) {
        std::memset(keys, 0, 256);
        return false;
    }
    pumpSdlEvents();
    std::memcpy(keys, live, 256);
    return true;
}

bool SdlInputDevice::getMouseState(MouseState& state) {
    if (!initialized) {
        state = MouseState();
        return false;
    }
    pumpSdlEvents();
    state.x = mouse_.x;
    state.y = mouse_.y;
    state.z = mouse_.z;
    for (int i = 0; i < 4; ++i)
        state.buttons[i] = mouse_.buttons[i];
    // Movement is handed out once, so a second read without new motion gives zeros. Buttons keep
    // their state, and the buffered events are not touched.
    mouse_.x = mouse_.y = mouse_.z = 0;
    return true;
}

void SdlInputDevice::updateKeyboard() {
    // The copy must come before the read, or previous would equal current and no press or release
    // would show. A failed read clears current, so keys held until then count as released.
    std::memcpy(previous, current, 256);
    if (!getKeyboardState(current))
        std::memset(current, 0, 256);
}

int SdlInputDevice::readBuffered(InputEventList& keys, InputEventList& mouse) {
    keys.clear();
    mouse.clear();
    if (!initialized)
        return 0;
    pumpSdlEvents();
    // Events over the limit stay queued: with 250 waiting and none arriving, three calls take 100,
    // 100 and 50. The limit is below the list's capacity of 129, so add() has room for them.
    for (int n = 0; n < READ_LIMIT && !keyEvents.empty(); ++n) {
        const Event& ev = keyEvents.front();
        keys.add(ev.code, ev.value, ev.time);
        keyEvents.pop_front();
    }
    int read = 0;
    for (; read < READ_LIMIT && !mouseEvents.empty(); ++read) {
        const Event& ev = mouseEvents.front();
        mouse.add(ev.code, ev.value, ev.time);
        mouseEvents.pop_front();
    }
    return read;
}

bool SdlInputDevice::keyPressed(int key) {
    if (key < 0 || key > 255)
        return false;
    return (current[key] & 0x80) && !(previous[key] & 0x80);
}

bool SdlInputDevice::isKeyDown(int key) {
    if (key < 0 || key > 255)
        return false;
    return (current[key] & 0x80) != 0;
}

bool SdlInputDevice::keyReleased(int key) {
    if (key < 0 || key > 255)
        return false;
    return !(current[key] & 0x80) && (previous[key] & 0x80);
}

void SdlInputDevice::acquire() {
    if (!initialized)
        return;
    MouseState once;
    // The state is read to be thrown away: this clears the movement gathered so far, so the next
    // getMouseState() does not start with a jump.
    getMouseState(once);
    // Without video (a window adopted after the splash stopped it) SDL's
    // global mouse query reaches into the closed display: keep the last spot.
    if (SDL_WasInit(SDL_INIT_VIDEO))
        SDL_GetGlobalMouseState(&gCursorX, &gCursorY);
}
