#pragma once

// The sound back-end "FModSoundManager" over OpenAL Soft.
//
// Samples are decoded with libsndfile. Short ones become one OpenAL buffer
// each (mixed down to mono so that OpenAL can place them in 3-D); samples
// marked for streaming, or longer than STREAM_SECONDS, are decoded while they
// play through a small queue of buffers. Every frame advance() starts the new
// sounds on OpenAL sources, copies positions, volumes and the listener, refills
// the streams and frees the slots of the sounds that ended. Categories whose
// flag is 1 play beside the listener (music, speech) with the music volume;
// the others are placed in 3-D with the effects volume, attenuated by
// OpenAL's inverse-distance model.
//
// Without a sound device the second init (false) runs on OpenAL Soft's
// loopback device, rendered into nothing at the pace of the clock, so sounds
// play out and end as they would on a device. When even that fails the
// manager runs on silently: every sound ends in the frame after it started.

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <memory>
#include <string>
#include <vector>

#include "sound/SoundManager.h"

class SampleFile;

class OpenALSoundManager : public SoundManager {
public:
    static constexpr int STREAM_SECONDS = 10;

    OpenALSoundManager();
    ~OpenALSoundManager() override;

    unsigned createBuffer(const char* name) override;
    float getBufferDuration(unsigned buffer) override;
    void releaseBuffer(const char* name) override;
    unsigned createBufferEx(const ExtendedProtoSound& proto) override;
    void muteAllSounds(bool mute) override;
    void muteCategories(int mask, bool mute) override;
    bool init(bool firstTry) override;
    bool advance() override;

    // True when the output is the loopback device without a sound device.
    bool isLoopback() const { return renderSamples != nullptr; }
    // The loopback output renders as much sound as this clock (in seconds)
    // says has passed; null is the monotonic clock. Set it before init.
    void setLoopbackClock(double (*clock)()) { loopbackClock = clock; }
    // When set, what the loopback output renders is appended there
    // (interleaved left and right, 16 bits, LOOPBACK_RATE frames a second).
    void setLoopbackCapture(std::vector<short>* out) { loopbackCapture = out; }

    static constexpr int LOOPBACK_RATE = 44100;

private:
    struct Sample {
        std::string name;
        std::string path;
        ALuint buffer = 0;
        bool loaded = false;
        bool stream = false;
        float duration = 0.0f;
        float referenceDistance = 1.0f;
        float volume = 1.0f;
        int loops = 1;
        bool is3D = true;
    };
    struct Channel {
        bool used = false;
        ALuint source = 0;
        int slot = -1;
        int sample = -1;
        bool positional = true;
        bool music = false;
        int categoryId = 0;
        std::unique_ptr<SampleFile> stream;
        ALuint streamBuffers[4] = {};
        bool streamEnded = false;
        int loopsLeft = 0;
    };

    int findSample(const char* name) const;
    unsigned addSample(const char* name, bool stream, const ExtendedProtoSound* ex);
    bool loadSample(Sample& s);
    void unloadSample(Sample& s);
    std::string samplePath(const char* name) const;
    bool startSound(int slot);
    void stopChannel(int channel);
    bool fillStreamBuffer(Channel& c, ALuint buffer);
    void refillStream(Channel& c);
    void applyGain(int channel);
    void applyListener();
    void shutdownOutput();
    bool openContext(const ALCint* attributes);
    bool openLoopback();
    void renderLoopback();

    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    std::vector<Sample> samples;
    std::vector<Channel> channels;
    int mutedCategories = 0;
    bool mutedAll = false;
    LPALCRENDERSAMPLESSOFT renderSamples = nullptr;
    double lastRender = 0.0;
    double (*loopbackClock)() = nullptr;
    std::vector<short>* loopbackCapture = nullptr;
    std::vector<short> scratch;
};
