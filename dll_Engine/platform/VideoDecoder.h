#pragma once

#include <cstdint>
#include <vector>

// A video file decoded with FFmpeg: pictures as 24-bit RGB (top row first),
// sound as interleaved 16-bit samples (one or two channels). Used by one
// thread at a time.
namespace platform {

class VideoDecoder {
public:
    enum Kind { END = 0, VIDEO = 1, AUDIO = 2 };

    VideoDecoder();
    ~VideoDecoder();
    VideoDecoder(const VideoDecoder&) = delete;
    VideoDecoder& operator=(const VideoDecoder&) = delete;

    // Opens the file and its first video and sound streams; false when the
    // file cannot be read or holds neither.
    bool open(const char* path);
    void close();
    bool isOpen() const;

    bool hasVideo() const;
    int getWidth() const { return width; }
    int getHeight() const { return height; }
    bool hasAudio() const;
    int getSampleRate() const { return sampleRate; }
    int getChannels() const { return channels; }
    // The length of the file in seconds (0 when unknown).
    double getDuration() const;

    // Decodes on to the next picture or block of sound; time is its start in
    // seconds. END at the end of the file or on a decoding error.
    Kind next(double* time);
    // The last picture: width x height x 3 bytes.
    const uint8_t* getPicture() const { return picture.data(); }
    // The last block of sound: getSoundFrames() x getChannels() samples.
    const int16_t* getSound() const { return sound.data(); }
    int getSoundFrames() const { return channels ? (int)(sound.size() / channels) : 0; }

    // Back to the start of the file.
    bool rewind();

private:
    struct State;
    State* s;
    int width = 0;
    int height = 0;
    int sampleRate = 0;
    int channels = 0;
    std::vector<uint8_t> picture;
    std::vector<int16_t> sound;
};

} // namespace platform
