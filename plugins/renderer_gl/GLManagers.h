#pragma once

#include "graphics/GeomDataManager.h"
#include "graphics/IShaderManager.h"
#include "graphics/ITextureManager.h"

// A texture in GL storage.
class GLTexture : public ITexture {
public:
    ~GLTexture() override;
    bool create(const Image& image, int mipLevels, int flags) override;
    bool upload(const Image& image) override;
    unsigned getName() const { return name; }

private:
    unsigned name = 0;
    int bytesPerPixel = 0;
};

class GLTextureManager : public ITextureManager {
protected:
    ITexture* createResource(const TextureCreateParams& params) override;
};

// Shells until the graphics subsystem gives them geometry and shaders.
class GLGeomDataManager : public GeomDataManager {
public:
    void deleteUnusedResources() override {}
};

class GLShaderManager : public IShaderManager {};
