/*
 * Textures here are plain image copies in main memory. The manager makes one from its parameters
 * and, for a file kind, fills it at once through setImage; the other setters refuse unusable input
 * and leave the texture as it was.
 */
#include "graphics/memory/MemoryTexture.h"
#include "graphics/memory/MemoryTextureManager.h"

MemoryTexture::MemoryTexture(int kind) {
    textureType = kind == TextureCreateParams::KIND_CUBE_MAP ? static_cast<int>(TYPE_CUBE_MAP)
                                                             : static_cast<int>(TYPE_2D);
}

void MemoryTexture::dispose() {
    for (Image& f : faces)
        f.release();
    info = TexImageInfo();
    disposed = true;
}

bool MemoryTexture::setImage(Image* image, int, int) {
    if (!image || !image->hasData())
        return false;
    faces[0] = *image;
    info = TexImageInfo(*image);
    disposed = false;
    return true;
}

bool MemoryTexture::setCubeFace(int face, Image* image) {
    if (textureType != TYPE_CUBE_MAP || face < 0 || face > 5 || !image || !image->hasData())
        return false;
    faces[face] = *image;
    // Face 0 alone sets the reported size and format, so they stay unset until that face arrives.
    if (face == 0)
        info = TexImageInfo(*image);
    return true;
}

bool MemoryTexture::update(Image* image) {
    // An update replaces the pixels only: width, height, format and byte size must all match what
    // face 0 holds.
    if (!image || !image->hasData() || image->getWidth() != info.width || image->getHeight() != info.height ||
        image->getFormat() != info.format || image->getSize() != faces[0].getSize())
        return false;
    faces[0].setData(image->getData());
    return true;
}

void MemoryTexture::setAddressMode(TexAddress u, TexAddress v, TexAddress w) {
    addressMode[0] = u;
    addressMode[1] = v;
    addressMode[2] = w;
}

ITexture* MemoryTextureManager::createFromParams(const TextureCreateParams& params) {
    MemoryTexture* t = new MemoryTexture(params.kind);
    if (params.kind == TextureCreateParams::KIND_FILE) {
        Image image;
        // A failed read or an image without data deletes the half-made texture, so the caller gets
        // null and owns nothing.
        if (!image.load(params.name) || !t->setImage(&image, 0, 0)) {
            delete t;
            return nullptr;
        }
    }
    return t;
}
