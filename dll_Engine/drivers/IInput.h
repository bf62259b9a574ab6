#pragma once

#include "drivers/InputEventList.h"
#include "drivers/MouseState.h"

// The keyboard and mouse of the game window, as DirectInput delivers them:
// key codes are DirectInput scan codes (0-255), buffered reads return at
// most 100 events of each device a frame, mouse motion is in raw counts.
class IInput {
public:
    // The character of a key: a letter in lower case, in upper case with
    // shift held; any other key its virtual-key code; 0 for codes of 128 up.
    virtual char scanCodeToChar(int scanCode) = 0;
    virtual void getMouseGranularity(int* x, int* y, int* z) = 0;
    // The 256 key states, bit 7 = down; true when the read succeeded.
    virtual bool getKeyboardState(unsigned char* keys) = 0;
    virtual bool getMouseState(MouseState& state) = 0;
    // Keeps the current key states as the previous ones and reads new ones.
    virtual void updateKeyboard() = 0;
    // Empties both lists and fills them with the events waiting since the
    // last read; returns the number of mouse events read.
    virtual int readBuffered(InputEventList& keys, InputEventList& mouse) = 0;
    // Down now and up at the previous update.
    virtual bool keyPressed(int key) = 0;
    virtual bool isKeyDown(int key) = 0;
    // Up now and down at the previous update.
    virtual bool keyReleased(int key) = 0;
    // Takes the devices again after the window was activated.
    virtual void acquire() = 0;
    virtual ~IInput() {}
};
