#pragma once

#include "foundation/DummyClass.h"
#include "foundation/TRecycled.h"

#include <cstdint>
#include <vector>

// The format an image is created with; Image stores the code of the table in
// Image.cpp (the OpenGL and DevIL constants), values above 12 unchanged.
enum ImageFormat : int {
    IMAGEFORMAT_RGB = 1,
    IMAGEFORMAT_BGR = 2,
    IMAGEFORMAT_RGBA = 3,
    IMAGEFORMAT_BGRA = 4,
    IMAGEFORMAT_ALPHA = 5,
    IMAGEFORMAT_LUMINANCE = 6,
    IMAGEFORMAT_LUMINANCE_ALPHA = 7,
    IMAGEFORMAT_DXT1 = 8,
    IMAGEFORMAT_DXT3 = 9,
    IMAGEFORMAT_DXT5 = 10,
    IMAGEFORMAT_HILO8 = 11,
    IMAGEFORMAT_HILO16 = 12,
};

// A picture in memory: one buffer holding the base level and its mip levels
// one after the other, largest first, each level's rows bottom row first.
//
// Images come from files (our own reader for ".dds", DevIL for every other
// extension), from the renderer's screen grab, or are generated (normal maps
// from height maps, Phong lookup tables); the renderer makes textures of
// them. A block-compressed image (DXT) keeps its small format value 7 to 10:
// readers of the format look at isCompressed first. Main thread only.
class Image : public TRecycled<Image, DummyClass> {
public:
    // Stored format codes.
    enum {
        CODE_RGB = 0x1907,
        CODE_BGR = 0x80E0,
        CODE_RGBA = 0x1908,
        CODE_BGRA = 0x80E1,
        CODE_ALPHA = 0x803C,
        CODE_LUMINANCE = 0x1909,
        CODE_LUMINANCE_ALPHA = 0x190A,
        CODE_DXT1 = 0x0706,
        CODE_DXT3 = 0x0708,
        CODE_DXT5 = 0x070A,
        CODE_HILO8 = 0x885F,
        CODE_HILO16 = 0x86FA,
    };
    // The largest buffer an image holds.
    static constexpr int64_t MAX_SIZE = 1 << 30;

    Image();
    Image(const Image& other);
    Image& operator=(const Image& other);
    virtual ~Image();

    static const char* getClassName() { return "Graphics.Image"; }

    // Sets the header and allocates the buffer for all levels, filled with
    // 128. False, leaving the image empty, for sizes out of range.
    bool create(int width, int height, int bpp, int levels, ImageFormat format);
    // Copies getSize() bytes into the buffer.
    void setData(const unsigned char* bytes);
    // Frees the buffer and the mip images.
    void release();

    // ".dds" through our reader, any other extension through DevIL.
    bool load(const char* path);
    // Through DevIL, the file type by the extension; replaces an existing file.
    bool save(const char* path) const;

    // Reverses the rows of the base level.
    void flipVertical();

    // New pooled images (the caller deletes them); null when DevIL cannot.
    static Image* scale(const Image& image, int width, int height);
    static Image* scale(const Image& image, float factor);
    static Image* scale(const Image& image, int maxSize);

    // A normal map (RGBA, all levels) of a height map of one byte a pixel;
    // the further levels are also the mip images.
    static bool convertToNormalmap(const Image* heights, Image* out, float scale);
    static bool convertToNormalmap(Image* out, const char* path, float scale);
    // Lookup tables of x and y to the power n: size x size, and size x 1.
    static bool createPhongLookup(Image* image, int exponent, int size);
    static bool createPhongLookup1D(Image* image, int exponent, int size);

    int getWidth() const { return width; }
    int getHeight() const { return height; }
    int getBpp() const { return bpp; }
    int getNumMipmaps() const { return mipLevels; }
    int getFormat() const { return format; }
    int getSize() const { return size; }
    bool isCompressed() const { return compressed; }
    bool hasData() const { return !data.empty(); }
    uint8_t* getData() { return data.empty() ? nullptr : data.data(); }
    const uint8_t* getData() const { return data.empty() ? nullptr : data.data(); }
    // The i-th mip image, or null when the image has none.
    Image* getMipmap(int i);

    // Bytes of one level of w x h pixels: 2 for each byte of bpp with the
    // 16-bit signed format. Uncompressed images only.
    int64_t levelBytes(int w, int h) const;
    // The stored code of a format.
    static int formatCode(int imageFormat);

private:
    static bool readDDS(const char* path, Image* image);
    // The buffer size for the header's sizes and levels; -1 beyond MAX_SIZE.
    int64_t bufferSize() const;
    void clearHeader();

    int width = 0;
    int height = 0;
    int bpp = 0;
    int mipLevels = 0;
    int format = 0;
    int size = 0;
    bool compressed = false;
    std::vector<uint8_t> data;
    std::vector<Image> mipImages;
};
