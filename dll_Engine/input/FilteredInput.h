#pragma once

#include <vector>

#include "input/Click.h"
#include "input/InputBuffer.h"
#include "drivers/InputEventList.h"
#include "input/KeyBufferData.h"
#include "input/MousePos.h"

class File;
class IInput;

// The keyboard and mouse as the rest of the engine reads them once a frame.
//
// update() reads the input device's buffered events: key and button events go
// into a queue of timestamped clicks (which the GUI reads and clears once a
// frame), mouse movement becomes the frame's sums of x, y and wheel (each
// event limited to 31 counts, the wheel to one notch). From the clicks come
// the two buttons' flags: went down, went up and held, where "held" stays
// set in the frame of the release; a press and release in one frame sets
// both went down and went up, so the tap is a click. processKeyboardWithRepeat() lists the
// frame's key presses, releases and auto-repeats (all held keys together,
// at most every 0.05 s) with the shift and control bits; processKeyboard()
// keeps the table of keys that are down.
//
// Main thread only; at most one update a frame of the framework.
class FilteredInput {
public:
    // Modifier bits of the modifier word and the keyboard buffer words.
    enum : unsigned {
        LSHIFT_BIT = 1u << 31,
        RSHIFT_BIT = 1u << 30,
        LCTRL_BIT = 1u << 29,
        RCTRL_BIT = 1u << 28,
        PRESSED_BIT = 1u << 27,
        REPEAT_BIT = 1u << 26,
        RELEASED_BIT = 1u << 25,
    };
    // Button flags.
    enum : unsigned {
        LEFT_DOWN = 1,
        LEFT_UP = 2,
        LEFT_HELD = 4,
        RIGHT_DOWN = 16,
        RIGHT_UP = 32,
        RIGHT_HELD = 64,
    };

    // The device may be null: then no events arrive. The recording file is
    // not used.
    FilteredInput(IInput* device, File* recording);

    // Starts afresh: the time base, the key table from the device's state,
    // the device's waiting events dropped, modifiers and buttons cleared.
    void init();
    // Once a frame: reads the device's events.
    void update();
    void processKeyboardWithRepeat(float frameTime);
    // The key table from the queued key events.
    void processKeyboard();

    void getMousePosDelta(MousePos* out);
    // The key table's entry is 1.
    bool isKeyDown(int code);
    bool isLeftMouseDown() { return (buttons & LEFT_DOWN) != 0; }
    bool isLeftMousePressed() { return (buttons & LEFT_HELD) != 0; }
    bool isLeftMouseUp() { return (buttons & LEFT_UP) != 0; }
    bool isRightMouseDown() { return (buttons & RIGHT_DOWN) != 0; }
    bool isRightMousePressed() { return (buttons & RIGHT_HELD) != 0; }
    bool isRightMouseUp() { return (buttons & RIGHT_UP) != 0; }

    bool GetLShiftState() { return (modifiers & LSHIFT_BIT) != 0; }
    bool GetRShiftState() { return (modifiers & RSHIFT_BIT) != 0; }
    bool GetShiftState() { return (modifiers & (LSHIFT_BIT | RSHIFT_BIT)) != 0; }
    bool GetLCtrlState() { return (modifiers & LCTRL_BIT) != 0; }
    bool GetRCtrlState() { return (modifiers & RCTRL_BIT) != 0; }
    bool GetCtrlState() { return (modifiers & (LCTRL_BIT | RCTRL_BIT)) != 0; }
    unsigned GetShiftAndCtrlState() { return modifiers; }

    // The frame's keyboard buffer, owned by the input.
    void getKeyboardBuffer(std::vector<unsigned>*& out) { out = &keyboardBuffer; }
    // Moves up to max clicks from the front of the queue into out.
    int getUnprocessedClicks(Click* out, int max);
    void clearClicks() { clicks.clear(); }
    // Appends every queued click as (code, pressed, time) while the buffer
    // has room; the queue is kept.
    void processUnprocessedClicks(InputBuffer<KeyBufferData, 128>& buffer);
    IInput* getIInput() { return device; }
    bool save(File*) { return true; }

    // The framework's frame count at the last update.
    static int lastUpdateFrame;

private:
    void getInput();

    IInput* device;
    unsigned initTime = 0;
    // One mouse movement: the axis in the top two bits of the first byte
    // (0 x, 1 y, 2 wheel) over a signed 6-bit delta; the milliseconds since
    // the previous movement in the second.
    struct Move {
        unsigned char axisDelta;
        unsigned char time;
    };
    std::vector<Move> moves;
    int sumX = 0;
    int sumY = 0;
    int sumWheel = 0;
    unsigned lastMoveTime = 0;
    std::vector<Click> clicks;
    std::vector<unsigned> keyboardBuffer;
    float repeatTimer = 0;
    unsigned modifiers = 0;
    unsigned buttons = 0;
    unsigned previousButtons = 0;
    unsigned char keyTable[256];
    InputEventList keyEvents;
    InputEventList mouseEvents;
};
