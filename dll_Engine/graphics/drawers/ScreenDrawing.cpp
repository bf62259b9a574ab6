/*
 * Draws quads, text lines and text boxes on the screen. Both forms of drawMultiline collect their
 * lines and pass them to drawLines, which draws the box first and the text over it; drawSingleLine
 * does the same for one line. A box is four calls of drawQuad, which looks the texture up by its
 * handle, while text goes through to the renderer. The renderer and the texture manager are looked
 * up afresh on each call, and either may be absent.
 */
#include "graphics/drawers/ScreenDrawing.h"

#include "foundation/TextBuffer.h"
#include "framework/Framework.h"
#include "graphics/Font.h"
#include "graphics/IRenderer.h"
#include "graphics/ITextureManager.h"

#include <GL/gl.h>

#include <algorithm>
#include <vector>

namespace graphics {
namespace drawers {
namespace gl {

namespace {

const float WHITE[3] = {1.0f, 1.0f, 1.0f};

IRenderer* renderer() {
    return Framework::framework ? Framework::framework->renderer : nullptr;
}

// The lines below y, with a background of the widest line; both forms of
// drawMultiline come here.
float drawLines(bool background, const ResourceHandle<ITexture>& texture,
                const std::vector<const char*>& lines, float widest, float x, float y, float alpha,
                float lineHeight, Font* font, float margin) {
    const int n = (int)lines.size();
    if (n == 0)
        return 0.0f;
    // Three lines of height 20 with a margin of 10 give 80. With y = 100 the box runs from 110
    // down to 30, and the lines have their lower edges at 80, 60 and 40.
    const float height = (float)n * lineHeight + 2 * margin;
    // widest is measured for a text size of 1, so it is multiplied by the line height to get
    // screen units.
    if (background)
        drawTextBackground(x - margin, y + margin, widest * lineHeight + 2 * margin, height, texture, alpha,
                           WHITE);
    // Set for both cases: without a background nothing else here has applied alpha, and a
    // background leaves its own colour behind.
    glColor4f(1.0f, 1.0f, 1.0f, alpha);
    for (int i = 0; i < n; ++i)
        drawText(lines[(size_t)i], (int)x, (int)(y - (float)(i + 1) * lineHeight), lineHeight, lineHeight,
                 font);
    return height;
}

} // namespace

void drawText(const char* text, int x, int y, float w, float h, const Font* font) {
    if (IRenderer* r = renderer())
        r->drawText(text, x, y, w, h, const_cast<Font*>(font));
}

void drawTextNoPushMatrix(const char* text, int x, int y, float w, float h, const Font* font) {
    if (IRenderer* r = renderer())
        r->drawTextNoPushMatrix(text, x, y, w, h, const_cast<Font*>(font));
}

void drawQuad(float x0, float y0, float x1, float y1, ResourceHandle<ITexture> texture, float s0, float t0,
              float s1, float t1, TexAddress mode) {
    ITexture* t = ITextureManager::manager ? ITextureManager::manager->getResource(texture) : nullptr;
    if (t)
        t->setAddressMode(mode, mode, mode);
    // Without a renderer the quad is still drawn, with whatever texture happens to be bound.
    if (IRenderer* r = renderer())
        r->bindTexture(0, t);
    // The corners go top left, bottom left, bottom right, top right, which is counter-clockwise
    // with y pointing up and x0 < x1, y0 < y1. t0 belongs to y0 and t1 to y1.
    glBegin(GL_QUADS);
    glTexCoord2f(s0, t1);
    glVertex2f(x0, y1);
    glTexCoord2f(s0, t0);
    glVertex2f(x0, y0);
    glTexCoord2f(s1, t0);
    glVertex2f(x1, y0);
    glTexCoord2f(s1, t1);
    glVertex2f(x1, y1);
    glEnd();
}

void drawTextBackground(float x, float y, float w, float h, ResourceHandle<ITexture> texture, float alpha,
                        const float* colour) {
    ITexture* t = ITextureManager::manager ? ITextureManager::manager->getResource(texture) : nullptr;
    const float texW = t ? (float)t->getInfo().width : 0.0f;
    const float texH = t ? (float)t->getInfo().height : 0.0f;
    // A texture of no size is used whole.
    const float uMax = texW > 0 ? std::min(w / texW, 1.0f) : 1.0f;
    const float vMin = texH > 0 ? std::max(1.0f - h / texH, 0.0f) : 0.0f;
    const float* c = colour ? colour : WHITE;
    // Saves the enable flags only, so texturing and blending return to their former state at the
    // end but the colour does not.
    glPushAttrib(GL_ENABLE_BIT);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glColor4f(c[0], c[1], c[2], alpha);
    const float midX = x + w / 2, midY = y - h / 2, bottom = y - h;
    // Each outer corner of the box gets u = 0, v = 1, and the coordinates run to uMax and vMin at
    // the centre. Neighbouring quarters therefore meet with equal coordinates and show no seam.
    drawQuad(x, bottom, midX, midY, texture, 0, 1, uMax, vMin, TEXADDRESS_CLAMP_TO_EDGE);
    drawQuad(midX, bottom, x + w, midY, texture, uMax, 1, 0, vMin, TEXADDRESS_CLAMP_TO_EDGE);
    drawQuad(x, midY, midX, y, texture, 0, vMin, uMax, 1, TEXADDRESS_CLAMP_TO_EDGE);
    drawQuad(midX, midY, x + w, y, texture, uMax, vMin, 0, 1, TEXADDRESS_CLAMP_TO_EDGE);
    glPopAttrib();
}

float drawSingleLine(bool background, ResourceHandle<ITexture> texture, const char* text, float x, float y,
                     float alpha, float size, Font* font) {
    const float height = size + 20;
    if (background) {
        // Without a font the width is 0 and the box shrinks to its two margins of 10.
        const float width = font ? font->calcWidth(text) * size : 0.0f;
        drawTextBackground(x - 10, y + 10, width + 20, size + 20, texture, alpha, WHITE);
    }
    glColor4f(1.0f, 1.0f, 1.0f, alpha);
    drawText(text, (int)x, (int)(y - size), size, size, font);
    return height;
}

float drawMultiline(bool background, ResourceHandle<ITexture> texture, TextBuffer* buffer, float x, float y,
                    float alpha, float lineHeight, Font* font, float margin) {
    std::vector<const char*> lines;
    // The vector only borrows the buffer's strings for this call. A null buffer gives no lines, so
    // the result is 0.
    for (int i = 0; buffer && i < buffer->getNumLines(); ++i)
        lines.push_back(buffer->getLine(i));
    const float widest = background && buffer ? buffer->calcMaxLineWidth(font) : 0.0f;
    return drawLines(background, texture, lines, widest, x, y, alpha, lineHeight, font, margin);
}

float drawMultiline(bool background, ResourceHandle<ITexture> texture, const char** text, int count, float x,
                    float y, float alpha, float lineHeight, Font* font) {
    std::vector<const char*> lines;
    float widest = 0.0f;
    for (int i = 0; text && i < count; ++i) {
        lines.push_back(text[i]);
        // Without a font the widest line stays 0, and a background is then only as wide as its two
        // margins.
        if (font)
            widest = std::max(widest, font->calcWidth(text[i]));
    }
    return drawLines(background, texture, lines, widest, x, y, alpha, lineHeight, font, 10.0f);
}

} // namespace gl
} // namespace drawers
} // namespace graphics
