#pragma once

#include <cstdint>

// A stream of 16-bit sound blocks played through OpenAL, for the video
// player's sound. It shares the OpenAL context of the sound back-end when one
// is current, else opens the default device. Any thread may queue; the
// stream holds a bounded number of blocks and refuses more.
namespace platform {

class AudioStream {
public:
    static constexpr int MAX_QUEUED = 48;

    AudioStream();
    ~AudioStream();
    AudioStream(const AudioStream&) = delete;
    AudioStream& operator=(const AudioStream&) = delete;

    // False when there is no sound output; the stream then stays closed.
    bool open(int sampleRate, int channels);
    void close();
    bool isOpen() const;
    // Queues frames x channels samples; false (the block is dropped) when the
    // stream is closed or full.
    bool queue(const int16_t* samples, int frames);
    void pause();
    void resume();
    // Stops and drops every queued block.
    void reset();
    // Blocks queued and not yet played.
    int pending();

private:
    struct State;
    State* s;
};

} // namespace platform
