#pragma once

#include "Output.h"

// The GUI's skins for the first screens: a four-frame button strip, a
// nine-slice frame, a check box and its check glyph, a caret, a scroller's
// track, thumb and arrows, and a list's highlight, under
// "data/resources/textures/interface/skins/".
namespace guiskins {

// Flat colours the pixel tests look for (RGB, 0..255).
struct Rgb {
    int r, g, b;
};
// The button strip's frames: normal, over, pressed, disabled.
extern const Rgb BUTTON_FRAMES[4];
extern const Rgb FRAME_FILL, FRAME_RIM, CHECK_GLYPH, CARET, TRACK, THUMB, ARROW, HIGHLIGHT;

void writeAll(Output& out);

} // namespace guiskins
