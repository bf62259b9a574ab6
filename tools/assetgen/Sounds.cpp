/*
 * Synthesises sounds sample by sample as floats, has libsndfile encode each one as a WAV in
 * memory, and hands the bytes to Output. The encoder sees a string as a file through five
 * callbacks that share one Memory, whose position they move. Nothing random or timed enters the
 * synthesis: even the noise starts from a fixed value.
 */
#include "Sounds.h"

#include <sndfile.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace sounds {

namespace {

const int RATE = 22050;
const float PI = 3.14159265f;

// libsndfile writes into a growing string through its virtual I/O.
struct Memory {
    std::string bytes;
    sf_count_t position = 0;
};

sf_count_t length(void* m) {
    return sf_count_t(static_cast<Memory*>(m)->bytes.size());
}

// Moves the position without touching the bytes. A target before the start is refused and leaves
// the position alone; one past the end is accepted, and a later write fills the gap.
sf_count_t seek(sf_count_t offset, int whence, void* m) {
    Memory* mem = static_cast<Memory*>(m);
    sf_count_t to = whence == SEEK_SET   ? offset
                    : whence == SEEK_CUR ? mem->position + offset
                                         : sf_count_t(mem->bytes.size()) + offset;
    if (to < 0)
        return -1;
    mem->position = to;
    return to;
}

sf_count_t read(void* out, sf_count_t count, void* m) {
    Memory* mem = static_cast<Memory*>(m);
    // Negative when the position lies past the end, which the n <= 0 test turns into an end of
    // file.
    sf_count_t left = sf_count_t(mem->bytes.size()) - mem->position;
    sf_count_t n = count < left ? count : left;
    if (n <= 0)
        return 0;
    std::memcpy(out, mem->bytes.data() + mem->position, size_t(n));
    mem->position += n;
    return n;
}

sf_count_t write(const void* in, sf_count_t count, void* m) {
    Memory* mem = static_cast<Memory*>(m);
    size_t end = size_t(mem->position + count);
    // Grows only when the write passes the end, so going back to rewrite a header replaces bytes
    // in place and keeps what follows. Any gap left by a seek is filled with zeros.
    if (mem->bytes.size() < end)
        mem->bytes.resize(end);
    std::memcpy(&mem->bytes[size_t(mem->position)], in, size_t(count));
    mem->position += count;
    return count;
}

sf_count_t tell(void* m) {
    return static_cast<Memory*>(m)->position;
}

// A rising, wavering tone with a soft start and end: flesh reshaping itself.
std::vector<float> morphing() {
    const int n = RATE * 6 / 10;
    std::vector<float> s(static_cast<size_t>(n));
    float phase = 0;
    for (int i = 0; i < n; ++i) {
        float t = float(i) / float(n);
        float f = 180.0f + 420.0f * t * t + 30.0f * std::sin(2 * PI * 9.0f * t);
        // The phase is summed because the pitch changes with each sample; multiplying the current
        // pitch by the time would bend the tone wrongly. Halfway through, f is 180 + 105 + 0 = 285
        // Hz.
        phase += 2 * PI * f / RATE;
        float env = std::sin(PI * t);
        // The weights 1 and 0.3 times 0.5 keep the peak within 0.65.
        s[size_t(i)] = 0.5f * env * (std::sin(phase) + 0.3f * std::sin(2.5f * phase));
    }
    return s;
}

// Eight seconds of a slow minor chord that swells and fades: the theme.
std::vector<float> theme() {
    const int n = RATE * 8;
    const float notes[] = {110.0f, 130.81f, 164.81f, 220.0f};
    std::vector<float> s(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        float t = float(i) / RATE;
        float v = 0;
        for (int k = 0; k < 4; ++k)
            v += std::sin(2 * PI * notes[k] * t + 0.4f * std::sin(2 * PI * 0.25f * t * float(k + 1)));
        float env = std::sin(PI * t / 8.0f);
        // Four sines at 0.18 reach at most 0.72, inside the -1..1 that the encoder takes.
        s[size_t(i)] = 0.18f * env * v;
    }
    return s;
}

} // namespace

std::string encodeWav(const float* samples, int count, int rate) {
    Memory mem;
    // The callbacks must stand in the order of the structure's fields: length, seek, read, write,
    // tell.
    SF_VIRTUAL_IO io = {length, seek, read, write, tell};
    SF_INFO info = {};
    info.samplerate = rate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    // Keeps a pointer to mem for the callbacks, so mem must outlive f. If opening fails, the
    // caller gets an empty string.
    SNDFILE* f = sf_open_virtual(&io, SFM_WRITE, &info, &mem);
    if (!f)
        return std::string();
    // Counts frames, which equal samples here because there is one channel.
    sf_writef_float(f, samples, count);
    // Closing completes the header through the callbacks, so the bytes may be taken only
    // afterwards.
    sf_close(f);
    return mem.bytes;
}

// Two short, bright chimes: a message for the player.
std::vector<float> message() {
    const int n = RATE * 35 / 100;
    std::vector<float> s(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        float t = float(i) / float(RATE);
        float f = i < n / 2 ? 880.0f : 1320.0f;
        // Restarts the decay for the second chime, 0.175 s being half the length. The first has
        // dropped to about exp(-2.1) = 0.12 by then.
        float local = i < n / 2 ? t : t - 0.175f;
        float env = std::exp(-12.0f * local);
        s[size_t(i)] = 0.4f * env * std::sin(2 * PI * f * t);
    }
    return s;
}

namespace {

// The sounds every ship plays: a glide from one pitch to another with a
// little grit, a swell or a decay, and a length of its own.
struct ShipSound {
    // The path below the sounds folder, without an extension; it must be unique, as a second file
    // of that name would replace the first.
    const char* name;
    float from, to, seconds, grit;
    bool swell;
};
const ShipSound SHIP_SOUNDS[] = {
    {"ship/harvest", 220.0f, 330.0f, 0.8f, 0.2f, true},
    {"ship/mothership_open", 60.0f, 90.0f, 1.2f, 0.3f, true},
    {"ship/consume", 300.0f, 120.0f, 0.6f, 0.4f, false},
    {"ship/death", 180.0f, 40.0f, 1.0f, 0.6f, false},
    {"ship/birth", 200.0f, 600.0f, 0.7f, 0.1f, true},
    {"interface/invalid", 200.0f, 160.0f, 0.25f, 0.0f, false},
    {"ship/ship_moving", 110.0f, 120.0f, 1.0f, 0.25f, true},
    {"ship/ship_still", 80.0f, 80.0f, 1.0f, 0.1f, true},
    {"ship/blood_transfer", 400.0f, 250.0f, 0.9f, 0.15f, true},
    {"ship/mothership_moving", 55.0f, 65.0f, 1.5f, 0.3f, true},
    {"ship/mothership_still", 45.0f, 45.0f, 1.5f, 0.15f, true},
};

std::vector<float> shipSound(const ShipSound& d) {
    // The fraction is cut off: 0.25 s gives 5512 samples.
    const int n = int(float(RATE) * d.seconds);
    std::vector<float> s(static_cast<size_t>(n));
    float phase = 0;
    uint32_t noise = 12345u;
    for (int i = 0; i < n; ++i) {
        const float t = float(i) / float(n);
        // Pitch moves linearly over the sound, its phase summed as in morphing: from 220 to 330 Hz
        // it passes 275 halfway.
        phase += 2 * PI * (d.from + (d.to - d.from) * t) / RATE;
        noise = noise * 1664525u + 1013904223u;
        // The top 24 bits convert to float exactly and vary better than the low ones of such a
        // generator; the result runs from -1 to just under 1.
        const float grit = float(noise >> 8) / float(1u << 24) * 2.0f - 1.0f;
        // A swell starts and ends near silence; a decay starts at full strength and falls to about
        // exp(-4) = 0.018.
        const float env = d.swell ? std::sin(PI * t) : std::exp(-4.0f * t);
        // The tone and noise shares add up to 1, so the peak stays within 0.4 whatever the grit.
        s[size_t(i)] = 0.4f * env * ((1.0f - d.grit) * std::sin(phase) + d.grit * grit);
    }
    return s;
}

void writeShipSounds(Output& out) {
    for (const ShipSound& d : SHIP_SOUNDS) {
        const std::vector<float> s = shipSound(d);
        out.write(std::string("data/resources/sounds/") + d.name, encodeWav(s.data(), int(s.size()), RATE));
    }
}

} // namespace

void writeAll(Output& out) {
    // The order of these calls is also the order of the files in Output's list.
    writeShipSounds(out);
    const std::vector<float> m = morphing();
    out.write("data/resources/sounds/interface/morphing", encodeWav(m.data(), int(m.size()), RATE));
    const std::vector<float> g = message();
    out.write("data/resources/sounds/interface/message", encodeWav(g.data(), int(g.size()), RATE));
    const std::vector<float> t = theme();
    out.write("data/resources/sounds/music/first", encodeWav(t.data(), int(t.size()), RATE));
}

} // namespace sounds
