#pragma once

#include "graphics/ITexture.h"
#include "graphics/Image.h"

// A texture that keeps a copy of its image (or of its six cube faces), for
// runs without a GPU.
class MemoryTexture : public ITexture {
public:
    explicit MemoryTexture(int kind);
    ~MemoryTexture() override { dispose(); }
    void dispose() override;
    bool setImage(Image* image, int flags, int reserved) override;
    bool setCubeFace(int face, Image* image) override;
    bool update(Image* image) override;
    void setAddressMode(TexAddress u, TexAddress v, TexAddress w) override;

    // The image of a 2D texture, or of cube face 0 to 5.
    const Image& image(int face = 0) const { return faces[face >= 0 && face < 6 ? face : 0]; }
    TexAddress addressMode[3] = {TEXADDRESS_WRAP, TEXADDRESS_WRAP, TEXADDRESS_WRAP};

private:
    Image faces[6];
};
