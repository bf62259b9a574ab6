/*
 * Finds the length of a RIFF/WAVE sample by walking its chunks, without decoding any sound. The
 * result is a frame count and a rate, so the seconds are frames divided by rate. readFile loads
 * the whole file and hands the bytes to read. Both clear the results first, so a failed call
 * leaves two zeros.
 */
#include "sound/SampleLength.h"

#include "foundation/File.h"

#include <cstring>
#include <vector>

namespace {

// Puts the little-endian bytes together one by one, so neither the machine's byte order nor the
// pointer's alignment matters. The bytes 44 ac 00 00 (hex) give 44100.
uint32_t u32(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint16_t u16(const unsigned char* p) {
    return uint16_t(p[0] | p[1] << 8);
}

enum : uint16_t { PCM = 1, IEEE_FLOAT = 3, EXTENSIBLE = 0xfffe };

// A sample file larger than this is no speech the game times.
constexpr std::size_t MAX_FILE_BYTES = std::size_t(256) << 20;

} // namespace

bool SampleLength::read(const unsigned char* data, std::size_t size) {
    frames = 0;
    rate = 0;
    if (!data || size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0)
        return false;
    // The form's own size may run past a file cut short; the chunks inside
    // are read only as far as the bytes go.
    std::size_t end = size;
    const uint32_t form = u32(data + 4);
    // The form's size counts from byte 8, hence the added 8. A size below 4 could not even cover
    // "WAVE", so it is ignored and the byte count stands.
    if (form >= 4 && std::size_t(form) + 8 < end)
        end = std::size_t(form) + 8;
    bool haveFormat = false, haveData = false, haveFact = false;
    uint16_t encoding = 0, blockAlign = 0;
    uint32_t sampleRate = 0, dataBytes = 0, factFrames = 0;
    std::size_t at = 12;
    // The offset never passes end, which keeps this unsigned subtraction from wrapping; eight
    // bytes are the least a chunk header takes.
    while (end - at >= 8) {
        const unsigned char* chunk = data + at;
        const uint32_t length = u32(chunk + 4);
        const std::size_t room = end - at - 8;
        if (std::memcmp(chunk, "data", 4) == 0) {
            // A data chunk cut short plays what is there.
            dataBytes = length <= room ? length : uint32_t(room);
            haveData = true;
        } else if (length > room) {
            // Only the data chunk may run past the end; any other chunk that does so makes the
            // file unreadable.
            return false;
        } else if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (length < 16)
                return false;
            // Offsets count from the chunk's start, so its eight header bytes are included: the
            // encoding at 8, the rate at 12, the block size at 20.
            encoding = u16(chunk + 8);
            sampleRate = u32(chunk + 12);
            blockAlign = u16(chunk + 20);
            haveFormat = true;
        } else if (std::memcmp(chunk, "fact", 4) == 0) {
            if (length < 4)
                return false;
            factFrames = u32(chunk + 8);
            haveFact = true;
        }
        if (length >= room)
            break;
        // Chunks start on even offsets.
        const std::size_t step = 8 + std::size_t(length) + (length & 1u);
        if (step > end - at)
            break;
        // A chunk of 5 bytes moves the offset by 14: 8 of header, 5 of content and 1 of padding.
        at += step;
    }
    if (!haveFormat || !haveData || sampleRate == 0)
        return false;
    // In these encodings one block is one frame, so 176400 bytes in blocks of 4 make 44100 frames.
    // A partial frame at the end is dropped by the division.
    if (encoding == PCM || encoding == IEEE_FLOAT || encoding == EXTENSIBLE) {
        if (blockAlign == 0)
            return false;
        frames = dataBytes / blockAlign;
    } else if (haveFact) {
        // In other encodings a block may pack many frames, so the byte count tells nothing and the
        // fact chunk must give the number.
        frames = factFrames;
    } else {
        return false;
    }
    rate = sampleRate;
    return true;
}

bool SampleLength::readFile(const char* path) {
    frames = 0;
    rate = 0;
    File file;
    if (!path || !file.open(path, File::READ, File::BINARY))
        return false;
    const int size = file.getSize();
    // Checked before the buffer is allocated, so an oversized file costs no memory.
    if (size <= 0 || std::size_t(size) > MAX_FILE_BYTES)
        return false;
    std::vector<unsigned char> bytes(static_cast<std::size_t>(size));
    if (file.read(bytes.data(), 1, size) != size)
        return false;
    return read(bytes.data(), bytes.size());
}
