#pragma once

#include "graphics/ResourceHandle.h"

class Image;
class ITexture;

// The texture manager's reference counter, defined in the engine library.
template <> IResourceRefCounter* ResourceHandle<ITexture>::m_rcManager;

// A texture of the renderer. width and height tell whether the storage must
// be made again for a new image size.
class ITexture {
public:
    virtual ~ITexture() = default;

    // (Re)creates the storage with the size and pixel format of the image;
    // the engine passes two zeros for the last arguments.
    virtual bool create(const Image& image, int mipLevels, int flags) = 0;
    // Copies the image's pixels into the storage.
    virtual bool upload(const Image& image) = 0;

    int width = 0;
    int height = 0;
};
