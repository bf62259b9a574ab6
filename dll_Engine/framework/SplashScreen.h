#pragma once

#include "platform/SplashWindow.h"

// The bitmap window shown while the game starts, titled "Helmora Loader".
// The bitmap resource number names the file "../data/bitmaps/<number>.bmp".
// Headless it does nothing.
class SplashScreen {
public:
    SplashScreen() = default;
    SplashScreen(const SplashScreen&) = delete;
    SplashScreen& operator=(const SplashScreen&) = delete;

    // The module is the one that would hold the bitmap; unused here. True.
    bool init(void* module, int bitmap);
    // Centred on the desktop, shown and painted.
    void show() { window_.show(); }
    void hide() { window_.hide(); }

private:
    platform::SplashWindow window_;
};
