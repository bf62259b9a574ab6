/*
 * Moves pictures between plain pixel buffers, image files and JPEG bytes by way of a temporary
 * DevIL image. DevIL works on whichever image is bound, so each function creates and binds one,
 * acts on it and deletes it before returning. One family of functions takes RGB or RGBA bytes with
 * the top row first; the PixelImage family keeps DevIL's own formats with the bottom row first.
 * Both share DevIL's global settings, which initOnce() sets and loadPixelImage() changes only for
 * the length of a load.
 */
#include "platform/ImageFile.h"

#include <IL/il.h>
#include <IL/ilu.h>

namespace platform {

namespace {

// Must run before any other DevIL call. The flag has no lock, which fits the main-thread rule.
void initOnce() {
    static bool done = false;
    if (done)
        return;
    ilInit();
    iluInit();
    // Our rows run top to bottom.
    ilEnable(IL_ORIGIN_SET);
    ilOriginFunc(IL_ORIGIN_UPPER_LEFT);
    // Without this DevIL refuses to save over an existing file.
    ilEnable(IL_FILE_OVERWRITE);
    done = true;
}

// A bound DevIL image holding the picture; 0 on failure.
ILuint makeImage(int width, int height, int bpp, const uint8_t* pixels) {
    if (width <= 0 || height <= 0 || (bpp != 3 && bpp != 4) || !pixels)
        return 0;
    initOnce();
    ILuint id = 0;
    ilGenImages(1, &id);
    ilBindImage(id);
    if (!ilTexImage(width, height, 1, (ILubyte)bpp, bpp == 4 ? IL_RGBA : IL_RGB, IL_UNSIGNED_BYTE,
                    const_cast<uint8_t*>(pixels))) {
        ilDeleteImages(1, &id);
        return 0;
    }
    // Only labels the row order, moving no pixels; savers use the label to flip rows where the
    // file type needs it.
    ilRegisterOrigin(IL_ORIGIN_UPPER_LEFT);
    return id;
}

// Drops the alpha channel (JPEG has none).
void toRgb() {
    if (ilGetInteger(IL_IMAGE_FORMAT) != IL_RGB)
        ilConvertImage(IL_RGB, IL_UNSIGNED_BYTE);
}

} // namespace

// Alpha is dropped whatever the extension, so an RGBA picture is also written to a .png as RGB.
bool saveImage(const char* path, int width, int height, int bpp, const uint8_t* pixels) {
    if (!path)
        return false;
    ILuint id = makeImage(width, height, bpp, pixels);
    if (!id)
        return false;
    toRgb();
    bool ok = ilSaveImage(path) == IL_TRUE;
    ilDeleteImages(1, &id);
    return ok;
}

bool scaleImage(int width, int height, int bpp, const uint8_t* pixels, int newWidth, int newHeight,
                std::vector<uint8_t>& out) {
    if (newWidth <= 0 || newHeight <= 0)
        return false;
    ILuint id = makeImage(width, height, bpp, pixels);
    if (!id)
        return false;
    // The filter is global DevIL state that scalePixelImage() sets too, so it is chosen anew
    // before each scaling.
    iluImageParameter(ILU_FILTER, ILU_BILINEAR);
    bool ok = iluScale(newWidth, newHeight, 1) == IL_TRUE;
    if (ok) {
        // The cast comes first so that the product is computed in size_t, not int. 100 x 50 RGBA
        // needs 20000 bytes.
        out.resize((size_t)newWidth * newHeight * bpp);
        ok = ilCopyPixels(0, 0, 0, newWidth, newHeight, 1, bpp == 4 ? IL_RGBA : IL_RGB, IL_UNSIGNED_BYTE,
                          out.data()) != 0;
    }
    ilDeleteImages(1, &id);
    return ok;
}

bool encodeJpeg(int width, int height, int bpp, const uint8_t* pixels, std::vector<uint8_t>& out) {
    ILuint id = makeImage(width, height, bpp, pixels);
    if (!id)
        return false;
    toRgb();
    // Room for the worst case of a JPEG of this size.
    out.resize((size_t)width * height * 3 + 4096);
    // Returns the bytes written, 0 on failure, so the resize below trims the buffer to the JPEG or
    // empties it. A 64 x 64 picture starts with 16384 bytes of room.
    ILuint size = ilSaveL(IL_JPG, out.data(), (ILuint)out.size());
    ilDeleteImages(1, &id);
    out.resize(size);
    return size > 0;
}

bool loadImageRgb(const char* path, int* width, int* height, std::vector<uint8_t>& out) {
    initOnce();
    ILuint id = 0;
    ilGenImages(1, &id);
    ilBindImage(id);
    bool ok = path && ilLoadImage(path) == IL_TRUE;
    if (ok) {
        int w = ilGetInteger(IL_IMAGE_WIDTH), h = ilGetInteger(IL_IMAGE_HEIGHT);
        out.resize((size_t)w * h * 3);
        // Converts whatever format the file had to RGB bytes while copying. The rows are top first
        // because the load ran under the upper-left origin.
        ok = ilCopyPixels(0, 0, 0, w, h, 1, IL_RGB, IL_UNSIGNED_BYTE, out.data()) != 0;
        if (width)
            *width = w;
        if (height)
            *height = h;
    }
    ilDeleteImages(1, &id);
    return ok;
}

namespace {

// Channels in a pixel, not bytes; 0 marks a format the PixelImage functions refuse, such as
// palette indices.
int channelsOf(int format) {
    switch (format) {
    case IL_RGB:
    case IL_BGR:
        return 3;
    case IL_RGBA:
    case IL_BGRA:
        return 4;
    case IL_LUMINANCE_ALPHA:
        return 2;
    case IL_LUMINANCE:
    case IL_ALPHA:
        return 1;
    default:
        return 0;
    }
}

// A bound DevIL image of bottom-row-first pixels; 0 when the layout is not one
// DevIL holds.
ILuint makePixelImage(const PixelImage& image, ILenum type) {
    int channels = channelsOf(image.format);
    int bytes = type == IL_SHORT || type == IL_UNSIGNED_SHORT ? 2 : 1;
    // The buffer must cover the whole picture, as DevIL reads that much from it: 256 x 256 BGRA
    // with two bytes a channel needs 524288 bytes. The product is 64-bit to keep it from
    // overflowing int. An image still marked compressed is refused.
    if (image.width <= 0 || image.height <= 0 || channels == 0 || image.compressed ||
        static_cast<int64_t>(image.width) * image.height * channels * bytes >
            static_cast<int64_t>(image.pixels.size()))
        return 0;
    initOnce();
    ILuint id = 0;
    ilGenImages(1, &id);
    ilBindImage(id);
    if (!ilTexImage(image.width, image.height, 1, (ILubyte)channels, image.format, type,
                    const_cast<uint8_t*>(image.pixels.data()))) {
        ilDeleteImages(1, &id);
        return 0;
    }
    ilRegisterOrigin(IL_ORIGIN_LOWER_LEFT);
    return id;
}

} // namespace

bool loadPixelImage(const char* path, PixelImage& out) {
    if (!path)
        return false;
    initOnce();
    ILuint id = 0;
    ilGenImages(1, &id);
    ilBindImage(id);
    // Our images hold their bottom row first.
    ilOriginFunc(IL_ORIGIN_LOWER_LEFT);
    // Palette images come as the colours they show.
    ilEnable(IL_CONV_PAL);
    bool ok = ilLoadImage(path) == IL_TRUE;
    // Both settings are put back before the result is looked at, so a failed load restores them
    // too. loadImageRgb() depends on the upper-left origin, and initOnce() will not set it again.
    ilDisable(IL_CONV_PAL);
    ilOriginFunc(IL_ORIGIN_UPPER_LEFT);
    if (ok) {
        out.width = ilGetInteger(IL_IMAGE_WIDTH);
        out.height = ilGetInteger(IL_IMAGE_HEIGHT);
        out.format = ilGetInteger(IL_IMAGE_FORMAT);
        out.bytesPerPixel = ilGetInteger(IL_IMAGE_BYTES_PER_PIXEL);
        out.compressed = ilGetInteger(IL_DXTC_DATA_FORMAT) != IL_DXT_NO_COMP;
        int64_t bytes = static_cast<int64_t>(out.width) * out.height * out.bytesPerPixel;
        // Checks that DevIL holds at least one full width x height layer; just that much is
        // copied. On failure the pixels in out stay as they were, though the other fields have
        // changed.
        ok = bytes > 0 && ilGetInteger(IL_IMAGE_SIZE_OF_DATA) >= bytes && ilGetData();
        if (ok)
            out.pixels.assign(ilGetData(), ilGetData() + bytes);
    }
    ilDeleteImages(1, &id);
    return ok;
}

bool savePixelImage(const char* path, const PixelImage& image, bool wide) {
    if (!path)
        return false;
    ILuint id = makePixelImage(image, wide ? IL_UNSIGNED_SHORT : IL_UNSIGNED_BYTE);
    if (!id)
        return false;
    bool ok = ilSaveImage(path) == IL_TRUE;
    ilDeleteImages(1, &id);
    return ok;
}

bool scalePixelImage(const PixelImage& image, bool signedBytes, bool wide, int newWidth, int newHeight,
                     std::vector<uint8_t>& out) {
    if (newWidth <= 0 || newHeight <= 0)
        return false;
    ILenum type =
        wide ? (signedBytes ? IL_SHORT : IL_UNSIGNED_SHORT) : (signedBytes ? IL_BYTE : IL_UNSIGNED_BYTE);
    ILuint id = makePixelImage(image, type);
    if (!id)
        return false;
    // Blending signed values as unsigned bytes would give wrong results: -1 and 1 are stored as
    // 255 and 1, whose average 128 reads as -128. Nearest only picks existing values.
    iluImageParameter(ILU_FILTER, signedBytes ? ILU_NEAREST : ILU_BILINEAR);
    bool ok = iluScale(newWidth, newHeight, 1) == IL_TRUE;
    if (ok) {
        // The scaled data is copied raw, without conversion, so format and channel width stay
        // those of the input.
        size_t bytes = static_cast<size_t>(newWidth) * newHeight * channelsOf(image.format) * (wide ? 2 : 1);
        ok = ilGetData() && static_cast<size_t>(ilGetInteger(IL_IMAGE_SIZE_OF_DATA)) >= bytes;
        if (ok)
            out.assign(ilGetData(), ilGetData() + bytes);
    }
    ilDeleteImages(1, &id);
    return ok;
}

} // namespace platform
