#include "EffectArt.h"

#include "Mesh.h"
#include "Noise.h"
#include "Picture.h"
#include "Sounds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

const float PI = 3.14159265f;

float clamp01(float v) {
    return std::min(1.0f, std::max(0.0f, v));
}

// 1 at the centre of a cell of the given size, 0 at its rim and beyond.
float radial(float x, float y, float size) {
    const float dx = (x + 0.5f) / size * 2.0f - 1.0f, dy = (y + 0.5f) / size * 2.0f - 1.0f;
    return clamp01(1.0f - std::sqrt(dx * dx + dy * dy));
}

void dds(Output& out, const std::string& rel, const Picture& p) {
    out.write(rel, encodeDds(p, DdsKind::BGRA32, true));
}

// A soft round spot, white at the heart so that vertex colours tint it.
Picture spot(int size, float sharpness) {
    Picture p(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float a = std::pow(radial(float(x), float(y), float(size)), sharpness);
            p.set(x, y, 1.0f, 1.0f, 1.0f, a);
        }
    return p;
}

// A beam's band: u runs along the beam, v across it; a white-hot core
// fading to the edges, soft at the two ends so the beam does not end square.
Picture beam() {
    const int length = 64, width = 32;
    Picture p(length, width);
    for (int y = 0; y < width; ++y)
        for (int x = 0; x < length; ++x) {
            const float across = 1.0f - std::fabs((y + 0.5f) / width * 2.0f - 1.0f);
            const float along = clamp01(std::min(x + 0.5f, length - x - 0.5f) / 4.0f);
            const float core = std::pow(across, 4.0f);
            p.set(x, y, 1.0f, 0.75f + 0.25f * core, 0.5f + 0.5f * core, along * std::pow(across, 1.5f));
        }
    return p;
}

// Rings of light, for the shimmer of a morph.
Picture shimmer() {
    const int size = 64;
    Picture p(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float d = radial(float(x), float(y), float(size));
            const float ring = 0.5f + 0.5f * std::cos(d * 5.0f * 2.0f * PI);
            p.set(x, y, 0.7f + 0.3f * ring, 0.85f, 1.0f, d * (0.4f + 0.6f * ring));
        }
    return p;
}

// Eight lights of 32 x 32 side by side, each a glow of its own colour: the
// colour number of a signal-light tag picks its cell.
Picture signalLights() {
    static const float COLORS[8][3] = {{1, 1, 1},       {0.3f, 1, 0.4f}, {1, 0.3f, 0.2f}, {0.3f, 0.5f, 1},
                                       {1, 0.9f, 0.2f}, {1, 0.4f, 1},    {0.2f, 1, 1},    {1, 0.6f, 0.2f}};
    const int cell = 32;
    Picture p(cell * 8, cell);
    for (int c = 0; c < 8; ++c)
        for (int y = 0; y < cell; ++y)
            for (int x = 0; x < cell; ++x) {
                const float d = radial(float(x), float(y), float(cell));
                const float core = std::pow(d, 3.0f);
                p.set(c * cell + x, y, std::min(1.0f, COLORS[c][0] + core),
                      std::min(1.0f, COLORS[c][1] + core), std::min(1.0f, COLORS[c][2] + core), d * d);
            }
    return p;
}

// Charred plating: dark, cracked, with embers in the cracks.
Picture damaged() {
    const int size = 128;
    Picture p(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float n = noise::tiled(x / 16.0f, y / 16.0f, size / 16, 4, 77);
            const float crack = std::fabs(noise::tiled(x / 8.0f, y / 8.0f, size / 8, 3, 91) - 0.5f);
            const float ember = crack < 0.03f ? 1.0f - crack / 0.03f : 0.0f;
            const float k = 0.12f + 0.18f * n;
            p.set(x, y, std::min(1.0f, k + 0.8f * ember), k + 0.25f * ember, k * 0.9f, 1.0f);
        }
    return p;
}

// The speaker's skin: warm, faintly mottled.
Picture skin() {
    const int size = 64;
    Picture p(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float n = noise::tiled(x / 8.0f, y / 8.0f, size / 8, 3, 53);
            p.set(x, y, 0.75f + 0.15f * n, 0.55f + 0.1f * n, 0.45f + 0.1f * n, 1.0f);
        }
    return p;
}

// ---- the speaker ----

const char* const SPEAKER = "speaker";
const char* const SPEAKER_DIR = "data/resources/bodies/characters/speaker/";

// A head: a sphere a little taller than wide.
Mesh head() {
    Mesh m = meshes::sphere(12, 16);
    for (std::size_t i = 0; i + 2 < m.pos.size(); i += 3)
        m.pos[i + 1] *= 1.2f;
    return m;
}

// The root carries the "head" tag; two eye bones hang from it, each with an
// "eye" tag the eyes turn by.
const char* const SKELETON = "VER 3\n3\n"
                             "bone\n0\n-1\n0\n0 0 0 1 0 0 0\n3\n"
                             "0 1.3 0 1 0 0 0 \"head\"\n"
                             "-0.35 0.3 0.9 1 0 0 0 \"socket_left\"\n"
                             "0.35 0.3 0.9 1 0 0 0 \"socket_right\"\nend\n"
                             "bone\n1\n0\n1\n0 0 0 1 0 0 0\n1\n0 0 0.1 1 0 0 0 \"eye_left\"\nend\n"
                             "bone\n2\n0\n2\n0 0 0 1 0 0 0\n1\n0 0 0.1 1 0 0 0 \"eye_right\"\nend\n";

const char* const PHYSICS = "1\nphysicsSector\n0\n"
                            "0 0 0  0 0 0  1 0 0 0  0 0 0  1    0 0 0  0 0 0  1 0 0 0  0 0 0  1\n"
                            "3\n0 1 2\nend\n0\n";

// A skeletal animation of the root: it leans (about x) and turns (about y)
// through the keys, in radians, over the length.
std::string sway(float length, float lean, float turn, bool loop) {
    auto key = [](float t, float x, float y) { return num(t) + " " + num(x) + " " + num(y) + " 0\n"; };
    return num(length) + "\n1\nboneAnim\n0\nrotTrack\nEULER_LINEAR\n3\n" + (loop ? "true" : "false") + "\n" +
           key(0, 0, 0) + key(length * 0.5f, lean, turn) + key(length, 0, 0) + "end\nend\n";
}

// A transition from one lean to another.
std::string shift(float length, float from, float to) {
    return num(length) + "\n1\nboneAnim\n0\nrotTrack\nEULER_LINEAR\n2\nfalse\n0 " + num(from) + " 0 0\n" +
           num(length) + " " + num(to) + " 0 0\nend\nend\n";
}

// The face: the lower half of the head opens and closes (talking) or
// barely moves (silent), key by key.
std::string face(const Mesh& m, const std::vector<float>& times, const std::vector<float>& opening) {
    return m.meshAnim(
        SPEAKER, times,
        [](int k, float* p, const void* user) {
            if (p[1] < 0.0f)
                p[1] *= 1.0f + (*static_cast<const std::vector<float>*>(user))[std::size_t(k)];
        },
        &opening);
}

void writeSpeaker(Output& out) {
    const std::string dir = SPEAKER_DIR;
    const Mesh m = head();
    float min[3], max[3];
    m.bounds(min, max);
    out.write(dir + "speaker.body", "speaker.skel\nspeaker.phys\nnone\nspeaker.graph\nall\n");
    out.write(dir + "speaker.skel", SKELETON);
    out.write(dir + "speaker.phys", PHYSICS);
    out.write(dir + "speaker.graph", "1\ngraphicsSector\n0\n\t../" + dir + "speaker.gobj\n1\n0\nend\n");
    out.write(dir + "speaker.gobj", "gobj 10\nspeaker\n\t../" + dir +
                                        "speaker.geomb\n../data/resources/textures/speaker.dds\nship\n" +
                                        num(min[0]) + " " + num(min[1]) + " " + num(min[2]) + " " +
                                        num(max[0]) + " " + num(max[1]) + " " + num(max[2]) + "\n");
    out.write(dir + "speaker.geomb", m.geomb());
    // Two poses, "normal" and "sit": casual states (the plain one and two
    // variants), an action of each pose, and the ways between them.
    out.write(dir + "s_normal_casual.anim", sway(3.0f, 0.03f, 0.05f, false));
    out.write(dir + "s_normal_casual_look.anim", sway(2.5f, 0.0f, 0.35f, false));
    out.write(dir + "s_normal_casual_breathe.anim", sway(2.0f, 0.06f, 0.0f, false));
    out.write(dir + "a_normal_nod.anim", sway(1.0f, 0.3f, 0.0f, false));
    out.write(dir + "t_normal_sit.anim", shift(0.8f, 0.0f, 0.4f));
    out.write(dir + "s_sit_casual.anim", shift(3.0f, 0.4f, 0.4f));
    out.write(dir + "a_sit_shake.anim", sway(1.2f, 0.4f, 0.4f, false));
    out.write(dir + "t_sit_normal.anim", shift(0.8f, 0.4f, 0.0f));
    // Two moods, each with talking and silent faces.
    const std::vector<float> talk = {0.0f, 0.15f, 0.3f, 0.45f, 0.6f};
    out.write(dir + "default_talk1.manim", face(m, talk, {0.0f, 0.25f, 0.05f, 0.2f, 0.0f}));
    out.write(dir + "default_talk2.manim", face(m, talk, {0.0f, 0.1f, 0.3f, 0.1f, 0.0f}));
    out.write(dir + "default_silent1.manim", face(m, {0.0f, 1.0f, 2.0f}, {0.0f, 0.02f, 0.0f}));
    out.write(dir + "stern_talk1.manim", face(m, talk, {0.0f, 0.12f, 0.02f, 0.1f, 0.0f}));
    out.write(dir + "stern_silent1.manim", face(m, {0.0f, 1.5f}, {-0.03f, -0.03f}));
}

// A voice-like murmur of the briefing's length: a gliding tone shaped into
// syllables.
std::vector<float> speech() {
    const int rate = 22050, n = rate * 3;
    std::vector<float> s(static_cast<std::size_t>(n));
    float phase = 0.0f;
    for (int i = 0; i < n; ++i) {
        const float t = float(i) / float(rate);
        const float f = 140.0f + 25.0f * std::sin(2.0f * PI * 0.7f * t);
        phase += 2.0f * PI * f / float(rate);
        const float syllable = std::pow(std::fabs(std::sin(PI * 3.5f * t)), 0.6f);
        const float env = std::sin(PI * t / 3.0f);
        s[std::size_t(i)] = 0.35f * env * syllable * (std::sin(phase) + 0.4f * std::sin(3.0f * phase));
    }
    return s;
}

} // namespace

namespace effectart {

void writeAll(Output& out) {
    const std::string particles = "data/resources/bodies/particles/";
    dds(out, particles + "shimmer.dds", shimmer());
    dds(out, particles + "spark.dds", spot(32, 3.0f));
    dds(out, particles + "glow.dds", spot(64, 1.5f));
    dds(out, particles + "beam.dds", beam());
    dds(out, "data/resources/textures/signal_lights.dds", signalLights());
    dds(out, "data/resources/textures/shaders/damaged.dds", damaged());
    dds(out, "data/resources/textures/speaker.dds", skin());
    writeSpeaker(out);
    const std::vector<float> v = speech();
    out.write("data/resources/sounds/briefing.sfx", sounds::encodeWav(v.data(), int(v.size()), 22050));
}

} // namespace effectart
