#pragma once

#include "gui/MRectangle.h"

#include <cstdint>
#include <vector>

class Image;
class MBitArray;

namespace MsGUI {

// The alpha of a control's skin image, for hit tests that skip transparent
// texels. Images come in many formats: the alpha is taken from every 8-bit
// format that has one (a format without alpha is opaque); block-compressed
// and 16-bit formats give no mask, and precise selection is then switched
// off. Rows are kept top row first.
class MSelectionMask {
public:
    // Reads the image file; false when it cannot be read or has no usable alpha.
    bool load(const char* path);
    // Takes the alpha of an image in memory.
    bool read(const Image& image);
    // One bit per texel of rect (top row first), set where alpha is not 0;
    // false (mask untouched) when rect is empty or not inside the image.
    bool build(const MRectangle& rect, MBitArray& mask) const;

    int width() const { return w; }
    int height() const { return h; }

private:
    int w = 0;
    int h = 0;
    std::vector<uint8_t> alpha;
};

} // namespace MsGUI
