#pragma once

#include "graphics/IRenderer.h"
#include "graphics/Image.h"

#include <SDL.h>

#include <cstdint>

class GLTextureManager;
class GLGeomDataManager;
class GLShaderManager;

// The OpenGL renderer plug-in, registered as "GLRenderer".
//
// It draws into the game window named by the native handle it is created with
// (an SDL window id). When a GL context is already current (the platform's
// video device made one) it draws with that; otherwise it makes its own.
// While it lives it provides the texture, geometry and shader managers.
//
// endFrame copies the finished frame into a texture before presenting it (the
// back buffer's contents are undefined after a swap), so the screen grab
// always has the last rendered frame; it reads the pixels back only then.
class GLRenderer : public IRenderer {
public:
    // Null when there is no such window or no GL context can be made.
    static GLRenderer* create(void* windowHandle);
    ~GLRenderer() override;

    float getLastFrameTime() override;
    void setViewport(int x, int y, int width, int height) override;
    void beginFrame(int clearColor, int clearDepth, int clearStencil) override;
    void endFrame() override;
    Image* screenGrab() override;
    void registerLuaFunctions() override;

private:
    GLRenderer(SDL_Window* w, SDL_GLContext c, bool own);

    SDL_Window* window;
    SDL_GLContext context;
    bool ownsContext;
    GLTextureManager* textures;
    GLGeomDataManager* geometry;
    GLShaderManager* shaders;
    uint64_t lastFrameEnd = 0;
    float lastFrameTime = 1.0f / 60.0f;
    // The last finished frame, kept on the graphics side.
    unsigned frameTexture = 0;
    int frameWidth = 0;
    int frameHeight = 0;
    bool haveFrame = false;
    // grab holds the frame's pixels already.
    Image grab;
    bool grabFresh = false;
};
