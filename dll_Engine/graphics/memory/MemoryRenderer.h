#pragma once

#include "graphics/IRenderer.h"
#include "graphics/Plane.h"

class ITextureManager;
class GeomDataManager;
class IShaderManager;

// The renderer of runs without a GPU, registered as "MemoryRenderer": its
// managers keep textures and geometry in memory, frames draw nothing and the
// screen grab has no frame. Tests derive from it to watch the calls.
class MemoryRenderer : public IRenderer {
public:
    // Takes the managers given, else makes memory ones, and publishes them.
    explicit MemoryRenderer(ITextureManager* textures = nullptr, GeomDataManager* geometry = nullptr,
                            IShaderManager* shaders = nullptr);
    ~MemoryRenderer() override;
    MemoryRenderer(const MemoryRenderer&) = delete;
    MemoryRenderer& operator=(const MemoryRenderer&) = delete;

    float getFPS() override;
    float getFrameTime() override { return frameTime; }
    Plane* getFrustumPlanes() override { return planes; }
    void setViewport(int x, int y, int width, int height) override;
    void getViewport(int* x, int* y, int* width, int* height) override;
    void getDPI(int* x, int* y) override;
    void setLight(int, Light*) override {}
    void bindTexture(int, ITexture* texture) override { boundTexture = texture; }
    void beginFrame(bool, bool, bool) override {}
    void endFrame() override { ++frames; }
    void setCamera(Camera*) override {}
    void drawSceneObject(GraphicsObject*) override {}
    void finishObjects() override {}
    void drawObjectWithMode(int, GraphicsObject*) override {}
    void drawText(const char*, int, int, float, float, Font*) override {}
    void drawTextNoPushMatrix(const char*, int, int, float, float, Font*) override {}
    Image* grabScreen() override { return nullptr; }
    void onLuaInit() override {}

    float frameTime = 1.0f / 60.0f;
    int frames = 0;
    ITexture* boundTexture = nullptr;

private:
    ITextureManager* textures;
    GeomDataManager* geometry;
    IShaderManager* shaders;
    Plane planes[6];
    int viewport[4] = {0, 0, 0, 0};
};
