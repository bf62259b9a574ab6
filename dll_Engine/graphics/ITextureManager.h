#pragma once

#include "foundation/FileServer.h"
#include "graphics/ITexture.h"
#include "graphics/TResourceManager.h"
#include "graphics/TextureCreateParams.h"

#include <string>

// The renderer's texture manager. The renderer plug-in creates the one
// instance and sets manager while it exists; the engine only reads it (the
// main loop purges unused textures). Callers pass full paths with their
// extension; the manager adds no folder or suffix.
class ITextureManager : public TResourceManager<ITexture, TextureCreateParams> {
public:
    static ITextureManager* manager;
    // Where the game's textures are; published for the renderer.
    static const char* path;

    ~ITextureManager() override = default;

    // A texture file; null names read as "". Texture names come from object
    // and shader files: a name leaving the game's folders gives the empty
    // handle (the default texture).
    ResourceHandle<ITexture> load(const char* name, bool mipmaps, bool compress) {
        std::string path;
        if (name && *name && !FileServer::dataPath("", name, path))
            return ResourceHandle<ITexture>();
        return create(TextureCreateParams(name, TextureCreateParams::KIND_FILE, mipmaps, compress));
    }
    // A cube map the caller fills face by face.
    ResourceHandle<ITexture> createCubeMap(const char* name) {
        return create(TextureCreateParams(name, TextureCreateParams::KIND_CUBE_MAP, true, true));
    }
};
