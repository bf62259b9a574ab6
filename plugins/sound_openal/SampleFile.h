#pragma once

#include <sndfile.h>

#include <string>
#include <vector>

// A sound file (WAV, Ogg Vorbis and whatever else libsndfile reads) opened
// for decoding into 16-bit samples. The file's bytes come through the
// engine's File, so samples are found on disk or in the indexed archives.
class SampleFile {
public:
    SampleFile() = default;
    ~SampleFile();
    SampleFile(const SampleFile&) = delete;
    SampleFile& operator=(const SampleFile&) = delete;

    bool open(const std::string& path);
    void close();

    int getChannels() const { return info.channels; }
    int getRate() const { return info.samplerate; }
    float getDuration() const {
        return info.samplerate > 0 ? (float)((double)info.frames / info.samplerate) : 0.0f;
    }

    // Decodes up to frames frames, interleaved; returns the frames read.
    long long read(short* out, long long frames);
    // Decodes the whole file, mixed down to one channel when mono is true.
    bool readAll(std::vector<short>& out, bool mono);
    void rewind();

private:
    static sf_count_t ioLength(void* self);
    static sf_count_t ioSeek(sf_count_t offset, int whence, void* self);
    static sf_count_t ioRead(void* out, sf_count_t count, void* self);
    static sf_count_t ioWrite(const void* in, sf_count_t count, void* self);
    static sf_count_t ioTell(void* self);

    SNDFILE* file = nullptr;
    SF_INFO info = {};
    std::vector<unsigned char> bytes;
    sf_count_t position = 0;
};
