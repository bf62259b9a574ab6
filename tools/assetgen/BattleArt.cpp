#include "BattleArt.h"

#include "Picture.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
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

// The order buttons' faces: a dark plate with a bright glyph, one a button
// in the order of the buttons (attack first). Each glyph is a coverage
// function of the point (x, y in -1..1, y down).
float segment(float x, float y, float ax, float ay, float bx, float by, float w) {
    const float vx = bx - ax, vy = by - ay;
    float t = ((x - ax) * vx + (y - ay) * vy) / (vx * vx + vy * vy);
    t = std::min(1.0f, std::max(0.0f, t));
    const float dx = x - ax - t * vx, dy = y - ay - t * vy;
    return clamp01(1.0f - (std::sqrt(dx * dx + dy * dy) - w) / 0.06f);
}

float disc(float x, float y, float cx, float cy, float r) {
    const float d = std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy));
    return clamp01(1.0f - (d - r) / 0.06f);
}

float circle(float x, float y, float r, float w) {
    return ring(std::sqrt(x * x + y * y), r, w);
}

float box(float x, float y, float l, float t, float r, float b) {
    return x > l && x < r && y > t && y < b ? 1.0f : 0.0f;
}

float any(std::initializer_list<float> v) {
    float m = 0.0f;
    for (float f : v)
        m = std::max(m, f);
    return m;
}

// An arrow up (a chevron over a stem).
float upArrow(float x, float y) {
    return any({segment(x, y, 0, -0.6f, -0.45f, -0.1f, 0.08f), segment(x, y, 0, -0.6f, 0.45f, -0.1f, 0.08f),
                segment(x, y, 0, -0.55f, 0, 0.6f, 0.08f)});
}

float cross(float x, float y) {
    return any(
        {segment(x, y, -0.5f, -0.5f, 0.5f, 0.5f, 0.09f), segment(x, y, -0.5f, 0.5f, 0.5f, -0.5f, 0.09f)});
}

// A star of five points, its dots below telling the ability's number.
float star(float x, float y, int dots) {
    const float a = std::atan2(y + 0.15f, x), d = std::sqrt(x * x + (y + 0.15f) * (y + 0.15f));
    const float edge = 0.28f + 0.22f * std::pow(std::fabs(std::cos(2.5f * (a + PI / 2.0f))), 3.0f);
    float v = clamp01(1.0f - (d - edge) / 0.06f);
    for (int i = 0; i < dots; ++i)
        v = std::max(v, disc(x, y, (i - (dots - 1) * 0.5f) * 0.3f, 0.65f, 0.09f));
    return v;
}

float orderGlyph(int k, float x, float y) {
    switch (k) {
    case 0: // attack: a sight
        return any({circle(x, y, 0.5f, 0.08f), segment(x, y, 0, -0.8f, 0, -0.25f, 0.06f),
                    segment(x, y, 0, 0.25f, 0, 0.8f, 0.06f), segment(x, y, -0.8f, 0, -0.25f, 0, 0.06f),
                    segment(x, y, 0.25f, 0, 0.8f, 0, 0.06f)});
    case 1: // move: an arrow to the right
        return any({segment(x, y, -0.6f, 0, 0.55f, 0, 0.08f), segment(x, y, 0.6f, 0, 0.15f, -0.4f, 0.08f),
                    segment(x, y, 0.6f, 0, 0.15f, 0.4f, 0.08f)});
    case 2: // consume: a mouth closing on a drop
        return any({disc(x, y, 0.25f, 0, 0.18f), segment(x, y, -0.6f, -0.4f, 0, 0, 0.07f),
                    segment(x, y, -0.6f, 0.4f, 0, 0, 0.07f)});
    case 3: // store: a tank with a level
        return any({segment(x, y, -0.45f, -0.6f, -0.45f, 0.6f, 0.06f),
                    segment(x, y, 0.45f, -0.6f, 0.45f, 0.6f, 0.06f),
                    segment(x, y, -0.45f, 0.6f, 0.45f, 0.6f, 0.06f), box(x, y, -0.4f, 0.1f, 0.4f, 0.55f)});
    case 4: // produce: a plus
        return any({segment(x, y, 0, -0.6f, 0, 0.6f, 0.12f), segment(x, y, -0.6f, 0, 0.6f, 0, 0.12f)});
    case 5: // heal: a drop
        return any({disc(x, y, 0, 0.2f, 0.35f), segment(x, y, 0, -0.65f, -0.3f, 0.1f, 0.05f),
                    segment(x, y, 0, -0.65f, 0.3f, 0.1f, 0.05f)});
    case 6: // repair: a cross in a ring
        return any({circle(x, y, 0.65f, 0.07f), segment(x, y, 0, -0.38f, 0, 0.38f, 0.1f),
                    segment(x, y, -0.38f, 0, 0.38f, 0, 0.1f)});
    case 7: // harvest: drops over a bowl
        return any({disc(x, y, -0.25f, -0.45f, 0.12f), disc(x, y, 0.2f, -0.2f, 0.12f),
                    segment(x, y, -0.6f, 0.25f, -0.35f, 0.6f, 0.07f),
                    segment(x, y, -0.35f, 0.6f, 0.35f, 0.6f, 0.07f),
                    segment(x, y, 0.35f, 0.6f, 0.6f, 0.25f, 0.07f)});
    case 8: // stop: a square
        return box(x, y, -0.45f, -0.45f, 0.45f, 0.45f);
    case 9: // hold fire: a sight struck through
        return any({circle(x, y, 0.5f, 0.08f), segment(x, y, -0.6f, 0.6f, 0.6f, -0.6f, 0.08f)});
    case 10: // hold position: an anchor
        return any({segment(x, y, 0, -0.55f, 0, 0.55f, 0.07f),
                    segment(x, y, -0.3f, -0.35f, 0.3f, -0.35f, 0.07f),
                    segment(x, y, -0.5f, 0.25f, 0, 0.6f, 0.07f), segment(x, y, 0.5f, 0.25f, 0, 0.6f, 0.07f),
                    circle(x, y - (-0.68f), 0.12f, 0.06f)});
    case 11: // abort production: a plus struck out
        return any({cross(x, y) * 0.6f, segment(x, y, 0, -0.5f, 0, 0.5f, 0.07f),
                    segment(x, y, -0.5f, 0, 0.5f, 0, 0.07f)});
    case 12: // guard: a shield
        return any({segment(x, y, -0.5f, -0.55f, 0.5f, -0.55f, 0.07f),
                    segment(x, y, -0.5f, -0.55f, -0.5f, 0.05f, 0.07f),
                    segment(x, y, 0.5f, -0.55f, 0.5f, 0.05f, 0.07f),
                    segment(x, y, -0.5f, 0.05f, 0, 0.65f, 0.07f),
                    segment(x, y, 0.5f, 0.05f, 0, 0.65f, 0.07f)});
    case 13: // upgrade production
    case 15: // upgrade the laboratory
    case 17: // upgrade the blood storage
        return any({upArrow(x, y), disc(x, y, 0.6f, 0.55f, k == 13 ? 0.12f : 0.0f),
                    box(x, y, -0.75f, 0.45f, -0.45f, 0.65f) * (k == 15 ? 1.0f : 0.0f),
                    box(x, y, 0.45f, 0.3f, 0.7f, 0.7f) * (k == 17 ? 1.0f : 0.0f)});
    case 14: // abort an upgrade
    case 16:
    case 18:
        return any({upArrow(x, y) * 0.55f, cross(x, y)});
    case 19: // military abilities 1, 2 (and 3 last)
        return star(x, y, 1);
    case 20:
        return star(x, y, 2);
    case 21: // defensive abilities: a shield with dots
    case 22:
        return any({orderGlyph(12, x * 1.3f, y * 1.3f + 0.2f), disc(x, y, k == 21 ? 0 : -0.15f, 0.7f, 0.09f),
                    disc(x, y, 0.15f, 0.7f, k == 22 ? 0.09f : 0.0f)});
    case 23: // inquisitive abilities: an eye with dots
    case 24: {
        const float eye =
            any({segment(x, y, -0.7f, -0.15f, 0, -0.5f, 0.05f), segment(x, y, 0, -0.5f, 0.7f, -0.15f, 0.05f),
                 segment(x, y, -0.7f, -0.15f, 0, 0.2f, 0.05f), segment(x, y, 0, 0.2f, 0.7f, -0.15f, 0.05f),
                 disc(x, y, 0, -0.15f, 0.16f)});
        return any({eye, disc(x, y, k == 23 ? 0 : -0.15f, 0.65f, 0.09f),
                    disc(x, y, 0.15f, 0.65f, k == 24 ? 0.09f : 0.0f)});
    }
    default: // military ability 3
        return star(x, y, 3);
    }
}

// The glyph's colour by kind: red for fighting, green for making and
// healing, amber for holding and stopping, blue for upgrades, violet for
// abilities.
void orderColour(int k, float& r, float& g, float& b) {
    if (k == 0 || k == 9) {
        r = 1.0f, g = 0.45f, b = 0.35f;
    } else if (k == 2 || k == 4 || k == 5 || k == 6 || k == 7 || k == 3) {
        r = 0.45f, g = 1.0f, b = 0.5f;
    } else if (k == 8 || k == 10 || k == 11 || k == 12 || k == 1) {
        r = 1.0f, g = 0.85f, b = 0.35f;
    } else if (k >= 13 && k <= 18) {
        r = 0.45f, g = 0.75f, b = 1.0f;
    } else {
        r = 0.85f, g = 0.55f, b = 1.0f;
    }
}

Picture orderIcon(int k) {
    const int size = 32;
    Picture p(size, size);
    float r, g, b;
    orderColour(k, r, g, b);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float u = (x + 0.5f) / size * 2.0f - 1.0f, v = (y + 0.5f) / size * 2.0f - 1.0f;
            const float a = clamp01(orderGlyph(k, u, v));
            const float edge = std::max(std::fabs(u), std::fabs(v));
            const float frame = edge > 0.9f ? 0.35f : 0.0f;
            // The plate, lit from the top, under the glyph.
            const float pr = 0.07f + frame, pg = 0.1f + 0.06f * (1.0f - v) + frame, pb = 0.18f + frame;
            p.set(x, y, pr + (r - pr) * a, pg + (g - pg) * a, pb + (b - pb) * a, 1.0f);
        }
    return p;
}

const char* const ORDER_ICONS[] = {
    "attack",
    "move",
    "consume",
    "store",
    "produce",
    "heal",
    "repair",
    "harvest",
    "stop",
    "hold_fire",
    "hold_position",
    "abort_creation",
    "guard",
    "upgrade_mothership",
    "abort_upgrade_mothership",
    "upgrade_lab",
    "abort_upgrade_lab",
    "upgrade_storage",
    "abort_upgrade_storage",
    "military_1",
    "military_2",
    "defensive_1",
    "defensive_2",
    "inquisitive_1",
    "inquisitive_2",
    "military_3",
};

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
    for (int k = 0; k < int(sizeof ORDER_ICONS / sizeof ORDER_ICONS[0]); ++k)
        out.write(t + "gui/orders/" + ORDER_ICONS[k] + ".dds",
                  encodeDds(orderIcon(k), DdsKind::BGRA32, false));
}

} // namespace battleart
