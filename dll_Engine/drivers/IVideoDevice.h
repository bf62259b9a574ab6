#pragma once

#include "drivers/DisplayAdapter.h"
#include "drivers/DisplayMode.h"

// The display device of the game window: the list of display modes, the mode
// change, the window's drawing context and the buffer swap.
class IVideoDevice {
public:
    virtual ~IVideoDevice() {}
    // The mode the display had when the device was built.
    virtual const DisplayMode& getDesktopMode() = 0;
    // The modes of at least 16 bits and more than 512 pixels wide.
    virtual const DisplayMode* getModes() = 0;
    virtual int getModeCount() = 0;
    virtual DisplayMode& getCurrentMode(DisplayMode& out) = 0;
    // Kept for its place among the operations; does nothing.
    virtual void reserved(int) = 0;
    // Changes the display (full screen or desktop); a refused change keeps
    // the current mode.
    virtual void setDisplayMode(const DisplayMode& mode) = 0;
    // Presents the back buffer of the window's drawing context.
    virtual void swapBuffers() = 0;
    virtual int getDeviceCount() = 0;
    virtual DisplayAdapter& getCurrentDevice(DisplayAdapter& out) = 0;
    virtual DisplayAdapter& getDevice(DisplayAdapter& out, int index) = 0;
    // The window's drawing context: the OpenGL context made current on the
    // main thread, null when the window has none (headless).
    virtual void* getDC() = 0;
};
