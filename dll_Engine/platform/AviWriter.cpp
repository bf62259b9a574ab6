/*
 * Writes an AVI file front to back in one pass. open() lays down the headers with zeros where
 * sizes and counts are not known yet and remembers those positions; writeFrame() appends a chunk
 * and notes its place in memory; close() writes these notes as the index and fills in the zeros. A
 * failed write sets a flag that lasts until the next open() and makes later frames and close()
 * report failure.
 */
#include "platform/AviWriter.h"

namespace platform {

namespace {
const uint32_t AVIF_HASINDEX = 0x10;
const uint32_t AVIIF_KEYFRAME = 0x10;
} // namespace

AviWriter::~AviWriter() {
    close();
}

void AviWriter::put32(uint32_t v) {
    // RIFF numbers are little-endian, so the bytes are split out by hand and do not depend on the
    // machine: 56 is written as 38 00 00 00 in hex.
    unsigned char b[4] = {(unsigned char)v, (unsigned char)(v >> 8), (unsigned char)(v >> 16),
                          (unsigned char)(v >> 24)};
    if (fwrite(b, 1, 4, file) != 4)
        failed = true;
}

void AviWriter::put16(uint16_t v) {
    unsigned char b[2] = {(unsigned char)v, (unsigned char)(v >> 8)};
    if (fwrite(b, 1, 2, file) != 2)
        failed = true;
}

void AviWriter::putTag(const char* tag) {
    if (fwrite(tag, 1, 4, file) != 4)
        failed = true;
}

void AviWriter::patch32(long at, uint32_t v) {
    // The position is restored afterwards, so a patch does not disturb sequential writing.
    long here = ftell(file);
    fseek(file, at, SEEK_SET);
    put32(v);
    fseek(file, here, SEEK_SET);
}

bool AviWriter::open(const char* path, int width, int height, int fps, int bitCount, Codec codec) {
    close();
    if (!path || width <= 0 || height <= 0 || fps <= 0)
        return false;
    file = fopen(path, "wb");
    if (!file)
        return false;
    failed = false;
    index.clear();
    const uint32_t frameBytes = (uint32_t)width * (uint32_t)height * 3;
    const char* handler = codec == MJPEG ? "MJPG" : "DIB ";

    putTag("RIFF");
    riffSize = ftell(file);
    put32(0);
    putTag("AVI ");

    // hdrl: avih (56) + strl (4 + strh 8+56 + strf 8+44) + its tag
    const uint32_t strfSize = 44;
    // With strfSize 44 this is 4 + 64 + 52 = 120, and the enclosing hdrl list comes to 4 + 64 +
    // 128 = 196. A field added below must be counted here too, or readers lose their place.
    const uint32_t strlSize = 4 + (8 + 56) + (8 + strfSize);
    putTag("LIST");
    put32(4 + (8 + 56) + (8 + strlSize));
    putTag("hdrl");
    putTag("avih");
    put32(56);
    put32((uint32_t)(1000000 / fps)); // microseconds a frame
    put32(frameBytes * (uint32_t)fps);
    put32(0);
    put32(AVIF_HASINDEX);
    totalFrames = ftell(file);
    put32(0);
    put32(0);
    put32(1); // streams
    put32(frameBytes);
    put32((uint32_t)width);
    put32((uint32_t)height);
    for (int i = 0; i < 4; ++i)
        put32(0);

    putTag("LIST");
    put32(strlSize);
    putTag("strl");
    putTag("strh");
    put32(56);
    putTag("vids");
    putTag(handler);
    put32(0); // flags
    put16(0); // priority
    put16(0); // language
    put32(0); // initial frames
    put32(1); // scale
    put32((uint32_t)fps);
    put32(0); // start
    streamLength = ftell(file);
    put32(0);
    put32(frameBytes);
    put32(0xFFFFFFFFu); // default quality
    put32(0);           // sample size
    put16(0);
    put16(0);
    put16((uint16_t)width);
    put16((uint16_t)height);

    // The bitmap header with room to 44 bytes, its size field saying so.
    putTag("strf");
    put32(strfSize);
    put32(strfSize);
    put32((uint32_t)width);
    put32((uint32_t)height);
    put16(1);
    put16((uint16_t)bitCount);
    if (codec == MJPEG)
        putTag("MJPG");
    else
        put32(0); // no compression
    put32(frameBytes);
    for (int i = 0; i < 5; ++i)
        put32(0);

    putTag("LIST");
    moviSize = ftell(file);
    put32(0);
    moviStart = ftell(file);
    putTag("movi");
    if (failed) {
        fclose(file);
        file = nullptr;
        return false;
    }
    return true;
}

bool AviWriter::writeFrame(const uint8_t* data, uint32_t size) {
    if (!file || (!data && size))
        return false;
    Entry e;
    // Index offsets count from the "movi" tag, so the first frame is at 4. If it has 5 bytes, the
    // second is at 4 + 8 + 5 + 1 = 18.
    e.offset = (uint32_t)(ftell(file) - moviStart);
    e.size = size;
    putTag("00db");
    put32(size);
    if (size && fwrite(data, 1, size, file) != size)
        failed = true;
    // RIFF chunks start at even offsets; the pad byte is not part of the size written above.
    if (size & 1)
        fputc(0, file);
    if (failed)
        return false;
    index.push_back(e);
    return true;
}

bool AviWriter::close() {
    if (!file)
        return false;
    // Taken before the index is written, because the movi list must end where idx1 begins. Its
    // size includes the "movi" tag, while the RIFF size leaves out the file's first 8 bytes.
    long moviEnd = ftell(file);
    putTag("idx1");
    put32((uint32_t)(index.size() * 16));
    for (const Entry& e : index) {
        putTag("00db");
        put32(AVIIF_KEYFRAME);
        put32(e.offset);
        put32(e.size);
    }
    long end = ftell(file);
    patch32(moviSize, (uint32_t)(moviEnd - moviStart));
    patch32(riffSize, (uint32_t)(end - 8));
    patch32(totalFrames, (uint32_t)index.size());
    patch32(streamLength, (uint32_t)index.size());
    bool ok = !failed && fclose(file) == 0;
    file = nullptr;
    return ok;
}

} // namespace platform
