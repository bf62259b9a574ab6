#include "GuiSkins.h"

#include "Picture.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace guiskins {

const Rgb BUTTON_FRAMES[4] = {{40, 90, 160}, {70, 130, 210}, {20, 50, 100}, {90, 90, 90}};
const Rgb FRAME_FILL = {20, 24, 40}, FRAME_RIM = {150, 170, 220}, CHECK_GLYPH = {60, 220, 90},
          CARET = {255, 255, 255}, TRACK = {30, 30, 50}, THUMB = {180, 180, 200}, ARROW = {120, 160, 230},
          HIGHLIGHT = {200, 170, 40};

namespace {

float unit(int v) {
    return (float)v / 255.0f;
}

// A flat block with a rim of the given width in a lighter tone.
void block(Picture& p, int x0, int y0, int w, int h, Rgb fill, Rgb rim, int rimWidth, float alpha = 1.0f) {
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool edge = x < rimWidth || y < rimWidth || x >= w - rimWidth || y >= h - rimWidth;
            const Rgb c = edge ? rim : fill;
            p.set(x0 + x, y0 + y, unit(c.r), unit(c.g), unit(c.b), alpha);
        }
}

Rgb lighter(Rgb c) {
    return {std::min(255, c.r + 60), std::min(255, c.g + 60), std::min(255, c.b + 60)};
}

// Four 64 x 32 frames side by side.
Picture buttonStrip() {
    Picture p(256, 32);
    for (int f = 0; f < 4; ++f)
        block(p, f * 64, 0, 64, 32, BUTTON_FRAMES[f], lighter(BUTTON_FRAMES[f]), 2);
    return p;
}

// 48 x 48, cut in thirds: 16-texel corners and edges around the fill.
Picture nineSlice() {
    Picture p(48, 48);
    block(p, 0, 0, 48, 48, FRAME_FILL, FRAME_RIM, 3);
    return p;
}

// An empty box, open in the middle: the glyph is drawn under it.
Picture checkBox() {
    Picture p(32, 32);
    block(p, 0, 0, 32, 32, FRAME_FILL, FRAME_RIM, 3);
    for (int y = 3; y < 29; ++y)
        for (int x = 3; x < 29; ++x)
            p.set(x, y, 0, 0, 0, 0);
    return p;
}

Picture checkGlyph() {
    Picture p(32, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            // Two strokes: down to (12, 26), then up to (28, 6).
            const float a = x <= 12 ? std::abs((float)(y - 14) - (float)x)
                                    : std::abs((float)y - (26.0f - (x - 12) * 1.25f));
            const bool inside = x >= 4 && x <= 28 && a < 3.5f;
            if (inside)
                p.set(x, y, unit(CHECK_GLYPH.r), unit(CHECK_GLYPH.g), unit(CHECK_GLYPH.b), 1.0f);
        }
    // The centre is always part of the tick, for the tests to find.
    block(p, 12, 16, 6, 6, CHECK_GLYPH, CHECK_GLYPH, 0);
    return p;
}

// A flat fill with a one-texel rim a shade darker and a little clearer.
Picture flat(int w, int h, Rgb c, float alpha = 1.0f) {
    Picture p(w, h);
    const Rgb rim{c.r * 3 / 4, c.g * 3 / 4, c.b * 3 / 4};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool edge = x == 0 || y == 0 || x == w - 1 || y == h - 1;
            const Rgb k = edge ? rim : c;
            p.set(x, y, unit(k.r), unit(k.g), unit(k.b), edge ? alpha * 0.9f : alpha);
        }
    return p;
}

// An arrow head in a square, pointing up (or down).
Picture arrow(bool up) {
    Picture p(16, 16);
    block(p, 0, 0, 16, 16, TRACK, ARROW, 1);
    for (int y = 4; y < 12; ++y) {
        const int row = up ? y - 4 : 11 - y;
        for (int x = 8 - row; x <= 7 + row; ++x)
            if (x >= 0 && x < 16)
                p.set(x, y, unit(ARROW.r), unit(ARROW.g), unit(ARROW.b), 1.0f);
    }
    return p;
}

void dds(Output& out, const std::string& rel, const Picture& p) {
    out.write(rel, encodeDds(p, DdsKind::BGRA32, false));
}

} // namespace

void writeAll(Output& out) {
    const std::string s = "data/resources/textures/interface/skins/";
    dds(out, s + "button.dds", buttonStrip());
    dds(out, s + "frame.dds", nineSlice());
    dds(out, s + "checkbox.dds", checkBox());
    dds(out, s + "check.dds", checkGlyph());
    dds(out, s + "caret.dds", flat(4, 32, CARET));
    dds(out, s + "scroll_track.dds", flat(16, 64, TRACK));
    dds(out, s + "scroll_thumb.dds", flat(16, 32, THUMB));
    dds(out, s + "scroll_up.dds", arrow(true));
    dds(out, s + "scroll_down.dds", arrow(false));
    dds(out, s + "list_highlight.dds", flat(16, 16, HIGHLIGHT, 0.6f));
}

} // namespace guiskins
