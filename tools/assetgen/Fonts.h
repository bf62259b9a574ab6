#pragma once

#include "Output.h"

#include <cstdint>

// Bitmap fonts rendered through FreeType from DejaVu Sans: for each font a
// ".fnt" of 512 glyph widths, its glyph texture of 16 x 32 cells and the
// half-size "_low" texture for small windows; beside them the font's
// licence. False when a font file cannot be opened or rendered.
namespace fonts {

// The character each of the 512 glyphs stands for (0 for the space).
uint32_t codePointOf(int glyph);
bool writeAll(Output& out);

} // namespace fonts
