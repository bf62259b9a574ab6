#include "BattleArt.h"

#include "Picture.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

const float PI = 3.1415927f;

float clamp01(float v) {
    return std::min(1.0f, std::max(0.0f, v));
}

// A soft ring of radius r (fraction of the half size) and width w.
float ring(float d, float r, float w) {
    return clamp01(1.0f - std::fabs(d - r) / w);
}

// The move cursor: the inner ring in the left half, the outer one in the
// right, each broken into arcs so that their turning shows.
Picture cursorMove() {
    const int h = 64;
    Picture p(2 * h, h);
    for (int half = 0; half < 2; ++half)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < h; ++x) {
                const float dx = (x + 0.5f) / h * 2.0f - 1.0f, dy = (y + 0.5f) / h * 2.0f - 1.0f;
                const float d = std::sqrt(dx * dx + dy * dy);
                const float angle = std::atan2(dy, dx);
                const int arcs = half == 0 ? 3 : 4;
                const float gap = std::cos(angle * arcs) > -0.6f ? 1.0f : 0.0f;
                const float a = half == 0 ? ring(d, 0.45f, 0.09f) * gap : ring(d, 0.85f, 0.08f) * gap;
                p.set(half * h + x, y, 0.35f, 1.0f, 0.45f, a);
            }
    return p;
}

// White, so the minimap's colour of the party tints it: a square tower.
Picture stationSymbol() {
    const int size = 32;
    Picture p(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float dx = std::fabs((x + 0.5f) / size * 2.0f - 1.0f),
                        dy = std::fabs((y + 0.5f) / size * 2.0f - 1.0f);
            const float outline = std::max(dx, dy);
            const float a =
                outline < 0.85f ? (outline > 0.6f || (dx < 0.2f && dy < 0.2f) ? 1.0f : 0.35f) : 0.0f;
            p.set(x, y, 1.0f, 1.0f, 1.0f, a);
        }
    return p;
}

// A signal ring of radius r in a square of that size.
void signal(Picture& p, int left, int size, float r) {
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float dx = (x + 0.5f) / size * 2.0f - 1.0f, dy = (y + 0.5f) / size * 2.0f - 1.0f;
            const float d = std::sqrt(dx * dx + dy * dy);
            p.set(left + x, y, 1.0f, 0.9f, 0.3f, ring(d, r, 0.12f) * (1.0f - 0.6f * r));
        }
}

Picture signalIcon() {
    Picture p(32, 32);
    signal(p, 0, 32, 0.6f);
    return p;
}

// Sixteen frames of 32 pixels: a ring growing outward.
Picture signalStrip() {
    Picture p(512, 32);
    for (int f = 0; f < 16; ++f)
        signal(p, 32 * f, 32, 0.1f + 0.85f * f / 15.0f);
    return p;
}

// The minimap frame: a round window (alpha just above 0, so the map shows
// through it and the mask takes it) in a ring of metal, clear outside.
Picture miniMapFrame() {
    const int size = 256;
    Picture p(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float dx = (x + 0.5f) / size * 2.0f - 1.0f, dy = (y + 0.5f) / size * 2.0f - 1.0f;
            const float d = std::sqrt(dx * dx + dy * dy);
            if (d < 0.86f) {
                p.set(x, y, 0.0f, 0.0f, 0.0f, 2.0f / 255.0f);
            } else if (d < 0.98f) {
                const float light = 0.5f + 0.3f * std::cos(std::atan2(dy, dx) - PI / 4.0f);
                p.set(x, y, 0.3f * light, 0.4f * light, 0.55f * light, 1.0f);
            } else {
                p.set(x, y, 0.0f, 0.0f, 0.0f, 0.0f);
            }
        }
    return p;
}

// The pedestal under a ship: a white disc with a brighter rim, tinted by its
// party's colour.
Picture pedestal() {
    const int size = 128;
    Picture p(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float dx = (x + 0.5f) / size * 2.0f - 1.0f, dy = (y + 0.5f) / size * 2.0f - 1.0f;
            const float d = std::sqrt(dx * dx + dy * dy);
            const float a = d < 0.95f ? 0.25f + 0.75f * ring(d, 0.85f, 0.12f) : 0.0f;
            p.set(x, y, 1.0f, 1.0f, 1.0f, a);
        }
    return p;
}

// An icon's background: a dark rounded plate.
Picture iconBackground() {
    const int size = 64;
    Picture p(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float dx = std::fabs((x + 0.5f) / size * 2.0f - 1.0f),
                        dy = std::fabs((y + 0.5f) / size * 2.0f - 1.0f);
            const float edge = std::max(dx, dy);
            p.set(x, y, 0.08f, 0.12f + 0.1f * (1.0f - dy), 0.2f, edge < 0.96f ? 0.85f : 0.0f);
        }
    return p;
}

// An icon's frame: a thin bright border, clear inside.
Picture iconFrame() {
    const int size = 64;
    Picture p(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float edge = std::max(std::fabs((x + 0.5f) / size * 2.0f - 1.0f),
                                        std::fabs((y + 0.5f) / size * 2.0f - 1.0f));
            p.set(x, y, 1.0f, 1.0f, 1.0f, clamp01((edge - 0.86f) / 0.06f));
        }
    return p;
}

// The cooldown strip: 32 square frames, a shade that shrinks clockwise.
Picture cooldownStrip() {
    const int size = 32, frames = 32;
    Picture p(size * frames, size);
    for (int f = 0; f < frames; ++f)
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const float dx = (x + 0.5f) / size * 2.0f - 1.0f, dy = (y + 0.5f) / size * 2.0f - 1.0f;
                float turn = std::atan2(dx, -dy) / (2.0f * PI);
                if (turn < 0.0f)
                    turn += 1.0f;
                p.set(f * size + x, y, 0.9f, 0.9f, 0.9f, turn >= float(f) / frames ? 0.8f : 0.0f);
            }
    return p;
}

// The harvest sprite: 8 frames of drops falling into a bowl.
Picture harvestStrip() {
    const int size = 32, frames = 8;
    Picture p(size * frames, size);
    for (int f = 0; f < frames; ++f)
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const float dx = (x + 0.5f) / size * 2.0f - 1.0f, dy = (y + 0.5f) / size * 2.0f - 1.0f;
                const float drop = std::sqrt(dx * dx + std::pow(dy + 0.8f - 1.4f * f / frames, 2.0f));
                const float bowl = dy > 0.55f && std::fabs(dx) < 0.7f ? 1.0f : 0.0f;
                p.set(f * size + x, y, 1.0f, 1.0f, 1.0f, std::max(bowl, clamp01(1.0f - drop / 0.18f)));
            }
    return p;
}

// The warning sign of a ship without genes: a triangle with a bar.
Picture warningSign() {
    const int size = 32;
    Picture p(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float u = (x + 0.5f) / size, v = (y + 0.5f) / size;
            const bool inside = v > 0.1f && v < 0.92f && std::fabs(u - 0.5f) < (v - 0.1f) * 0.6f;
            const bool mark =
                std::fabs(u - 0.5f) < 0.06f && ((v > 0.35f && v < 0.7f) || (v > 0.76f && v < 0.85f));
            p.set(x, y, 1.0f, mark ? 0.1f : 0.85f, 0.0f, inside ? 1.0f : 0.0f);
        }
    return p;
}

} // namespace

namespace battleart {

void writeAll(Output& out) {
    const std::string t = "data/resources/textures/";
    out.write(t + "interface/icons/cursors/cursormove.dds", encodeDds(cursorMove(), DdsKind::BGRA32, false));
    out.write(t + "gui/station_symbol.dds", encodeDds(stationSymbol(), DdsKind::BGRA32, false));
    out.write(t + "gui/signalalies.dds", encodeDds(signalIcon(), DdsKind::BGRA32, false));
    out.write(t + "gui/signalaliesanim.dds", encodeDds(signalStrip(), DdsKind::BGRA32, false));
    out.write(t + "interface/minimap_frame.dds", encodeDds(miniMapFrame(), DdsKind::BGRA32, false));
    out.write(t + "gui/PostoljeMilitary.dds", encodeDds(pedestal(), DdsKind::BGRA32, false));
    out.write(t + "gui/icon_background.dds", encodeDds(iconBackground(), DdsKind::BGRA32, false));
    out.write(t + "gui/icon_frame.dds", encodeDds(iconFrame(), DdsKind::BGRA32, false));
    out.write(t + "gui/cooldown_strip.dds", encodeDds(cooldownStrip(), DdsKind::BGRA32, false));
    out.write(t + "gui/harvest_anim.dds", encodeDds(harvestStrip(), DdsKind::BGRA32, false));
    out.write(t + "gui/warning_sign.dds", encodeDds(warningSign(), DdsKind::BGRA32, false));
}

} // namespace battleart
