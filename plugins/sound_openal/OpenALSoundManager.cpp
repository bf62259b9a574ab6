/*
 * Turns the sound slots kept by the base class into OpenAL sources, one pass over the slots per
 * advance(). Samples sit in a list that only grows, so a buffer number, which is the list index
 * plus one, keeps its meaning after a release. startSound() ties a slot to a sample through a
 * channel, and stopChannel() undoes that tie on both sides; slot and channel refer to each other
 * by index. While context is null no sound can start, and advance() deletes the slots of new
 * sounds.
 */
#include "OpenALSoundManager.h"

#include <strings.h>

#include <algorithm>
#include <cstring>

#include "SampleFile.h"
#include "sound/PlayingSound.h"
#include "platform/Time.h"

namespace {

// At 44100 frames a second a chunk lasts about 0.19 s, so the four queued buffers of a stream
// cover roughly 0.74 s between refills.
const long long STREAM_CHUNK_FRAMES = 8192;

void setVector(ALuint source, ALenum param, const float* v) {
    alSource3f(source, param, v[0], v[1], v[2]);
}

bool isZero(const float* v) {
    return v[0] == 0.0f && v[1] == 0.0f && v[2] == 0.0f;
}

} // namespace

OpenALSoundManager::OpenALSoundManager() = default;

OpenALSoundManager::~OpenALSoundManager() {
    shutdownOutput();
}

// Sources go first, then the buffers they held, then the context, then the device. stopChannel()
// and unloadSample() make their OpenAL calls only while context is set, so it is cleared after
// them.
void OpenALSoundManager::shutdownOutput() {
    if (context) {
        for (size_t i = 0; i < channels.size(); ++i)
            stopChannel((int)i);
        for (Sample& s : samples)
            unloadSample(s);
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context);
        context = nullptr;
    }
    if (device)
        alcCloseDevice(device);
    device = nullptr;
    renderSamples = nullptr;
}

// Expects device to be open already. On failure it closes the device and clears every output
// field, which lets init() go on to the loopback or be called again.
bool OpenALSoundManager::openContext(const ALCint* attributes) {
    context = alcCreateContext(device, attributes);
    if (!context || !alcMakeContextCurrent(context)) {
        if (context)
            alcDestroyContext(context);
        context = nullptr;
        alcCloseDevice(device);
        device = nullptr;
        renderSamples = nullptr;
        return false;
    }
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    // Brings in a mute or listener position that was set before there was a context to receive it.
    applyListener();
    return true;
}

bool OpenALSoundManager::openLoopback() {
    if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback"))
        return false;
    auto open = (LPALCLOOPBACKOPENDEVICESOFT)alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT");
    auto render = (LPALCRENDERSAMPLESSOFT)alcGetProcAddress(nullptr, "alcRenderSamplesSOFT");
    if (!open || !render)
        return false;
    device = open(nullptr);
    if (!device)
        return false;
    // Pairs of key and value, ended by 0. Stereo shorts must match scratch, which holds two shorts
    // per frame.
    const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT,
                                 ALC_STEREO_SOFT,
                                 ALC_FORMAT_TYPE_SOFT,
                                 ALC_SHORT_SOFT,
                                 ALC_FREQUENCY,
                                 LOOPBACK_RATE,
                                 0};
    // Set before openContext() because that method clears it again on failure; isLoopback() and
    // advance() take a non-null value to mean loopback output.
    renderSamples = render;
    if (!openContext(attributes))
        return false;
    // The clock starts here, so the first render does not cover time from before the output
    // existed.
    lastRender = loopbackClock ? loopbackClock() : platform::monotonicSeconds();
    return true;
}

// The first try accepts only a real device and reports false without one; the loopback is open to
// a later call with false. A call with a context already open changes nothing.
bool OpenALSoundManager::init(bool firstTry) {
    if (context)
        return true;
    device = alcOpenDevice(nullptr);
    if (device && openContext(nullptr))
        return true;
    return !firstTry && openLoopback();
}

// The loopback output plays what the clock says has passed since the last frame.
void OpenALSoundManager::renderLoopback() {
    double now = loopbackClock ? loopbackClock() : platform::monotonicSeconds();
    // One call renders at most 0.25 s. After a gap of 0.4 s it renders 11025 frames and leaves
    // 0.15 s for the next call; after a gap of 1 s the remaining 0.75 s is over the limit and is
    // dropped below.
    double elapsed = std::min(now - lastRender, 0.25);
    int frames = elapsed > 0.0 ? (int)(elapsed * LOOPBACK_RATE) : 0;
    if (frames <= 0)
        return;
    // Moves on by the whole frames rendered rather than to now, so the fraction of a frame cut off
    // by the cast is carried over and the sound does not drift behind the clock.
    lastRender += (double)frames / LOOPBACK_RATE;
    if (now - lastRender > 0.25)
        lastRender = now;
    scratch.resize((size_t)frames * 2);
    renderSamples(device, scratch.data(), frames);
    if (loopbackCapture)
        loopbackCapture->insert(loopbackCapture->end(), scratch.begin(), scratch.end());
}

// ---- samples ----------------------------------------------------------------

std::string OpenALSoundManager::samplePath(const char* name) const {
    std::string n = name;
    std::replace(n.begin(), n.end(), '\\', '/');
    const char* base = getSoundsPath();
    if (!base[0] || n[0] == '/')
        return n;
    std::string path = base;
    if (path.back() != '/')
        path += '/';
    return path + n;
}

// Ignores case, so two spellings of a name share one sample and one buffer number.
int OpenALSoundManager::findSample(const char* name) const {
    for (size_t i = 0; i < samples.size(); ++i)
        if (strcasecmp(samples[i].name.c_str(), name) == 0)
            return (int)i;
    return -1;
}

bool OpenALSoundManager::loadSample(Sample& s) {
    if (s.loaded)
        return true;
    SampleFile f;
    if (!f.open(s.path))
        return false;
    s.duration = f.getDuration();
    // Length alone can turn streaming on, and nothing turns it off again. A streamed sample gets
    // no buffer here: the file is opened just to check it and read its duration, and each channel
    // opens its own copy.
    if (f.getDuration() > STREAM_SECONDS)
        s.stream = true;
    if (context && !s.stream) {
        std::vector<short> pcm;
        f.readAll(pcm, true);
        // Clears any older error, so the check below reports on this upload alone.
        alGetError();
        alGenBuffers(1, &s.buffer);
        alBufferData(s.buffer, AL_FORMAT_MONO16, pcm.data(), (ALsizei)(pcm.size() * sizeof(short)),
                     f.getRate());
        if (alGetError() != AL_NO_ERROR) {
            alDeleteBuffers(1, &s.buffer);
            s.buffer = 0;
            return false;
        }
    }
    s.loaded = true;
    return true;
}

// The list entry stays, with its name, path and settings, so startSound() can load the sample
// again under the same number. Streamed samples have no buffer here, and channels playing them
// carry on.
void OpenALSoundManager::unloadSample(Sample& s) {
    if (s.buffer && context) {
        // A buffer still attached to a source cannot go: stop those first.
        for (size_t i = 0; i < channels.size(); ++i)
            if (channels[i].used && &samples[channels[i].sample] == &s)
                stopChannel((int)i);
        alDeleteBuffers(1, &s.buffer);
    }
    s.buffer = 0;
    s.loaded = false;
}

// Returns 0 on failure, otherwise the list index plus one. An entry whose file fails to load is
// kept, so a later call with the same name tries again at the same index.
unsigned OpenALSoundManager::addSample(const char* name, bool stream, const ExtendedProtoSound* ex) {
    if (!name || !name[0])
        return 0;
    int i = findSample(name);
    if (i < 0) {
        Sample s;
        s.name = name;
        s.path = samplePath(name);
        samples.push_back(s);
        i = (int)samples.size() - 1;
    }
    Sample& s = samples[i];
    if (ex) {
        // A distance of zero or less falls back to 1, since the inverse-distance model scales its
        // attenuation by this value.
        s.referenceDistance = ex->distance > 0.0f ? ex->distance : 1.0f;
        s.volume = ex->volume;
        s.loops = ex->loops;
        s.is3D = ex->is3D;
    }
    if (stream)
        s.stream = true;
    if (!loadSample(s))
        return 0;
    return (unsigned)i + 1;
}

unsigned OpenALSoundManager::createBuffer(const char* name) {
    return addSample(name, false, nullptr);
}

unsigned OpenALSoundManager::createBufferEx(const ExtendedProtoSound& proto) {
    // One byte longer than the field, because a name that fills the whole array has no terminator
    // of its own.
    char name[sizeof(proto.sampleName) + 1];
    std::memcpy(name, proto.sampleName, sizeof(proto.sampleName));
    name[sizeof(proto.sampleName)] = 0;
    return addSample(name, proto.isStream, &proto);
}

float OpenALSoundManager::getBufferDuration(unsigned buffer) {
    if (buffer == 0 || buffer > samples.size())
        return 0.0f;
    return samples[buffer - 1].duration;
}

void OpenALSoundManager::releaseBuffer(const char* name) {
    if (!name)
        return;
    int i = findSample(name);
    if (i >= 0)
        unloadSample(samples[i]);
}

// ---- muting and gains -------------------------------------------------------

void OpenALSoundManager::muteAllSounds(bool mute) {
    mutedAll = mute;
    applyListener();
}

// Category ids are tested as bits: with 5 muted, unmuting mask 1 leaves 4. Muted sounds keep
// playing at gain 0, so they are heard mid-way when unmuted.
void OpenALSoundManager::muteCategories(int mask, bool mute) {
    if (mute)
        mutedCategories |= mask;
    else
        mutedCategories &= ~mask;
    for (size_t i = 0; i < channels.size(); ++i)
        applyGain((int)i);
}

void OpenALSoundManager::applyGain(int channel) {
    if (!context || channel < 0 || channel >= (int)channels.size())
        return;
    Channel& c = channels[channel];
    if (!c.used)
        return;
    PlayingSound* ps = getSlot(c.slot);
    const SoundMixer& m = getMixer();
    float gain = ps ? ps->volume : 1.0f;
    // The factors multiply: a sound at 0.5, a sample at 0.8 and an effects volume of 0.5 give 0.2.
    // Master volume is left out because the listener gain carries it.
    gain *= samples[c.sample].volume * (c.music ? m.getMusicVolume() : m.getSfxVolume());
    if (c.categoryId & mutedCategories)
        gain = 0.0f;
    // OpenAL rejects a negative gain and would keep the old one.
    alSourcef(c.source, AL_GAIN, std::max(0.0f, gain));
}

void OpenALSoundManager::applyListener() {
    if (!context)
        return;
    alListenerf(AL_GAIN, mutedAll ? 0.0f : getMixer().getMasterVolume());
    alListenerfv(AL_POSITION, getListenerPos());
    alListenerfv(AL_VELOCITY, getListenerVel());
    const float* f = getListenerForward();
    const float* u = getListenerUp();
    // Looks down -z with +y up. This stands in when either listener vector is zero, since a zero
    // vector gives no direction.
    float orient[6] = {0.0f, 0.0f, -1.0f, 0.0f, 1.0f, 0.0f};
    if (!isZero(f) && !isZero(u)) {
        for (int i = 0; i < 3; ++i) {
            orient[i] = f[i];
            orient[3 + i] = u[i];
        }
    }
    alListenerfv(AL_ORIENTATION, orient);
}

// ---- channels ---------------------------------------------------------------

bool OpenALSoundManager::fillStreamBuffer(Channel& c, ALuint buffer) {
    SampleFile& f = *c.stream;
    std::vector<short> pcm((size_t)(STREAM_CHUNK_FRAMES * f.getChannels()));
    long long got = f.read(pcm.data(), STREAM_CHUNK_FRAMES);
    // loopsLeft counts the passes including the current one, and zero or less repeats without end.
    // With 3, the first two ends of file rewind and lower it to 2 and then 1; the third ends the
    // stream.
    if (got <= 0 && c.loopsLeft != 1) {
        if (c.loopsLeft > 1)
            --c.loopsLeft;
        f.rewind();
        got = f.read(pcm.data(), STREAM_CHUNK_FRAMES);
    }
    // Also reached when a read straight after rewinding yields nothing, so an empty file ends
    // instead of looping forever.
    if (got <= 0) {
        c.streamEnded = true;
        return false;
    }
    ALenum format = f.getChannels() == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
    alBufferData(buffer, format, pcm.data(), (ALsizei)(got * f.getChannels() * sizeof(short)), f.getRate());
    alSourceQueueBuffers(c.source, 1, &buffer);
    return true;
}

void OpenALSoundManager::refillStream(Channel& c) {
    if (!c.stream || c.streamEnded)
        return;
    ALint processed = 0;
    alGetSourcei(c.source, AL_BUFFERS_PROCESSED, &processed);
    // A buffer has to leave the queue before it can be given new data, and OpenAL hands back the
    // oldest played one first.
    while (processed-- > 0) {
        ALuint b = 0;
        alSourceUnqueueBuffers(c.source, 1, &b);
        if (!fillStreamBuffer(c, b))
            break;
    }
    // A stream that ran dry between two frames starts again where it is.
    ALint state = 0, queued = 0;
    alGetSourcei(c.source, AL_SOURCE_STATE, &state);
    alGetSourcei(c.source, AL_BUFFERS_QUEUED, &queued);
    if (state == AL_STOPPED && queued > 0)
        alSourcePlay(c.source);
}

bool OpenALSoundManager::startSound(int slot) {
    PlayingSound* ps = getSlot(slot);
    ProtoSound* proto = ps ? getPrototype(ps->prototype) : nullptr;
    if (!context || !proto || proto->buffer == 0 || proto->buffer > samples.size())
        return false;
    int sampleIndex = (int)proto->buffer - 1;
    Sample& s = samples[sampleIndex];
    // Loads again a sample that releaseBuffer() dropped after the prototype was made.
    if (!loadSample(s))
        return false;

    int ch = -1;
    for (size_t i = 0; i < channels.size(); ++i)
        if (!channels[i].used) {
            ch = (int)i;
            break;
        }
    if (ch < 0) {
        // May move the whole list, so the Channel reference is taken only after this.
        channels.emplace_back();
        ch = (int)channels.size() - 1;
    }
    alGetError();
    ALuint source = 0;
    alGenSources(1, &source);
    // The chosen channel is still marked unused at this point, so failing here leaves nothing to
    // undo.
    if (alGetError() != AL_NO_ERROR)
        return false;

    Channel& c = channels[ch];
    c = Channel();
    c.used = true;
    c.source = source;
    c.slot = slot;
    c.sample = sampleIndex;
    const CategoryInfo* cat = getCategory(proto->categoryIndex);
    c.categoryId = cat ? cat->id : 0;
    c.music = cat && cat->flag == 1;
    // Music is never positional, whatever its sample says. A source that is not positional is made
    // relative to the listener and put at the origin, so moving the listener does not change it.
    c.positional = !c.music && s.is3D;
    c.loopsLeft = s.loops;
    ps->channel = ch;

    alSourcei(source, AL_SOURCE_RELATIVE, c.positional ? AL_FALSE : AL_TRUE);
    alSourcef(source, AL_REFERENCE_DISTANCE, s.referenceDistance);
    if (c.positional) {
        setVector(source, AL_POSITION, ps->position);
        setVector(source, AL_VELOCITY, ps->velocity);
        setVector(source, AL_DIRECTION, ps->direction);
    } else {
        alSource3f(source, AL_POSITION, 0.0f, 0.0f, 0.0f);
    }
    // Needs the slot, sample and category fields filled in above.
    applyGain(ch);

    if (s.stream) {
        c.stream.reset(new SampleFile());
        if (!c.stream->open(s.path)) {
            stopChannel(ch);
            return false;
        }
        alGenBuffers(4, c.streamBuffers);
        // With one pass left, a file shorter than four chunks stops the filling early; what was
        // queued still plays.
        for (ALuint b : c.streamBuffers)
            if (!fillStreamBuffer(c, b))
                break;
    } else if (s.loops <= 0) {
        alSourcei(source, AL_BUFFER, (ALint)s.buffer);
        alSourcei(source, AL_LOOPING, AL_TRUE);
    } else {
        // A count of 3 queues the same buffer three times and the source stops by itself after the
        // last; the looping flag above has no such end.
        for (int i = 0; i < s.loops; ++i)
            alSourceQueueBuffers(source, 1, &s.buffer);
    }
    alSourcePlay(source);
    // OpenAL holds the first error until it is read, so this also catches failures in the source
    // setup above.
    if (alGetError() != AL_NO_ERROR) {
        stopChannel(ch);
        return false;
    }
    return true;
}

// Does nothing for an index out of range or an unused channel, so callers may pass the -1 of a
// sound that never started.
void OpenALSoundManager::stopChannel(int channel) {
    if (channel < 0 || channel >= (int)channels.size())
        return;
    Channel& c = channels[channel];
    if (!c.used)
        return;
    if (context) {
        alSourceStop(c.source);
        // Detaches the whole queue, because a buffer in use by a source cannot be deleted. Only
        // stream buffers belong to the channel; a sample's buffer is shared and stays.
        alSourcei(c.source, AL_BUFFER, 0);
        alDeleteSources(1, &c.source);
        if (c.stream)
            alDeleteBuffers(4, c.streamBuffers);
    }
    PlayingSound* ps = getSlot(c.slot);
    // The slot's link is cleared only if it still points to this channel.
    if (ps && ps->channel == channel)
        ps->channel = -1;
    // Closes the stream's file and marks the entry free for startSound().
    c = Channel();
}

// ---- the frame --------------------------------------------------------------

bool OpenALSoundManager::advance() {
    bool result = SoundManager::advance();
    // Rendering comes before the source states are read, so a sound that finishes in this stretch
    // frees its slot in the same call.
    if (renderSamples)
        renderLoopback();
    SoundMixer& m = getMixer();
    // Read once and reset only after the loop, so every channel gets the new mixer volumes.
    bool volumes = m.getUpdateStatus();
    applyListener();
    for (int slot = 0; slot < getSlotCount(); ++slot) {
        if (getSlotId(slot) == -1)
            continue;
        PlayingSound* ps = getSlot(slot);
        // Tested before newSound, so a sound stopped before its first frame never takes a source.
        if (ps->state == PlayingSound::STOP_REQUESTED) {
            stopChannel(ps->channel);
            deleteSound(slot);
            continue;
        }
        if (ps->newSound) {
            ps->newSound = false;
            // startSound() sets the gain itself, so the pending change is already covered.
            ps->volumeChanged = false;
            if (!startSound(slot)) {
                deleteSound(slot);
                continue;
            }
        }
        // unloadSample() can stop a channel between frames and leave -1 here; the slot has nothing
        // left to play.
        if (ps->channel < 0 || ps->channel >= (int)channels.size()) {
            deleteSound(slot);
            continue;
        }
        Channel& c = channels[ps->channel];
        if (c.positional) {
            setVector(c.source, AL_POSITION, ps->position);
            setVector(c.source, AL_VELOCITY, ps->velocity);
            setVector(c.source, AL_DIRECTION, ps->direction);
        }
        if (ps->volumeChanged || volumes) {
            ps->volumeChanged = false;
            applyGain(ps->channel);
        }
        refillStream(c);
        ALint state = 0;
        alGetSourcei(c.source, AL_SOURCE_STATE, &state);
        // A stopped source alone does not end a stream, which may merely have run dry; its file
        // must be used up too.
        if (state == AL_STOPPED && (!c.stream || c.streamEnded)) {
            stopChannel(ps->channel);
            deleteSound(slot);
        }
    }
    if (volumes)
        m.resetUpdateStatus();
    return result;
}
