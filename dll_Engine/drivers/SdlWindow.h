#pragma once

#include "drivers/IWindow.h"

struct SDL_Window;

// The game window over SDL2, with an OpenGL compatibility-profile surface
// that has depth and stencil bits (none without a display).
class SdlWindow : public IWindow {
public:
    // name: the title text (the platform object passes "Test"); "Window"
    // without one.
    explicit SdlWindow(const char* name = nullptr);
    ~SdlWindow() override;

    // With a handle other than 0, adopts that window (an SDL window id of
    // this process) and creates nothing. Otherwise creates the window of the
    // configured size (hidden), asking whether to go on windowed when the
    // configured full-screen mode does not exist. False when no window was
    // created.
    bool create(unsigned handle);

    void setTitle(const char* text) override;
    const char* getTitle() override;
    void show() override;
    void hide() override;
    void setSize(int width, int height) override;
    void setPosition(int x, int y) override;
    int getWidth() override;
    int getHeight() override;
    bool isWindowed() override;
    void setWindowed(bool windowed) override;
    void setIcon(void* module, int iconId) override;
    unsigned getHandle() override;

    // Confines the cursor to the window, or frees it.
    void clipCursor(bool clip);
    bool cursorClipped() const { return clipped; }
    // The window's rectangle for the cursor: right and bottom edges, both 0
    // while the window is minimised.
    void getRect(int* right, int* bottom);

    SDL_Window* sdlWindow() const { return window_; }
    bool ownsWindow() const { return owned; }
    bool hasGL() const { return hasGL_; }

private:
    char title[128];
    SDL_Window* window_ = nullptr;
    unsigned handle_ = 0;
    int width_ = 800;
    int height_ = 600;
    bool windowed_ = true;
    bool owned = false;
    bool videoStarted = false;
    bool hasGL_ = false;
    bool clipped = false;
};
