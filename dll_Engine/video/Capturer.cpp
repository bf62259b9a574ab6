/*
 * Stills and AVI frames alike start from grabScreen, which returns null unless the renderer has a
 * usable picture. startAVI ends a running capture, checks the size, picks an unused name and opens
 * the shared writer; grabFrame then converts one grab per call into frameBuffer, writes it, and
 * restarts through startAVI when the next frame might not fit. endAVI closes the writer and frees
 * the buffer. Writer, buffer, limit and file name are process-wide and have no lock.
 */
#include "video/Capturer.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "framework/Framework.h"
#include "graphics/IRenderer.h"
#include "graphics/Image.h"
#include "platform/AviWriter.h"
#include "platform/FileSystem.h"
#include "platform/ImageFile.h"

bool Capturer::firstSnap = true;
AVICaptureOptions Capturer::options;
int Capturer::frames = 0;
int64_t Capturer::bytes = 0;

namespace {

platform::AviWriter avi;
std::vector<uint8_t> frameBuffer; // sized from the capture's frame
uint32_t fileLimit = Capturer::FILE_LIMIT;
std::string aviName;

// The picture needs at least 3 bytes per pixel because grabFrame reads in[0] to in[2]. Callers use
// the image without deleting it.
Image* grabScreen() {
    Framework* fw = Framework::framework;
    IRenderer* r = fw ? fw->renderer : nullptr;
    Image* image = r ? r->grabScreen() : nullptr;
    if (!image || !image->getData() || image->getBpp() < 3)
        return nullptr;
    return image;
}

std::string stamped(const char* name, const char* ext) {
    std::time_t now = std::time(nullptr);
    // localtime returns shared storage, so the result is copied at once. tm_year counts from 1900
    // and tm_mon from 0; the fields are not padded, so 3 March 2024, 09:05:07 gives
    // name_2024_3_3_9_5_7.
    std::tm t = *std::localtime(&now);
    char buffer[400];
    std::snprintf(buffer, sizeof(buffer), "%s_%d_%d_%d_%d_%d_%d", name, t.tm_year + 1900, t.tm_mon + 1,
                  t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    return std::string(buffer) + ext;
}

} // namespace

void Capturer::snap(const char* name, bool stamp) {
    Image* image = grabScreen();
    if (!image || !name)
        return;
    std::string path = stamp ? stamped(name, ".jpg") : std::string(name) + ".jpg";
    platform::saveImage(path.c_str(), image->getWidth(), image->getHeight(), image->getBpp(),
                        image->getData());
    firstSnap = false;
}

void Capturer::preview_snap(const char* folder) {
    Image* image = grabScreen();
    if (!image || !folder)
        return;
    std::vector<uint8_t> scaled;
    int bpp = image->getBpp();
    if (!platform::scaleImage(image->getWidth(), image->getHeight(), bpp, image->getData(), 512, 512, scaled))
        return;
    std::string path = std::string(folder) + "/preview.jpg";
    platform::saveImage(path.c_str(), 512, 512, bpp, scaled.data());
}

bool Capturer::startAVI(const AVICaptureOptions& o) {
    endAVI();
    options = o;
    // The caller's array may be full, and stamped needs a terminated string.
    options.name[sizeof(options.name) - 1] = 0;
    bytes = 0;
    frames = 0;
    // Even a single uncompressed frame must fit the limit. The product is 64-bit because 40000 x
    // 40000 x 3 already exceeds an int.
    if (options.width <= 0 || options.height <= 0 || options.framesPerSecond <= 0 ||
        (int64_t)options.width * options.height * 3 > (int64_t)fileLimit)
        return false;
    aviName = stamped(options.name, ".avi");
    // A capture that fills a file within a second must not overwrite it.
    for (int n = 1; platform::filePathExists(aviName.c_str()); ++n)
        aviName = stamped(options.name, ("_" + std::to_string(n) + ".avi").c_str());
    bool compress = (options.flags & AVICaptureOptions::COMPRESS) != 0;
    // The frames are always 24-bit, whatever depth the options ask for.
    if (!avi.open(aviName.c_str(), options.width, options.height, options.framesPerSecond, 24,
                  compress ? platform::AviWriter::MJPEG : platform::AviWriter::RAW))
        return false;
    frameBuffer.assign((size_t)options.width * options.height * 3, 0);
    return true;
}

void Capturer::grabFrame() {
    if (!avi.isOpen())
        return;
    Image* image = grabScreen();
    if (!image)
        return;
    const int w = options.width, h = options.height;
    const int gw = image->getWidth(), gh = image->getHeight(), bpp = image->getBpp();
    const bool compress = (options.flags & AVICaptureOptions::COMPRESS) != 0;
    // Only what the grab holds is copied; the rest of a larger frame stays black.
    const int cw = std::min(w, gw), ch = std::min(h, gh);
    // The buffer is reused, so after a grab that shrank the previous picture would still show at
    // the edges.
    if (cw < w || ch < h)
        std::fill(frameBuffer.begin(), frameBuffer.end(), 0);
    const uint8_t* src = image->getData();
    for (int y = 0; y < ch; ++y) {
        const uint8_t* in = src + (size_t)y * gw * bpp;
        // Uncompressed frames hold their rows bottom-up in blue, green, red.
        uint8_t* out = &frameBuffer[(size_t)(compress ? y : h - 1 - y) * w * 3];
        for (int x = 0; x < cw; ++x, in += bpp, out += 3) {
            out[0] = compress ? in[0] : in[2];
            out[1] = in[1];
            out[2] = compress ? in[2] : in[0];
        }
    }
    std::vector<uint8_t> jpeg;
    const uint8_t* data = frameBuffer.data();
    uint32_t size = (uint32_t)frameBuffer.size();
    if (compress) {
        if (!platform::encodeJpeg(w, h, 3, frameBuffer.data(), jpeg))
            return;
        data = jpeg.data();
        size = (uint32_t)jpeg.size();
    }
    if (!avi.writeFrame(data, size))
        return;
    ++frames;
    bytes += size;
    // The frame just written stands for the size of the next. With a limit of 27748 and frames of
    // 9216, the third brings bytes to 27648, and 36864 would be too much, so a new file starts.
    // Only frame data is counted, not the AVI's own headers.
    if (bytes + size > (int64_t)fileLimit) {
        AVICaptureOptions again = options;
        startAVI(again);
    }
}

void Capturer::endAVI() {
    if (avi.isOpen())
        avi.close();
    frameBuffer.clear();
    frameBuffer.shrink_to_fit();
}

// The pointer holds until the next startAVI, which grabFrame may also call; copy the name to keep
// it.
const char* Capturer::getFileName() {
    return aviName.c_str();
}

void Capturer::setFileLimit(uint32_t limit) {
    fileLimit = limit ? limit : FILE_LIMIT;
}
