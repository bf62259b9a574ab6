#pragma once

#include "GLRenderer.h"
#include "framework/Framework.h"
#include "framework/ObjectFactory.h"
#include "graphics/IRenderer.h"
#include "graphics/Image.h"

#include "VirtualDisplay.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

// A hidden GL window on the test's display (xvfb-run in CI).
struct TestWindow {
    SDL_Window* window = nullptr;
    unsigned id = 0;
    TestWindow() {
        if (!VirtualDisplay::require() || SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            return;
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
        window = SDL_CreateWindow("test", 0, 0, 64, 48, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (window)
            id = SDL_GetWindowID(window);
    }
    ~TestWindow() {
        if (window)
            SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
};

// The GL renderer from its plug-in, copied into the run tree.
inline IRenderer* loadAndCreate(unsigned* handle) {
    namespace fs = std::filesystem;
    fs::create_directories("plugins");
    fs::copy_file(VX_BIN_DIR "/plugins/renderer_gl.so", "plugins/renderer_gl.so");
    ObjectFactory::instance()->init();
    return static_cast<IRenderer*>(ObjectFactory::instance()->create("GLRenderer", handle));
}

// The GL renderer over the test window resized to w x h, its viewport set,
// made the framework's; null when it cannot be made.
inline GLRenderer* rendererOn(TestWindow& tw, Framework& fw, int w, int h) {
    // A new window of that size rather than a resize: the X server applies a
    // resize when it gets to it, and a frame drawn before then lands in the
    // old, smaller buffer.
    if (tw.window) {
        SDL_DestroyWindow(tw.window);
        tw.window = SDL_CreateWindow("test", 0, 0, w, h, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        tw.id = tw.window ? SDL_GetWindowID(tw.window) : 0;
    }
    if (!tw.window)
        return nullptr;
    GLRenderer* r = GLRenderer::create(&tw.id);
    if (r) {
        fw.renderer = r;
        r->setViewport(0, 0, w, h);
    }
    return r;
}

// Saves a grabbed frame (top row first) as a picture to look at, in
// VX_ARTIFACTS or else build/artifacts.
inline bool saveArtefact(const Image& frame, const char* name) {
    namespace fs = std::filesystem;
    const char* dir = std::getenv("VX_ARTIFACTS");
    fs::path out = dir ? fs::path(dir) : fs::path(VX_SOURCE_DIR) / "build/artifacts";
    std::error_code e;
    fs::create_directories(out, e);
    // The file's rows go bottom up.
    Image picture(frame);
    picture.flipVertical();
    return picture.save((out / name).c_str());
}

// A colour of a grabbed frame.
struct Rgb {
    int r, g, b;
};

// The colour at a point of the GUI's 1280 x 1024 space in a grabbed frame
// (top row first).
inline Rgb pixelAt(const Image& frame, int guiX, int guiY) {
    const int x = guiX * frame.getWidth() / 1280;
    const int y = guiY * frame.getHeight() / 1024;
    const uint8_t* p = frame.getData() + ((size_t)y * frame.getWidth() + x) * frame.getBpp();
    return {p[0], p[1], p[2]};
}

inline void expectColour(const Image& frame, int x, int y, Rgb want, int tolerance = 3) {
    const Rgb got = pixelAt(frame, x, y);
    EXPECT_NEAR(got.r, want.r, tolerance) << x << "," << y;
    EXPECT_NEAR(got.g, want.g, tolerance) << x << "," << y;
    EXPECT_NEAR(got.b, want.b, tolerance) << x << "," << y;
}
