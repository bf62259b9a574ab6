#pragma once

// One display mode: size, colour depth, refresh rate, full-screen flag and
// the dots per inch of the display.
struct DisplayMode {
    int width = 800;
    int height = 600;
    int bpp = 16;
    int frequency = 75;
    bool fullscreen = false;
    int dpiX = 96;
    int dpiY = 96;
};
