/*
 * Reduces an image to one alpha byte per pixel and cuts rectangles of it into bit masks. load
 * hands a decoded file to read, which fills the size and the alpha; build then uses both and may
 * be called repeatedly with different rectangles.
 */
#include "gui/MSelectionMask.h"

#include "foundation/MBitArray.h"
#include "graphics/Image.h"

namespace MsGUI {

bool MSelectionMask::load(const char* path) {
    if (!path || !*path)
        return false;
    Image image;
    return image.load(path) && read(image);
}

bool MSelectionMask::read(const Image& image) {
    // Cleared before the checks, so a rejected image leaves nothing of the previous one behind.
    w = h = 0;
    alpha.clear();
    if (image.isCompressed() || !image.hasData())
        return false;
    int bytes = 0;
    int at = -1; // byte of alpha in a pixel; -1: opaque
    switch (image.getFormat()) {
    case Image::CODE_RGBA:
    case Image::CODE_BGRA:
        bytes = 4;
        at = 3;
        break;
    case Image::CODE_RGB:
    case Image::CODE_BGR:
        bytes = 3;
        break;
    case Image::CODE_LUMINANCE_ALPHA:
        bytes = 2;
        at = 1;
        break;
    case Image::CODE_ALPHA:
        bytes = 1;
        at = 0;
        break;
    case Image::CODE_LUMINANCE:
        bytes = 1;
        break;
    default:
        return false;
    }
    const int64_t iw = image.getWidth();
    const int64_t ih = image.getHeight();
    // The size is multiplied in 64 bits and a shorter buffer refused, which keeps the row loop
    // inside the data.
    if (iw <= 0 || ih <= 0 || image.getBpp() != bytes || iw * ih * bytes > image.getSize())
        return false;
    w = (int)iw;
    h = (int)ih;
    alpha.resize((size_t)(iw * ih));
    const uint8_t* data = image.getData();
    for (int64_t row = 0; row < ih; ++row) {
        // Stored bottom row first.
        const uint8_t* src = data + (ih - 1 - row) * iw * bytes;
        for (int64_t x = 0; x < iw; ++x)
            alpha[(size_t)(row * iw + x)] = at < 0 ? 255 : src[x * bytes + at];
    }
    return true;
}

bool MSelectionMask::build(const MRectangle& r, MBitArray& mask) const {
    // Right and bottom are exclusive, so right == w still fits.
    if (r.GetWidth() <= 0 || r.GetHeight() <= 0 || r.left < 0 || r.top < 0 || r.right > w || r.bottom > h)
        return false;
    const int rw = r.GetWidth();
    const int rh = r.GetHeight();
    mask.Resize(rw * rh);
    mask.DisableAll();
    // In a rectangle 4 wide, the texel at x 1, y 2 sets bit 2 * 4 + 1 = 9.
    for (int y = 0; y < rh; ++y)
        for (int x = 0; x < rw; ++x)
            if (alpha[(size_t)(r.top + y) * w + r.left + x])
                mask.Enable(y * rw + x);
    return true;
}

} // namespace MsGUI
