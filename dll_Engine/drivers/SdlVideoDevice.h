#pragma once

#include <vector>

#include "drivers/IVideoDevice.h"

class SdlWindow;

// The display device of the game window over SDL2: the first display's modes,
// full-screen mode changes, and the window's OpenGL context with its swap.
class SdlVideoDevice : public IVideoDevice {
public:
    // Creates the window's OpenGL context (when the window has an OpenGL
    // surface), makes it current, and lists the modes and displays.
    explicit SdlVideoDevice(SdlWindow* window);
    ~SdlVideoDevice() override;

    const DisplayMode& getDesktopMode() override;
    const DisplayMode* getModes() override;
    int getModeCount() override;
    DisplayMode& getCurrentMode(DisplayMode& out) override;
    void reserved(int) override;
    void setDisplayMode(const DisplayMode& mode) override;
    void swapBuffers() override;
    int getDeviceCount() override;
    DisplayAdapter& getCurrentDevice(DisplayAdapter& out) override;
    DisplayAdapter& getDevice(DisplayAdapter& out, int index) override;
    void* getDC() override;

    // The OpenGL renderer's name, empty without a context.
    const char* glRenderer() const { return glRenderer_; }

private:
    void readDpi(DisplayMode& mode);

    SdlWindow* window_;
    void* context = nullptr;
    bool changedMode = false;
    DisplayMode desktop;
    DisplayMode current;
    std::vector<DisplayMode> modes;
    std::vector<DisplayAdapter> adapters;
    char glRenderer_[128] = {0};
};

// True when the display modes of the list would be kept: at least 16 bits
// a pixel and wider than 512 pixels.
bool keepDisplayMode(int width, int bpp);
