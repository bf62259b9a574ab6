#include "FuzzFile.h"
#include "graphics/Image.h"

#include <memory>

// Pictures other than DDS come through DevIL; the image keeps what it says.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFile file(".png", data, size);
    Image image;
    if (image.load(file.path.c_str())) {
        std::unique_ptr<Image> half(Image::scale(image, 0.5f));
        image.flipVertical();
    }
    return 0;
}
