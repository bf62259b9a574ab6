/*
 * Feeds blocks of 16-bit samples to one OpenAL source. Each queue() call copies its block into a
 * new AL buffer and appends it; played buffers are freed on the next queue(), pending(), reset()
 * or close(), as there is no thread for it here. A mutex in State guards the source and the paused
 * flag across these calls, and open() has to succeed before blocks are accepted.
 */
#include "platform/AudioStream.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <mutex>

namespace platform {

struct AudioStream::State {
    std::mutex lock;
    ALCdevice* ownDevice = nullptr;
    ALCcontext* ownContext = nullptr;
    ALuint source = 0;
    bool open = false;
    bool paused = false;
    int rate = 0;
    ALenum format = AL_FORMAT_MONO16;
    int channels = 1;

    // Frees the blocks the source has played.
    void unqueuePlayed() {
        ALint done = 0;
        alGetSourcei(source, AL_BUFFERS_PROCESSED, &done);
        while (done-- > 0) {
            ALuint b = 0;
            alSourceUnqueueBuffers(source, 1, &b);
            alDeleteBuffers(1, &b);
        }
    }
    void dropAll() {
        // Stopping a playing or paused source marks its whole queue as processed, which lets
        // unqueuePlayed() free blocks that were not heard yet.
        alSourceStop(source);
        unqueuePlayed();
        alSourcei(source, AL_BUFFER, 0);
    }
};

AudioStream::AudioStream() : s(new State()) {}

AudioStream::~AudioStream() {
    close();
    delete s;
}

bool AudioStream::open(int sampleRate, int channels) {
    // Called before the lock is taken, because close() locks the same non-recursive mutex.
    close();
    std::lock_guard<std::mutex> g(s->lock);
    if (sampleRate <= 0 || channels < 1 || channels > 2)
        return false;
    // A context that is already current is borrowed. ownDevice and ownContext are set only when
    // the stream opens its own, so close() leaves a borrowed one alone.
    if (!alcGetCurrentContext()) {
        s->ownDevice = alcOpenDevice(nullptr);
        if (!s->ownDevice)
            return false;
        s->ownContext = alcCreateContext(s->ownDevice, nullptr);
        if (!s->ownContext || !alcMakeContextCurrent(s->ownContext)) {
            if (s->ownContext)
                alcDestroyContext(s->ownContext);
            alcCloseDevice(s->ownDevice);
            s->ownContext = nullptr;
            s->ownDevice = nullptr;
            return false;
        }
    }
    alGetError();
    alGenSources(1, &s->source);
    if (alGetError() != AL_NO_ERROR)
        return false;
    // Placed at the listener itself, so that distance and listener movement do not change a mono
    // stream's volume.
    alSourcei(s->source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(s->source, AL_POSITION, 0.0f, 0.0f, 0.0f);
    s->rate = sampleRate;
    s->channels = channels;
    s->format = channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
    s->open = true;
    s->paused = false;
    return true;
}

void AudioStream::close() {
    std::lock_guard<std::mutex> g(s->lock);
    if (s->open) {
        s->dropAll();
        alDeleteSources(1, &s->source);
        s->source = 0;
        s->open = false;
    }
    if (s->ownContext) {
        if (alcGetCurrentContext() == s->ownContext)
            alcMakeContextCurrent(nullptr);
        alcDestroyContext(s->ownContext);
        s->ownContext = nullptr;
    }
    if (s->ownDevice)
        alcCloseDevice(s->ownDevice);
    s->ownDevice = nullptr;
}

bool AudioStream::isOpen() const {
    return s->open;
}

bool AudioStream::queue(const int16_t* samples, int frames) {
    std::lock_guard<std::mutex> g(s->lock);
    if (!s->open || !samples || frames <= 0)
        return false;
    // Played blocks go first, so that only waiting ones count against MAX_QUEUED.
    s->unqueuePlayed();
    ALint queued = 0;
    alGetSourcei(s->source, AL_BUFFERS_QUEUED, &queued);
    if (queued >= MAX_QUEUED)
        return false;
    alGetError();
    ALuint b = 0;
    alGenBuffers(1, &b);
    // The size is in bytes: 1024 stereo frames are 1024 * 2 * 2 = 4096.
    alBufferData(b, s->format, samples, frames * s->channels * (ALsizei)sizeof(int16_t), s->rate);
    alSourceQueueBuffers(s->source, 1, &b);
    if (alGetError() != AL_NO_ERROR) {
        alDeleteBuffers(1, &b);
        return false;
    }
    ALint state = 0;
    alGetSourcei(s->source, AL_SOURCE_STATE, &state);
    // The source is not playing before the first block and after it has run dry, so a new block
    // starts it again. While paused, blocks only collect until resume().
    if (!s->paused && state != AL_PLAYING)
        alSourcePlay(s->source);
    return true;
}

void AudioStream::pause() {
    std::lock_guard<std::mutex> g(s->lock);
    s->paused = true;
    if (s->open)
        alSourcePause(s->source);
}

void AudioStream::resume() {
    std::lock_guard<std::mutex> g(s->lock);
    s->paused = false;
    if (s->open)
        alSourcePlay(s->source);
}

void AudioStream::reset() {
    std::lock_guard<std::mutex> g(s->lock);
    if (s->open)
        s->dropAll();
}

int AudioStream::pending() {
    std::lock_guard<std::mutex> g(s->lock);
    if (!s->open)
        return 0;
    s->unqueuePlayed();
    ALint queued = 0;
    alGetSourcei(s->source, AL_BUFFERS_QUEUED, &queued);
    return queued;
}

} // namespace platform
