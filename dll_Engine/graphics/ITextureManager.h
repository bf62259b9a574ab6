#pragma once

#include "graphics/ITexture.h"
#include "graphics/TResourceManager.h"
#include "graphics/TextureCreateParams.h"

// The renderer's texture store. The renderer plug-in sets manager while it
// exists; the engine only reads it (the main loop purges unused textures).
class ITextureManager : public TResourceManager<ITexture, TextureCreateParams> {
public:
    static ITextureManager* manager;
    ~ITextureManager() override = default;
};
