/*
 * Decodes sound files from memory: open() reads the whole file into bytes, and libsndfile then
 * reads it through the static callbacks, which share position as their cursor. The object's own
 * address is handed to libsndfile, so it must stay in place while a file is open. read() continues
 * from the last decoded frame until rewind() goes back to the start.
 */
#include "SampleFile.h"

#include <cstring>

#include "foundation/File.h"

SampleFile::~SampleFile() {
    close();
}

sf_count_t SampleFile::ioLength(void* self) {
    return (sf_count_t) static_cast<SampleFile*>(self)->bytes.size();
}

sf_count_t SampleFile::ioSeek(sf_count_t offset, int whence, void* self) {
    SampleFile* f = static_cast<SampleFile*>(self);
    sf_count_t size = (sf_count_t)f->bytes.size();
    sf_count_t to = whence == SEEK_SET ? offset : whence == SEEK_CUR ? f->position + offset : size + offset;
    // Clamped to the data: seeking to 120 in a file of 100 bytes lands on 100, where reads return
    // 0.
    f->position = to < 0 ? 0 : to > size ? size : to;
    return f->position;
}

sf_count_t SampleFile::ioRead(void* out, sf_count_t count, void* self) {
    SampleFile* f = static_cast<SampleFile*>(self);
    sf_count_t left = (sf_count_t)f->bytes.size() - f->position;
    if (count > left)
        count = left;
    if (count <= 0)
        return 0;
    std::memcpy(out, f->bytes.data() + f->position, (size_t)count);
    f->position += count;
    return count;
}

sf_count_t SampleFile::ioWrite(const void*, sf_count_t, void*) {
    return 0;
}

sf_count_t SampleFile::ioTell(void* self) {
    return static_cast<SampleFile*>(self)->position;
}

bool SampleFile::open(const std::string& path) {
    close();
    File in;
    if (!in.open(path.c_str(), File::READ, File::BINARY))
        return false;
    int size = in.getSize();
    if (size <= 0)
        return false;
    bytes.resize((size_t)size);
    if (in.read(bytes.data(), 1, size) != size) {
        bytes.clear();
        return false;
    }
    position = 0;
    static SF_VIRTUAL_IO io = {ioLength, ioSeek, ioRead, ioWrite, ioTell};
    info = SF_INFO{};
    file = sf_open_virtual(&io, SFM_READ, &info, this);
    if (!file)
        return false;
    // Callers have formats for one or two channels only, and getDuration() divides by the rate.
    if (info.channels < 1 || info.channels > 2 || info.samplerate <= 0 || info.frames < 0) {
        close();
        return false;
    }
    return true;
}

// The handle is closed before the bytes its callbacks read are released. Calling this twice is
// harmless.
void SampleFile::close() {
    if (file)
        sf_close(file);
    file = nullptr;
    bytes.clear();
    bytes.shrink_to_fit();
    position = 0;
}

long long SampleFile::read(short* out, long long frames) {
    if (!file || frames <= 0)
        return 0;
    return sf_readf_short(file, out, frames);
}

bool SampleFile::readAll(std::vector<short>& out, bool mono) {
    if (!file)
        return false;
    // Decoded in chunks: a broken header's frame count is never trusted for
    // the size of the buffer.
    const long long CHUNK = 65536;
    std::vector<short> all;
    long long got = 0;
    for (;;) {
        all.resize((size_t)(got + CHUNK) * info.channels);
        long long n = read(all.data() + (size_t)got * info.channels, CHUNK);
        if (n <= 0)
            break;
        // Counts frames actually decoded; the last resize cuts off the unused part of the final
        // chunk.
        got += n;
    }
    all.resize((size_t)got * info.channels);
    if (mono && info.channels == 2) {
        out.resize((size_t)got);
        for (long long i = 0; i < got; ++i)
            out[i] = (short)(((int)all[2 * i] + (int)all[2 * i + 1]) / 2);
    } else {
        out.swap(all);
    }
    return true;
}

void SampleFile::rewind() {
    if (file)
        sf_seek(file, 0, SEEK_SET);
}
