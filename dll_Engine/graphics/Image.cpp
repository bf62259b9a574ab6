/*
 * Holds a picture as one byte buffer plus the fields that describe it, and fills, converts and
 * computes such pictures. create sizes the buffer from those fields and is the base of the
 * computed images: normal maps and Phong lookup tables. load and scale take their pixels from the
 * platform layer instead and set the fields themselves, so fields and buffer must be changed
 * together. A normal map also keeps its smaller levels as separate images, which getMipmap hands
 * out.
 */
#include "graphics/Image.h"

#include "foundation/LineTokens.h"
#include "graphics/TexImageInfo.h"
#include "platform/ImageFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// DevIL's codes for the stored formats it holds.
const int IL_CODE_ALPHA = 0x1906;
const int IL_CODE_LUMINANCE_ALPHA = 0x190A;

// The layout DevIL is given for an image: its format code and whether the
// channels are signed or two bytes wide.
bool devilLayout(const Image& image, int& format, bool& isSigned, bool& wide) {
    isSigned = false;
    wide = false;
    // Compressed blocks have no pixel layout to pass on, so save and scale refuse such images
    // here.
    if (image.isCompressed())
        return false;
    format = image.getFormat();
    if (format == Image::CODE_ALPHA)
        format = IL_CODE_ALPHA;
    else if (format == Image::CODE_HILO8) {
        // The two signed channels travel as a two-channel format; the flags carry what the format
        // code cannot say.
        format = IL_CODE_LUMINANCE_ALPHA;
        isSigned = true;
    } else if (format == Image::CODE_HILO16) {
        format = IL_CODE_LUMINANCE_ALPHA;
        isSigned = true;
        wide = true;
    }
    return true;
}

platform::PixelImage toPixels(const Image& image, int format) {
    platform::PixelImage p;
    p.width = image.getWidth();
    p.height = image.getHeight();
    p.bytesPerPixel = image.getBpp();
    p.format = format;
    if (image.getData())
        p.pixels.assign(image.getData(), image.getData() + image.getSize());
    return p;
}

// x to the power n for an integer n, by repeated squaring.
double power(double x, int n) {
    bool invert = n < 0;
    // Negating as unsigned keeps the lowest int, which has no positive counterpart, from
    // overflowing.
    unsigned e = invert ? 0u - static_cast<unsigned>(n) : static_cast<unsigned>(n);
    double result = 1.0;
    // Each bit of e decides whether the current square is taken: for n = 5, binary 101, the result
    // collects x and x to the 4th.
    while (e) {
        if (e & 1u)
            result *= x;
        x *= x;
        e >>= 1;
    }
    return invert ? 1.0 / result : result;
}

// Maps -1 to 1, 0 to 128 and 1 to 255; v must lie within -1 to 1 for the result to fit a byte.
int toByte(float v) {
    return static_cast<int>(v * 127.0f + 128.0f);
}

// A lookup value: 0 to 1 spread over the byte (a negative power of 0 is cut).
uint8_t lookupByte(double v) {
    // The factor just under 256 gives the 256 byte values nearly equal shares after truncation,
    // while 1 still ends at 255 and does not wrap to 0.
    return static_cast<uint8_t>(std::min(std::max(v, 0.0), 1.0) * 255.99);
}

// One RGBA level from the one before: every 2 x 2 pixels' normals, weighted by
// their alpha, summed and normalised; the alpha keeps how well they agree.
void filterNormals(const uint8_t* in, int w, int h, uint8_t* out) {
    int ow = std::max(w / 2, 1), oh = std::max(h / 2, 1);
    for (int y = 0; y < oh; ++y)
        for (int x = 0; x < ow; ++x) {
            // A side of length 1 takes its only row or column twice, so four samples are summed in
            // every case and the division by 4 below holds. For a width of 5 the output has two
            // pixels, from columns 0 and 1 and columns 2 and 3.
            int sx = std::min(2 * x, w - 1), sy = std::min(2 * y, h - 1);
            const int xs[2] = {sx, (sx + 1) % w}, ys[2] = {sy, (sy + 1) % h};
            float s[3] = {0, 0, 0};
            for (int j = 0; j < 2; ++j)
                for (int i = 0; i < 2; ++i) {
                    const uint8_t* p = in + (static_cast<size_t>(ys[j]) * w + xs[i]) * 4;
                    float weight = p[3] / 255.0f;
                    for (int c = 0; c < 3; ++c)
                        s[c] += (p[c] / 127.0f - 1.0f) * weight;
                }
            float len = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
            // Used when the sum is zero, for instance when all four alphas are 0; it avoids a
            // division by zero.
            float n[3] = {0, 0, 1};
            if (len > 0)
                for (int c = 0; c < 3; ++c)
                    n[c] = s[c] / len;
            uint8_t* o = out + (static_cast<size_t>(y) * ow + x) * 4;
            for (int c = 0; c < 3; ++c)
                o[c] = static_cast<uint8_t>(toByte(n[c]));
            // Four equal normals of full weight give about 1, opposite ones cancel towards 0.
            // Rounding in the bytes can push the value just over 1, hence the cut to 255.
            float agree = len / 4.0f;
            o[3] = agree > 1.0f ? 255 : static_cast<uint8_t>(static_cast<int>(agree * 255.0f));
        }
}

} // namespace

TexImageInfo::TexImageInfo(const Image& image)
    : width(image.getWidth()), height(image.getHeight()), bpp(image.getBpp()), format(image.getFormat()),
      size(image.getSize()) {}

Image::Image() = default;

Image::Image(const Image& other) = default;

Image& Image::operator=(const Image& other) = default;

Image::~Image() = default;

int Image::formatCode(int f) {
    static const int codes[] = {
        CODE_RGB,  CODE_BGR,  CODE_RGBA, CODE_BGRA,  CODE_ALPHA, CODE_LUMINANCE, CODE_LUMINANCE_ALPHA,
        CODE_DXT1, CODE_DXT3, CODE_DXT5, CODE_HILO8, CODE_HILO16};
    // Numbers 1 to 12 index the table, so its order is fixed by them; other values pass unchanged,
    // which lets a finished code through.
    return f >= 1 && f <= 12 ? codes[f - 1] : f;
}

int64_t Image::levelBytes(int w, int h) const {
    // Widened before multiplying, so large sizes cannot overflow int before bufferSize compares
    // them with the limit. A 4 x 4 HILO16 level with bpp 2 takes 64 bytes.
    return static_cast<int64_t>(w) * h * bpp * (format == CODE_HILO16 ? 2 : 1);
}

// Adds up the levels, halving the sides each time: 4 x 4 with 4 bytes a pixel and 3 levels gives
// 64 + 16 + 4 = 84. Returns -1 once the total passes MAX_SIZE.
int64_t Image::bufferSize() const {
    int64_t w = width, h = height;
    int64_t total = levelBytes(width, height);
    for (int level = 1; level < mipLevels && total <= MAX_SIZE; ++level) {
        w >>= 1;
        h >>= 1;
        if (!w && !h)
            break;
        total += levelBytes(static_cast<int>(w), static_cast<int>(h));
        w = w ? w : 1;
        h = h ? h : 1;
    }
    return total <= MAX_SIZE ? total : -1;
}

void Image::clearHeader() {
    width = height = bpp = mipLevels = format = size = 0;
    compressed = false;
}

// Old contents go before the arguments are checked, so a failed create leaves an empty image, not
// the former one.
bool Image::create(int w, int h, int bytesPerPixel, int levels, ImageFormat f) {
    release();
    clearHeader();
    if (w <= 0 || h <= 0 || bytesPerPixel < 1 || bytesPerPixel > 4)
        return false;
    width = w;
    height = h;
    bpp = bytesPerPixel;
    // Levels past the 1 x 1 one hold nothing.
    int most = 1;
    // Counts the halvings of the longer side: 8 x 4 goes 8, 4, 2, 1 and allows 4 levels.
    for (int s = std::max(w, h); s > 1; s >>= 1)
        ++most;
    mipLevels = std::min(std::max(levels, 1), most);
    format = formatCode(f);
    int64_t bytes = bufferSize();
    if (bytes < 0) {
        clearHeader();
        return false;
    }
    size = static_cast<int>(bytes);
    data.assign(static_cast<size_t>(bytes), 128);
    return true;
}

// The source must hold at least size bytes, as its length is not checked. Without a buffer nothing
// is copied.
void Image::setData(const unsigned char* bytes) {
    if (bytes && !data.empty())
        std::memcpy(data.data(), bytes, static_cast<size_t>(size));
}

void Image::release() {
    data.clear();
    // clear alone would keep the memory allocated. The size and format fields stay as they are;
    // create resets them separately.
    data.shrink_to_fit();
    mipImages.clear();
}

// Index 0 is the first reduced level, not the full picture. The pointer belongs to this image and
// ends with its next release.
Image* Image::getMipmap(int i) {
    return i >= 0 && i < static_cast<int>(mipImages.size()) ? &mipImages[static_cast<size_t>(i)] : nullptr;
}

bool Image::load(const char* path) {
    const char* dot = path ? std::strrchr(path, '.') : nullptr;
    if (!dot)
        return false;
    if (LineTokens::sameNoCase(dot + 1, "dds"))
        return readDDS(path, this);
    // Loaded into a local first, so a file that cannot be read leaves the image as it was.
    platform::PixelImage p;
    if (!platform::loadPixelImage(path, p) || p.bytesPerPixel < 1 || p.bytesPerPixel > 4)
        return false;
    release();
    width = p.width;
    height = p.height;
    format = p.format;
    bpp = p.bytesPerPixel;
    compressed = p.compressed;
    mipLevels = 1;
    // Must be read before the move below empties p.pixels.
    size = static_cast<int>(p.pixels.size());
    data = std::move(p.pixels);
    return true;
}

bool Image::save(const char* path) const {
    int f = 0;
    bool isSigned = false, wide = false;
    if (!hasData() || !devilLayout(*this, f, isSigned, wide))
        return false;
    return platform::savePixelImage(path, toPixels(*this, f), wide);
}

void Image::flipVertical() {
    if (data.empty())
        return;
    size_t row = static_cast<size_t>(levelBytes(width, 1));
    // Rows are read from a copy, since writing row 0 would otherwise destroy what the last row
    // needs. Only the first level is turned over.
    std::vector<uint8_t> copy(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(row * height));
    for (int i = 0; i < height; ++i)
        std::memcpy(data.data() + row * i, copy.data() + row * (height - 1 - i), row);
}

// The caller owns the new image, which has a single level; null means that nothing was made.
Image* Image::scale(const Image& image, int w, int h) {
    int f = 0;
    bool isSigned = false, wide = false;
    if (!image.hasData() || w <= 0 || h <= 0 || !devilLayout(image, f, isSigned, wide))
        return nullptr;
    std::vector<uint8_t> pixels;
    if (!platform::scalePixelImage(toPixels(image, f), isSigned, wide, w, h, pixels))
        return nullptr;
    Image* out = new Image();
    out->width = w;
    out->height = h;
    out->bpp = image.bpp;
    out->format = image.format;
    out->mipLevels = 1;
    out->size = static_cast<int>(pixels.size());
    out->data = std::move(pixels);
    return out;
}

Image* Image::scale(const Image& image, float factor) {
    // Sides are cut to whole pixels: 5 at a factor of 0.5 becomes 2, while 1 becomes 0 and yields
    // null.
    return scale(image, static_cast<int>(factor * image.width), static_cast<int>(factor * image.height));
}

// Each side is limited by itself, so 1024 x 256 with a limit of 512 becomes 512 x 256. The
// argument's type picks the overload: 2 is a size limit, 2.0f a factor.
Image* Image::scale(const Image& image, int maxSize) {
    return scale(image, std::min(maxSize, image.width), std::min(maxSize, image.height));
}

bool Image::convertToNormalmap(const Image* heights, Image* out, float s) {
    // Source and target must differ, because create on out would free the heights before they are
    // read.
    if (!heights || !out || !heights->hasData() || heights == out)
        return false;
    int w = heights->width, h = heights->height;
    // One byte is read per pixel, so the buffer must hold at least w * h of them.
    if (static_cast<int64_t>(w) * h > heights->size)
        return false;
    int levels = 1;
    for (int lw = w, lh = h; lw > 1 || lh > 1; lw = std::max(lw / 2, 1), lh = std::max(lh / 2, 1))
        ++levels;
    if (!out->create(w, h, 4, levels, IMAGEFORMAT_RGBA))
        return false;
    const uint8_t* in = heights->getData();
    auto height = [&](int x, int y) { return in[static_cast<size_t>(y) * w + x] * 0.003921569f; };
    uint8_t* o = out->getData();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The slope is the step to the next column and row, wrapping at the edges so that a
            // repeated texture shows no seam.
            float dx = s * (height(x, y) - height((x + 1) % w, y));
            float dy = s * (height(x, y) - height(x, (y + 1) % h));
            float g = std::sqrt(dx * dx + dy * dy + 1.0f);
            uint8_t* p = o + (static_cast<size_t>(y) * w + x) * 4;
            // Flat ground gives 128, 128, 255. With dx = 1 and dy = 0, g is about 1.414 and the
            // bytes are 38, 128, 217.
            p[0] = static_cast<uint8_t>(toByte(-dx / g));
            p[1] = static_cast<uint8_t>(toByte(-dy / g));
            p[2] = static_cast<uint8_t>(toByte(1.0f / g));
            // Full weight for the first round of filterNormals, which reads alpha as a weight.
            p[3] = 255;
        }
    // Each further level follows from the one before, both in out's buffer
    // and as a mip image of its own.
    out->mipImages.resize(static_cast<size_t>(levels - 1));
    const uint8_t* prev = o;
    size_t offset = static_cast<size_t>(w) * h * 4;
    int lw = w, lh = h;
    for (int level = 1; level < levels; ++level) {
        int nw = std::max(lw / 2, 1), nh = std::max(lh / 2, 1);
        Image& mip = out->mipImages[static_cast<size_t>(level - 1)];
        mip.create(nw, nh, 4, 1, IMAGEFORMAT_RGBA);
        filterNormals(prev, lw, lh, mip.getData());
        size_t bytes = static_cast<size_t>(nw) * nh * 4;
        if (offset + bytes <= out->data.size())
            std::memcpy(out->data.data() + offset, mip.getData(), bytes);
        offset += bytes;
        // The next level is filtered from this one, so the agreement kept in its alpha weighs on
        // all smaller levels.
        prev = mip.getData();
        lw = nw;
        lh = nh;
    }
    return true;
}

bool Image::convertToNormalmap(Image* out, const char* path, float s) {
    Image* heights = new Image();
    // If the file cannot be loaded, the conversion is skipped and out stays untouched.
    bool ok = heights->load(path) && convertToNormalmap(heights, out, s);
    delete heights;
    return ok;
}

bool Image::createPhongLookup(Image* image, int n, int size) {
    // A size of 1 is refused because the ramps divide by size - 1.
    if (!image || size < 2 || !image->create(size, size, 2, 1, IMAGEFORMAT_LUMINANCE_ALPHA))
        return false;
    uint8_t* p = image->getData();
    for (int r = 0; r < size; ++r)
        for (int c = 0; c < size; ++c, p += 2) {
            p[0] = lookupByte(static_cast<double>(c) / (size - 1));
            // The first byte rises along the columns, the second is the row's share to the power
            // n: with size 3 and n = 2, the middle row gives 0.25 and so 63.
            p[1] = lookupByte(power(static_cast<double>(r) / (size - 1), n));
        }
    return true;
}

bool Image::createPhongLookup1D(Image* image, int n, int size) {
    if (!image || size < 2 || !image->create(size, 1, 2, 1, IMAGEFORMAT_LUMINANCE_ALPHA))
        return false;
    uint8_t* p = image->getData();
    for (int i = 0; i < size; ++i, p += 2) {
        double t = static_cast<double>(i) / (size - 1);
        p[0] = lookupByte(t);
        // Both bytes come from the same t here: with size 5 and n = 2, entry 1 has t = 0.25 and
        // stores 63 and 15.
        p[1] = lookupByte(power(t, n));
    }
    return true;
}
