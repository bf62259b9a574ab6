#pragma once

#include "graphics/ITextureManager.h"

// A texture file is read when the texture is made; one that cannot be read
// gives no texture. Other kinds start empty for the caller to fill.
class MemoryTextureManager : public ITextureManager {
public:
    ~MemoryTextureManager() override { deleteAllResources(); }

protected:
    ITexture* createFromParams(const TextureCreateParams& params) override;
};
