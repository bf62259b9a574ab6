/*
 * Rasterises each font of a fixed table twice through FreeType, into a grid of 32-pixel cells and
 * one of 16-pixel cells, and writes both textures with a line of glyph widths. The glyph numbering
 * is taken from the font reader's own lookup, turned round on first use, so textures and reader
 * agree on which cell holds which character. A font that fails makes the result false but does not
 * stop the fonts after it.
 */
#include "Fonts.h"

#include "Picture.h"
#include "graphics/Font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

const char* const FONT_DIR = "/usr/share/fonts/truetype/dejavu/";
const char* const LICENCE = "/usr/share/doc/fonts-dejavu-core/copyright";
const int GLYPHS = 512, COLUMNS = 16, ROWS = 32;
// The extra advance the font reader adds to every full-size glyph.
const int SPACING = 6;

struct FontSpec {
    const char* name;
    const char* file;
    int pixels; // em size in the full texture
};
const FontSpec FONTS[] = {
    {"default", "DejaVuSans.ttf", 20},
    {"small", "DejaVuSans.ttf", 15},
    {"title", "DejaVuSans-Bold.ttf", 26},
    {"tooltip", "DejaVuSans.ttf", 13},
    // The GUI's caption font.
    {"new", "DejaVuSans.ttf", 20},
    // The battle view's debug texts: a monospaced face, so tables line up.
    {"debug", "DejaVuSansMono.ttf", 15},
};

// Renders every glyph into its cell at the given cell size; widths get
// the advances in texture pixels when given.
bool render(FT_Face face, int pixels, int cell, Picture& out, int* widths) {
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixels)))
        return false;
    // Integer division: row 25 in a 32-pixel cell, row 12 in a 16-pixel one.
    const int baseline = cell * 25 / 32; // from the top of the cell
    for (int g = 1; g < GLYPHS; ++g) {
        uint32_t cp = fonts::codePointOf(g);
        if (!cp)
            continue;
        FT_UInt index = FT_Get_Char_Index(face, cp);
        // Index 0 means the face has no such character; the cell then stays clear and its width
        // stays zero.
        if (!index || FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL))
            continue;
        FT_GlyphSlot slot = face->glyph;
        // The advance is in 1/64 pixel, so adding 32 before the shift rounds to nearest: 800 gives
        // 13, stored as 7 because the reader adds SPACING back.
        if (widths)
            widths[g] = std::max(0, static_cast<int>((slot->advance.x + 32) >> 6) - SPACING);
        const FT_Bitmap& bm = slot->bitmap;
        int cx = (g % COLUMNS) * cell, cy = (g / COLUMNS) * cell;
        for (unsigned r = 0; r < bm.rows; ++r)
            for (unsigned c = 0; c < bm.width; ++c) {
                // A glyph reaching left of its origin is shifted right to column 0 instead of
                // losing its first columns.
                int x = std::max(0, slot->bitmap_left) + static_cast<int>(c);
                int y = baseline - slot->bitmap_top + static_cast<int>(r);
                // Pixels outside the cell are dropped, or they would show up in a neighbouring
                // glyph.
                if (x < 0 || x >= cell || y < 0 || y >= cell)
                    continue;
                float a = bm.buffer[r * static_cast<unsigned>(bm.pitch) + c] / 255.0f;
                out.set(cx + x, cy + y, 1.0f, 1.0f, 1.0f, a);
            }
    }
    // Glyph 0 has no code point and the loop starts at 1, so the space gets its width here; it
    // needs no pixels.
    if (widths) // the space
        if (!FT_Load_Char(face, ' ', FT_LOAD_DEFAULT))
            widths[0] = std::max(0, static_cast<int>((face->glyph->advance.x + 32) >> 6) - SPACING);
    return true;
}

Picture blankCells(int cell) {
    Picture p(COLUMNS * cell, ROWS * cell);
    // White even where clear, so filtering at a glyph's edge mixes in no dark colour.
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            p.set(x, y, 1.0f, 1.0f, 1.0f, 0.0f);
    return p;
}

} // namespace

namespace fonts {

uint32_t codePointOf(int glyph) {
    // The font reader's own table, turned round: the code point of each glyph.
    static const std::vector<uint32_t> codePoints = [] {
        std::vector<uint32_t> c(Font::NUM_GLYPHS, 0);
        // Counting down lets the lowest code point win when several share a glyph.
        for (unsigned u = 65535; u > 0; --u)
            if (uint16_t g = Font::glyphIndex(u))
                c[g] = u;
        return c;
    }();
    return glyph > 0 && glyph < (int)codePoints.size() ? codePoints[(size_t)glyph] : 0;
}

bool writeAll(Output& out) {
    FT_Library lib;
    if (FT_Init_FreeType(&lib))
        return false;
    bool ok = true;
    const std::string dir = "data/resources/fonts/";
    for (const FontSpec& f : FONTS) {
        FT_Face face;
        if (FT_New_Face(lib, (std::string(FONT_DIR) + f.file).c_str(), 0, &face)) {
            std::fprintf(stderr, "assetgen: cannot open %s%s\n", FONT_DIR, f.file);
            ok = false;
            continue;
        }
        int widths[GLYPHS] = {0};
        Picture full = blankCells(32), low = blankCells(16);
        // The calls stand before ok so that an earlier failure does not skip this font. Only the
        // full size supplies widths.
        ok = render(face, f.pixels, 32, full, widths) && render(face, f.pixels / 2, 16, low, nullptr) && ok;
        FT_Done_Face(face);
        std::string fnt;
        for (int g = 0; g < GLYPHS; ++g)
            fnt += (g ? " " : "") + std::to_string(widths[g]);
        fnt += "\n";
        out.write(dir + f.name + ".fnt", fnt);
        out.write(dir + f.name + ".dds", encodeDds(full, DdsKind::BGRA32, false));
        out.write(dir + f.name + "_low.dds", encodeDds(low, DdsKind::BGRA32, false));
    }
    FT_Done_FreeType(lib);
    std::ifstream licence(LICENCE, std::ios::binary);
    std::stringstream text;
    text << licence.rdbuf();
    if (!licence || text.str().empty()) {
        std::fprintf(stderr, "assetgen: cannot read %s\n", LICENCE);
        return false;
    }
    out.write(dir + "LICENSE-DejaVu.txt",
              "The fonts in this folder are rendered from DejaVu Sans (Debian package\n"
              "fonts-dejavu-core) by tools/assetgen. Its licence follows.\n\n" +
                  text.str());
    return ok;
}

} // namespace fonts
