#pragma once

#include "framework/ISystem.h"

// The platform object over SDL2: the game window with its OpenGL context, the
// display device, the keyboard and mouse, the system timer and the crash
// handler.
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
};
