#pragma once

#include "drivers/ISystem.h"

class CrashHandler;
class SdlInputDevice;
class SdlVideoDevice;
class SdlWindow;
class Timer;

// The platform object over SDL2: the game window with its OpenGL context, the
// display device, the keyboard and mouse, the system timer and the crash
// handler.
//
// init() installs the window's event pump and procedure behind the main
// thread's message queue: the pump moves SDL's events into the queue (key and
// mouse events go to the input device instead), the procedure handles
// activation, focus, close and character messages.
class SdlSystem : public ISystem {
public:
    SdlSystem();
    ~SdlSystem() override;

    bool init() override;
    IWindow* getWindow() override;
    IVideoDevice* getVideoDevice() override;
    IInput* getInput() override;
    double getTime() override;
    void showCursor(bool show) override;
    void writeStackDump(char* text, int ignored, unsigned id, bool compact) override;
    int logStackDump(unsigned id, bool compact) override;
    void processMessages() override;

    SdlWindow* window() const { return window_; }
    SdlInputDevice* inputDevice() const { return input_; }

private:
    friend void sdlWindowProcedure(SdlSystem* system, unsigned message, long long wParam);

    bool initialized = false;
    bool pumpInstalled = false;
    SdlWindow* window_ = nullptr;
    SdlVideoDevice* video = nullptr;
    SdlInputDevice* input_ = nullptr;
    CrashHandler* crashHandler = nullptr;
    Timer* timer = nullptr;
};

// The game window's procedure: one window message of the main thread's queue.
void sdlWindowProcedure(SdlSystem* system, unsigned message, long long wParam);

// Moves every waiting event of the window system to where it belongs: key and
// mouse events to the input device's buffers, window and character events as
// window messages into the main thread's message queue, in the order they came.
void pumpSdlEvents();
