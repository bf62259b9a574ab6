#pragma once

// The borderless window that shows a bitmap while the game starts (SDL2).
// Without a display (no X or Wayland display, SDL's dummy or offscreen video
// driver) every call does nothing and creation still succeeds.
namespace platform {

class SplashWindow {
public:
    SplashWindow() = default;
    ~SplashWindow() { destroy(); }
    SplashWindow(const SplashWindow&) = delete;
    SplashWindow& operator=(const SplashWindow&) = delete;

    // A hidden window with the title, sized to the bitmap (a BMP file; width
    // x height when it cannot be read). True, also when headless.
    bool create(const char* title, const char* bitmapFile, int width, int height);
    // Centred on the desktop, shown and painted.
    void show();
    void hide();
    void destroy();
    // Whether a real window exists.
    bool hasWindow() const { return window_ != nullptr; }

private:
    void paint();

    void* window_ = nullptr; // SDL_Window
    void* bitmap = nullptr;  // SDL_Surface
    bool videoStarted = false;
};

} // namespace platform
