#pragma once

#include <deque>

#include "drivers/IInput.h"

union SDL_Event;

// The keyboard and mouse over SDL2 events, delivered as DirectInput would:
// DirectInput key codes, each device's events buffered until read (at most
// 100 a read), mouse motion in relative counts, the wheel in units of 120,
// buttons numbered 0 left, 1 right, 2 middle, 3 the first extra one.
//
// The platform's event pump hands every keyboard and mouse event to feed();
// the immediate states follow the events fed so far.
class SdlInputDevice : public IInput {
public:
    enum { READ_LIMIT = 100, DEVICE_BUFFER = 4096 };

    // swapButtons: the user's mouse has its primary and secondary buttons
    // swapped.
    SdlInputDevice(unsigned window, bool swapButtons);
    ~SdlInputDevice() override;

    // Opens both devices; false when the event system cannot be started.
    bool initialize();

    // One keyboard or mouse event of the window system; others are ignored.
    void feed(const SDL_Event& event);

    char scanCodeToChar(int scanCode) override;
    void getMouseGranularity(int* x, int* y, int* z) override;
    bool getKeyboardState(unsigned char* keys) override;
    bool getMouseState(MouseState& state) override;
    void updateKeyboard() override;
    int readBuffered(InputEventList& keys, InputEventList& mouse) override;
    bool keyPressed(int key) override;
    bool isKeyDown(int key) override;
    bool keyReleased(int key) override;
    void acquire() override;

    bool swapButtons() const { return swapButtons_; }

private:
    struct Event {
        int code;
        int value;
        int time;
    };
    void pushKey(int code, int down, int time);
    void pushMouse(int kind, int value, int time);

    bool swapButtons_;
    bool initialized = false;
    unsigned char live[256];
    unsigned char current[256];
    unsigned char previous[256];
    std::deque<Event> keyEvents;
    std::deque<Event> mouseEvents;
    MouseState mouse_;
};

// The operating-system cursor position recorded by the last acquire.
void getSystemCursorPos(int* x, int* y);
