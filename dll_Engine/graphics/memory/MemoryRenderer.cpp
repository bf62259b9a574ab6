/*
 * Gives a renderer its state and managers without drawing. The constructor publishes the three
 * managers through their static pointers, and the destructor deletes them and then clears those
 * pointers.
 */
#include "graphics/memory/MemoryRenderer.h"

#include "graphics/memory/MemoryGeomDataManager.h"
#include "graphics/memory/MemoryShaderManager.h"
#include "graphics/memory/MemoryTextureManager.h"

// Ownership passes in with the arguments: a manager handed over here is deleted by the destructor
// just like one made here.
MemoryRenderer::MemoryRenderer(ITextureManager* t, GeomDataManager* g, IShaderManager* s)
    : textures(t ? t : new MemoryTextureManager), geometry(g ? g : new MemoryGeomDataManager),
      shaders(s ? s : new MemoryShaderManager) {
    ITextureManager::manager = textures;
    GeomDataManager::manager = geometry;
    IShaderManager::manager = shaders;
}

MemoryRenderer::~MemoryRenderer() {
    // Geometry gives its buffers back through GeomDataManager::manager, so the
    // pointers go only after the managers.
    delete textures;
    delete geometry;
    delete shaders;
    ITextureManager::manager = nullptr;
    GeomDataManager::manager = nullptr;
    IShaderManager::manager = nullptr;
}

float MemoryRenderer::getFPS() {
    // A frame time of zero or less gives 0 instead of a division; 0.02 seconds gives 50.
    return frameTime > 0 ? 1.0f / frameTime : 0.0f;
}

void MemoryRenderer::setViewport(int x, int y, int width, int height) {
    viewport[0] = x;
    viewport[1] = y;
    viewport[2] = width;
    viewport[3] = height;
}

void MemoryRenderer::getViewport(int* x, int* y, int* width, int* height) {
    // A null pointer skips that value, so a caller can ask for the width alone.
    int* out[4] = {x, y, width, height};
    for (int i = 0; i < 4; ++i)
        if (out[i])
            *out[i] = viewport[i];
}

void MemoryRenderer::getDPI(int* x, int* y) {
    if (x)
        *x = 96;
    if (y)
        *y = 96;
}
