#pragma once

class Image;

// The size and format a texture holds, as its image had them.
struct TexImageInfo {
    int width = 0;
    int height = 0;
    int bpp = 0;
    int format = 0;
    int size = 0;

    TexImageInfo() = default;
    explicit TexImageInfo(const Image& image);
};
