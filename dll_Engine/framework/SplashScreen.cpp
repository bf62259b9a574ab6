/*
 * Builds the bitmap's file name from its number and creates the window.
 */
#include "framework/SplashScreen.h"

#include <cstdio>

bool SplashScreen::init(void*, int bitmap) {
    char file[64];
    snprintf(file, sizeof file, "../data/bitmaps/%d.bmp", bitmap);
    return window_.create("Helmora Loader", file, 300, 300);
}
