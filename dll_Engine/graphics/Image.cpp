#include "graphics/Image.h"

#include <cstring>

bool Image::create(int w, int h, int bpp, int d, int f) {
    if (w <= 0 || h <= 0 || bpp <= 0 || bpp > 16 || static_cast<int64_t>(w) * h > (1 << 26))
        return false;
    width = w;
    height = h;
    bytesPerPixel = bpp;
    depth = d;
    format = f;
    pixels.assign(static_cast<size_t>(w) * h * bpp, 0);
    return true;
}

void Image::setData(const void* bytes) {
    if (bytes && !pixels.empty())
        std::memcpy(pixels.data(), bytes, pixels.size());
}

void Image::release() {
    pixels.clear();
    pixels.shrink_to_fit();
    width = height = bytesPerPixel = 0;
}
