#pragma once

#include "graphics/IResource.h"
#include "graphics/ITexture.h"
#include "graphics/MStringIndices.h"
#include "graphics/ResourceHandle.h"

#include <cstdint>

// A bitmap font: one texture holding a grid of 16 x 32 glyph cells, a width
// per glyph from the font's ".fnt" file, and 512 display lists that draw one
// glyph each and move the pen on.
//
// Text arrives as UTF-8; it is decoded to UTF-16 code units, and each unit
// maps to a glyph through a fixed table (Latin, Latin Extended, Cyrillic,
// box drawing); every other unit shows as the space, glyph 0. Widths are in
// the font's units: size x (spacing + glyph width) / cell width. Text layout
// measures through the virtual operations; drawing goes through the
// renderer's text operation, which asks for the display lists. Those are
// made on the first getListBase, so measuring never needs a GL context.
// FontManager loads fonts by name.
class Font : public IResource<Font> {
public:
    enum { NUM_GLYPHS = 512, COLUMNS = 16, ROWS = 32 };

    Font();
    ~Font() override;
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // Nothing to give back before the destructor.
    void dispose() override {}

    // The glyph of a UTF-16 code unit.
    static uint16_t glyphIndex(unsigned codeUnit);
    // The text's glyphs, one per UTF-16 code unit of our own UTF-8 decoding;
    // malformed bytes become U+FFFD (a space). Always true.
    static bool ConvertUTF8ToIndices(const char* text, MStringIndices& out);

    // Sum of the glyph widths; 0 for an empty or null text.
    virtual float calcWidth(const char* text) const;
    // The same over the first min(count, length) glyphs.
    virtual float calcWidth(const char* text, int count) const;
    // The index of the first glyph at which the running sum of scale x width
    // reaches width; the glyph count when it never does.
    virtual int calcFit(const char* text, float width, float scale) const;
    // The width of glyph 0, the space.
    virtual float getSpaceWidth() const;

    // The width of glyph g (0 outside the glyphs).
    float glyphWidth(int g) const;
    // The first of the 512 display lists, made on the first call; needs the
    // renderer's GL context.
    unsigned getListBase() const;
    float getSize() const { return size; }
    ResourceHandle<ITexture> getHTex() const { return texture; }
    int getCellWidth() const { return cellWidth; }
    int getCellHeight() const { return cellHeight; }
    int getSpacing() const { return spacing; }

    // Sets the font up over a loaded texture of width x height pixels;
    // false, leaving the font unusable, when the texture is narrower than 16
    // or lower than 32 pixels (a cell of no size).
    bool setup(ResourceHandle<ITexture> glyphs, int width, int height, bool reduced, const float* fileWidths,
               int count);

private:
    mutable MStringIndices indices;
    mutable unsigned listBase = 0;
    ResourceHandle<ITexture> texture;
    int spacing = 6;
    float widths[NUM_GLYPHS];
    int cellWidth = 0;
    int cellHeight = 0;
    float size = 1.0f;
    int textureWidth = 0;
    int textureHeight = 0;
};
