#pragma once

#include "graphics/IResource.h"
#include "graphics/ResourceHandle.h"
#include "graphics/TexImageInfo.h"

class Image;
class ITexture;

// The texture manager of the renderer, shared by the engine, the game module
// and the plug-ins (defined in the engine library).
template <> IResourceManager<ITexture>* ResourceHandle<ITexture>::m_rcManager;

// How texture coordinates outside 0 to 1 are read; quads and GUI images set
// clamping before they are drawn.
enum TexAddress : int {
    TEXADDRESS_WRAP = 48,
    TEXADDRESS_CLAMP = 49,
    TEXADDRESS_CLAMP_TO_EDGE = 50,
    TEXADDRESS_MIRROR = 51,
};

// A texture of the renderer plug-in: a 2D texture made from an image, or a
// cube map of six faces. info tells the size and format it holds, so callers
// know when the storage must be made again for another image.
class ITexture : public IResource<ITexture> {
public:
    enum { TYPE_2D = 1, TYPE_CUBE_MAP = 4 };

    ITexture() = default;
    ~ITexture() override = default;

    int type() const { return textureType; }
    TexImageInfo getInfo() const { return info; }

    // (Re)creates the storage with the image's size and format and uploads its
    // levels; the engine passes 0, 0 (no flags).
    virtual bool setImage(Image* image, int flags, int reserved) = 0;
    // Fills face 0 to 5 (+x, -x, +y, -y, +z, -z) of a cube map.
    virtual bool setCubeFace(int face, Image* image) = 0;
    // Copies the image's pixels into the existing storage; false when its
    // size or format differs.
    virtual bool update(Image* image) = 0;
    virtual void setAddressMode(TexAddress u, TexAddress v, TexAddress w) = 0;

protected:
    int textureType = TYPE_2D;
    TexImageInfo info;
};
