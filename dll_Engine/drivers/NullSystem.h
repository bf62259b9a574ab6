#pragma once

#include "drivers/ISystem.h"

// The platform object without a screen: no window unless one is given, no
// display or input device, time from the system timer's clock (which a test
// may drive), empty stack dumps. It makes itself the instance when built, so
// a Framework built after it uses it instead of creating the SDL driver;
// tests and headless runs choose it this way, once, before the Framework.
class NullSystem : public ISystem {
public:
    explicit NullSystem(IWindow* window = nullptr);
    ~NullSystem() override;

    bool init() override { return true; }
    IWindow* getWindow() override { return window_; }
    IVideoDevice* getVideoDevice() override { return nullptr; }
    IInput* getInput() override { return nullptr; }
    double getTime() override;
    void showCursor(bool) override {}
    void writeStackDump(char* text, int ignored, unsigned id, bool compact) override;
    int logStackDump(unsigned, bool) override { return 0; }
    void processMessages() override {}

private:
    IWindow* window_;
};
