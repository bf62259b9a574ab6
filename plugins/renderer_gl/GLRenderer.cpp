#include "GLRenderer.h"

#include "GLManagers.h"
#include "framework/ObjectFactory.h"

#include <GL/gl.h>

#include <cstring>
#include <vector>

namespace {

void* createRenderer(void* arg) { return GLRenderer::create(arg); }

} // namespace

extern "C" __attribute__((visibility("default"))) void initialize() {
    ObjectFactory::instance()->registerClass("GLRenderer", "IRenderer", createRenderer);
}

GLRenderer* GLRenderer::create(void* windowHandle) {
    if (!windowHandle)
        return nullptr;
    SDL_Window* w = SDL_GetWindowFromID(*static_cast<unsigned*>(windowHandle));
    if (!w)
        return nullptr;
    SDL_GLContext c = SDL_GL_GetCurrentContext();
    bool own = false;
    if (!c || SDL_GL_GetCurrentWindow() != w) {
        c = SDL_GL_CreateContext(w);
        own = true;
    }
    if (!c || SDL_GL_MakeCurrent(w, c) != 0) {
        if (own && c)
            SDL_GL_DeleteContext(c);
        return nullptr;
    }
    return new GLRenderer(w, c, own);
}

GLRenderer::GLRenderer(SDL_Window* w, SDL_GLContext c, bool own)
    : window(w), context(c), ownsContext(own), textures(new GLTextureManager), geometry(new GLGeomDataManager),
      shaders(new GLShaderManager) {
    ITextureManager::manager = textures;
    GeomDataManager::manager = geometry;
    IShaderManager::manager = shaders;
    lastFrameEnd = SDL_GetPerformanceCounter();
}

GLRenderer::~GLRenderer() {
    if (ITextureManager::manager == textures)
        ITextureManager::manager = nullptr;
    if (GeomDataManager::manager == geometry)
        GeomDataManager::manager = nullptr;
    if (IShaderManager::manager == shaders)
        IShaderManager::manager = nullptr;
    // Textures go while their context is still current.
    delete textures;
    delete geometry;
    delete shaders;
    if (frameTexture)
        glDeleteTextures(1, &frameTexture);
    if (ownsContext)
        SDL_GL_DeleteContext(context);
}

float GLRenderer::getLastFrameTime() { return lastFrameTime; }

void GLRenderer::setViewport(int x, int y, int width, int height) { glViewport(x, y, width, height); }

void GLRenderer::beginFrame(int clearColor, int clearDepth, int clearStencil) {
    GLbitfield bits = 0;
    if (clearColor) {
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        bits |= GL_COLOR_BUFFER_BIT;
    }
    if (clearDepth) {
        glClearDepth(1.0);
        glDepthMask(GL_TRUE);
        bits |= GL_DEPTH_BUFFER_BIT;
    }
    if (clearStencil) {
        glClearStencil(0);
        glStencilMask(~0u);
        bits |= GL_STENCIL_BUFFER_BIT;
    }
    if (bits)
        glClear(bits);
}

void GLRenderer::endFrame() {
    // Keep the finished frame in a texture (a copy on the graphics side, no
    // stall); the screen grab reads it back only when asked.
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window, &w, &h);
    if (w > 0 && h > 0) {
        GLint bound = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        if (!frameTexture)
            glGenTextures(1, &frameTexture);
        glBindTexture(GL_TEXTURE_2D, frameTexture);
        if (w != frameWidth || h != frameHeight) {
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
            frameWidth = w;
            frameHeight = h;
        }
        glReadBuffer(GL_BACK);
        glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, w, h);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
        haveFrame = true;
        grabFresh = false;
    }
    SDL_GL_SwapWindow(window);
    uint64_t now = SDL_GetPerformanceCounter();
    lastFrameTime = static_cast<float>(static_cast<double>(now - lastFrameEnd) / SDL_GetPerformanceFrequency());
    lastFrameEnd = now;
}

Image* GLRenderer::screenGrab() {
    if (!haveFrame)
        return nullptr;
    if (grabFresh)
        return &grab;
    if ((grab.getWidth() != frameWidth || grab.getHeight() != frameHeight) && !grab.create(frameWidth, frameHeight, 4))
        return nullptr;
    uint8_t* out = grab.getData();
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glBindTexture(GL_TEXTURE_2D, frameTexture);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, out);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
    // GL's rows run bottom-up, the image's top-down: swapped in place, so a
    // capture grabbing every frame copies no second frame.
    size_t stride = static_cast<size_t>(frameWidth) * 4;
    std::vector<uint8_t> row(stride);
    for (int top = 0, bottom = frameHeight - 1; top < bottom; ++top, --bottom) {
        std::memcpy(row.data(), out + stride * top, stride);
        std::memcpy(out + stride * top, out + stride * bottom, stride);
        std::memcpy(out + stride * bottom, row.data(), stride);
    }
    grabFresh = true;
    return &grab;
}

void GLRenderer::registerLuaFunctions() {}
