#include "FuzzFile.h"
#include "graphics/Image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFile file(".dds", data, size);
    Image image;
    if (image.load(file.path.c_str()) && image.hasData()) {
        // What a texture upload reads: every byte the header says is there.
        volatile uint8_t sum = 0;
        for (int i = 0; i < image.getSize(); ++i)
            sum = static_cast<uint8_t>(sum + image.getData()[i]);
        image.flipVertical();
    }
    return 0;
}
