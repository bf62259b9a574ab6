#include "Textures.h"

#include "Mesh.h"
#include "Noise.h"
#include "Picture.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

float clamp01(float v) {
    return std::min(1.0f, std::max(0.0f, v));
}

float mix(float a, float b, float t) {
    return a + (b - a) * t;
}

// 1 at the centre of a square picture of the given size, 0 at its rim and beyond.
float radial(int x, int y, int size) {
    float dx = (x + 0.5f) / size * 2.0f - 1.0f, dy = (y + 0.5f) / size * 2.0f - 1.0f;
    return clamp01(1.0f - std::sqrt(dx * dx + dy * dy));
}

// Hull plating: panels of slightly different shades, seams between them,
// a stripe in the hull kind's colour, a light band below it whose alpha is 0
// (the ship shader tints it with the party's colour) and a few lit windows,
// tiling in both directions.
Picture hull(float r, float g, float b, uint32_t seed) {
    const int size = 256, panels = 8;
    Picture p(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            int px = x * panels / size, py = y * panels / size;
            float shade = 0.75f + 0.25f * noise::unit(px, py, 0, seed);
            float grain = noise::tiled(x / 16.0f, y / 16.0f, size / 16, 4, seed + 7);
            int fx = x % (size / panels), fy = y % (size / panels);
            bool seam = fx == 0 || fy == 0;
            float k = shade * (0.8f + 0.4f * grain) * (seam ? 0.55f : 1.0f);
            float cr = 0.55f * k, cg = 0.57f * k, cb = 0.6f * k;
            if (y >= size * 3 / 8 && y < size / 2) { // stripe
                cr = mix(cr, r, 0.8f);
                cg = mix(cg, g, 0.8f);
                cb = mix(cb, b, 0.8f);
            }
            const bool party = y >= size / 2 && y < size * 11 / 16;
            if (party)
                cr = cg = cb = clamp01(0.35f + 0.8f * k);
            if (!party && noise::unit(x / 4, y / 6, 1, seed) > 0.985f && (y / 6) % 3 == 1 &&
                !seam) { // windows
                cr = 1.0f;
                cg = 0.9f;
                cb = 0.6f;
            }
            p.set(x, y, cr, cg, cb, party ? 0.0f : 1.0f);
        }
    return p;
}

// A planet map over longitude and latitude: oceans, land and ice caps.
Picture planet() {
    const int w = 512, h = 256;
    Picture p(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float lon = 2.0f * 3.14159265f * (x + 0.5f) / w, lat = 3.14159265f * (y + 0.5f) / h;
            float dx = std::sin(lat) * std::cos(lon), dy = std::cos(lat), dz = std::sin(lat) * std::sin(lon);
            float e = noise::fbm(dx * 2.0f + 5.0f, dy * 2.0f + 5.0f, dz * 2.0f + 5.0f, 6, 41);
            float cr, cg, cb;
            if (e < 0.5f) {
                float d = e / 0.5f;
                cr = 0.05f + 0.1f * d;
                cg = 0.15f + 0.25f * d;
                cb = 0.4f + 0.3f * d;
            } else {
                float d = (e - 0.5f) / 0.5f;
                cr = 0.3f + 0.4f * d;
                cg = 0.45f + 0.1f * d;
                cb = 0.2f + 0.1f * d;
            }
            float ice = clamp01((std::fabs(dy) - 0.8f) * 8.0f);
            p.set(x, y, mix(cr, 0.95f, ice), mix(cg, 0.97f, ice), mix(cb, 1.0f, ice));
        }
    return p;
}

Picture rock() {
    const int size = 128;
    Picture p(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float n = noise::tiled(x / 8.0f, y / 8.0f, size / 8, 5, 77);
            float k = 0.25f + 0.5f * n;
            p.set(x, y, k * 1.05f, k, k * 0.9f);
        }
    return p;
}

// A round glow: colour at the centre fading out to transparent.
Picture glow(int size, float r, float g, float b, float sharpness) {
    Picture p(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float d = radial(x, y, size);
            float a = std::pow(d, sharpness);
            p.set(x, y, mix(r, 1.0f, a * a), mix(g, 1.0f, a * a), mix(b, 1.0f, a * a), a);
        }
    return p;
}

Picture smoke() {
    const int size = 64;
    Picture p(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float d = radial(x, y, size);
            float n = noise::fbm(x / 10.0f, y / 10.0f, 0.5f, 4, 13);
            float k = 0.5f + 0.3f * n;
            p.set(x, y, k, k, k, d * d * (0.4f + 0.6f * n));
        }
    return p;
}

// The mouse pointer: a white arrow with a dark rim, pointing up left.
Picture cursor() {
    const int size = 32;
    Picture p(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            bool inside = x <= y && x + y / 2 < 20 && y < 24;
            bool rim = inside && (x == 0 || x == y || x + y / 2 >= 19 || y == 23);
            if (inside)
                p.set(x, y, rim ? 0.1f : 1.0f, rim ? 0.1f : 1.0f, rim ? 0.15f : 1.0f, 1.0f);
        }
    return p;
}

// The order cursor: a white ring with four ticks and a centre dot on 64 x
// 64 texels, centred on texel 31, with soft edges; the cursor's states
// tint it.
Picture target() {
    const int size = 64;
    Picture p(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float dx = (float)(x - 31), dy = (float)(y - 31);
            float r = std::sqrt(dx * dx + dy * dy);
            float ring = clamp01(2.0f - std::abs(r - 21.5f));
            float across = std::min(std::abs(dx), std::abs(dy));
            float tick = r >= 12.0f && r <= 30.0f ? clamp01(1.5f - across) : 0.0f;
            float dot = clamp01(2.5f - r);
            float a = std::max(ring, std::max(tick, dot));
            if (a > 0)
                p.set(x, y, 1.0f, 1.0f, 1.0f, a);
        }
    return p;
}

// A sky face: a dark violet nebula from noise over the cube direction, so
// the faces meet, and stars from a hash of the texel.
Picture skyFace(int face) {
    const int size = 256;
    Picture p(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float d[3];
            // Texel row 0 is the file's top row; it ends at the bottom of the image.
            meshes::faceDirection(face, (x + 0.5f) / size, 1.0f - (y + 0.5f) / size, d);
            float l = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
            float n =
                noise::fbm(d[0] / l * 2.5f + 10.0f, d[1] / l * 2.5f + 10.0f, d[2] / l * 2.5f + 10.0f, 5, 3);
            float neb = clamp01((n - 0.45f) * 2.5f);
            float cr = 0.01f + 0.25f * neb * neb, cg = 0.01f + 0.06f * neb, cb = 0.03f + 0.3f * neb;
            float star = noise::unit(x, y, face, 99);
            if (star > 0.996f) {
                float k = (star - 0.996f) / 0.004f;
                cr = cg = cb = 0.5f + 0.5f * k;
            }
            p.set(x, y, cr, cg, cb);
        }
    return p;
}

Picture nebula() {
    const int size = 128;
    Picture p(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float d = radial(x, y, size);
            float n = noise::fbm(x / 20.0f, y / 20.0f, 2.0f, 5, 21);
            p.set(x, y, 0.4f + 0.5f * n, 0.2f + 0.3f * n, 0.6f + 0.4f * n, clamp01(d * 1.5f * n * n * 2.0f));
        }
    return p;
}

void dds(Output& out, const std::string& rel, const Picture& p, DdsKind kind, bool mips = true) {
    out.write(rel, encodeDds(p, kind, mips));
}

// The picture the world lists show for a world whose background has none:
// a dim grey field with a lighter frame.
Picture unknownPreview() {
    const int size = 64;
    Picture p(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            bool frame = x < 3 || y < 3 || x >= size - 3 || y >= size - 3;
            float v = frame ? 0.6f : 0.2f + 0.05f * float((x / 8 + y / 8) % 2);
            p.set(x, y, v, v, v);
        }
    return p;
}

} // namespace

namespace textures {

void writeAll(Output& out) {
    const std::string t = "data/resources/textures/";
    dds(out, t + "hull_scout.dds", hull(0.8f, 0.2f, 0.1f, 1), DdsKind::BGRA32);
    dds(out, t + "hull_cruiser.dds", hull(0.1f, 0.4f, 0.9f, 2), DdsKind::BGRA32);
    dds(out, t + "hull_hauler.dds", hull(0.9f, 0.7f, 0.1f, 3), DdsKind::BGRA32);
    dds(out, t + "planet.dds", planet(), DdsKind::BGR24);
    dds(out, t + "asteroid.dds", rock(), DdsKind::BGR24);
    dds(out, t + "shot.dds", glow(64, 0.2f, 1.0f, 0.3f, 1.5f), DdsKind::BGRA32);
    dds(out, t + "engine_glow.dds", glow(64, 0.3f, 0.6f, 1.0f, 2.0f), DdsKind::BGRA32);
    dds(out, t + "particle_spark.dds", glow(32, 1.0f, 0.6f, 0.2f, 3.0f), DdsKind::BGRA32);
    dds(out, t + "particle_smoke.dds", smoke(), DdsKind::BGRA32);
    dds(out, t + "dust.dds", glow(16, 1.0f, 1.0f, 1.0f, 1.0f), DdsKind::LUMINANCE_ALPHA);
    dds(out, t + "cursor.dds", cursor(), DdsKind::BGRA32, false);
    // The GUI cursor's states: the pointer and the order target.
    dds(out, t + "interface/icons/cursors/cursor.dds", cursor(), DdsKind::BGRA32, false);
    dds(out, t + "interface/icons/cursors/target.dds", target(), DdsKind::BGRA32, false);
    const std::string b = "data/resources/bodies/backgrounds/first/";
    static const char* const FACES[6] = {"right", "left", "top", "bottom", "front", "back"};
    for (int f = 0; f < 6; ++f)
        dds(out, b + FACES[f] + ".dds", skyFace(f), DdsKind::BGR24, false);
    dds(out, b + "nebula.dds", nebula(), DdsKind::BGRA32);
    dds(out, b + "sun.dds", glow(128, 1.0f, 0.85f, 0.5f, 1.2f), DdsKind::BGRA32);
    // The world lists' picture of the background: its front face, smaller.
    dds(out, b + "preview.dds", skyFace(4).half(), DdsKind::BGR24);
    dds(out, "data/resources/bodies/backgrounds/unknown.dds", unknownPreview(), DdsKind::BGR24);
}

} // namespace textures
