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

} // namespace

namespace battleart {

void writeAll(Output& out) {
    const std::string t = "data/resources/textures/";
    out.write(t + "interface/icons/cursors/cursormove.dds", encodeDds(cursorMove(), DdsKind::BGRA32, false));
    out.write(t + "gui/station_symbol.dds", encodeDds(stationSymbol(), DdsKind::BGRA32, false));
    out.write(t + "gui/signalalies.dds", encodeDds(signalIcon(), DdsKind::BGRA32, false));
    out.write(t + "gui/signalaliesanim.dds", encodeDds(signalStrip(), DdsKind::BGRA32, false));
    out.write(t + "interface/minimap_frame.dds", encodeDds(miniMapFrame(), DdsKind::BGRA32, false));
}

} // namespace battleart
