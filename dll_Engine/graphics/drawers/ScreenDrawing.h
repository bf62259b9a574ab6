#pragma once

#include "graphics/ITexture.h"
#include "graphics/ResourceHandle.h"

class Font;
class TextBuffer;

// Screen drawing: textured quads, text lines and text boxes in the
// 1280 x 1024 virtual screen, y counted up from the bottom. Quads and
// backgrounds draw with OpenGL immediate mode; text goes to the renderer's
// text operation. All of them expect the renderer's GL context to be
// current. A text box's background is one corner image mirrored into the
// four quarters of the box, so any box size shows the same corners.
namespace graphics {
namespace drawers {
namespace gl {

// Forwards to the renderer's text operations (nothing without a renderer).
void drawText(const char* text, int x, int y, float w, float h, const Font* font);
void drawTextNoPushMatrix(const char* text, int x, int y, float w, float h, const Font* font);

// One quad with the texture on unit 0 (untextured when the handle names
// none), its address mode set to mode on all axes.
void drawQuad(float x0, float y0, float x1, float y1, ResourceHandle<ITexture> texture, float s0, float t0,
              float s1, float t1, TexAddress mode);

// The box x to x + w, y - h to y (y is its top edge) in colour (white for
// null) with alpha.
void drawTextBackground(float x, float y, float w, float h, ResourceHandle<ITexture> texture, float alpha,
                        const float* colour);

// One line with its lower edge at y - size; returns size + 20, the height of
// its box whether or not the background is drawn.
float drawSingleLine(bool background, ResourceHandle<ITexture> texture, const char* text, float x, float y,
                     float alpha, float size, Font* font);

// The lines from y down, lineHeight apart, in a box of the margin around
// them; returns the box height, 0 (drawing nothing) without lines.
float drawMultiline(bool background, ResourceHandle<ITexture> texture, TextBuffer* lines, float x, float y,
                    float alpha, float lineHeight, Font* font, float margin);
// The same for count lines with a margin of 10.
float drawMultiline(bool background, ResourceHandle<ITexture> texture, const char** lines, int count, float x,
                    float y, float alpha, float lineHeight, Font* font);

} // namespace gl
} // namespace drawers
} // namespace graphics
