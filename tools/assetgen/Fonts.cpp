#include "Fonts.h"

#include "Picture.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

const char* const FONT_DIR = "/usr/share/fonts/truetype/dejavu/";
const char* const LICENCE = "/usr/share/doc/fonts-dejavu-core/copyright";
const int GLYPHS = 512, COLUMNS = 16, ROWS = 32;
// The extra advance the font reader adds to every full-size glyph.
const int SPACING = 6;

// Runs of code points and the glyph of the first of each: Latin, Latin
// Extended, Cyrillic, a few signs and the box-drawing characters.
struct Run {
    uint32_t first, last;
    int glyph;
};
const Run RUNS[] = {
    {33, 255, 1},      {258, 263, 224},   {268, 273, 230},   {280, 283, 236},   {313, 314, 240},
    {317, 318, 242},   {321, 324, 244},   {327, 328, 248},   {336, 337, 250},   {340, 341, 252},
    {344, 347, 254},   {350, 357, 258},   {366, 369, 266},   {377, 382, 270},   {711, 711, 276},
    {728, 729, 277},   {731, 731, 279},   {733, 733, 280},   {1025, 1036, 281}, {1038, 1103, 293},
    {1105, 1116, 359}, {1118, 1119, 371}, {8470, 8470, 373}, {8729, 8730, 374}, {8776, 8776, 376},
    {8804, 8805, 377}, {8992, 8993, 379}, {9472, 9472, 381}, {9474, 9474, 382}, {9484, 9484, 383},
    {9488, 9488, 384}, {9492, 9492, 385}, {9496, 9496, 386}, {9500, 9500, 387}, {9508, 9508, 388},
    {9516, 9516, 389}, {9524, 9524, 390}, {9532, 9532, 391}, {9552, 9580, 392}, {9600, 9600, 421},
    {9604, 9604, 422}, {9608, 9608, 423}, {9612, 9612, 424}, {9616, 9619, 425}, {9632, 9632, 429},
};

struct FontSpec {
    const char* name;
    const char* file;
    int pixels; // em size in the full texture
};
const FontSpec FONTS[] = {
    {"default", "DejaVuSans.ttf", 20},
    {"small", "DejaVuSans.ttf", 15},
    {"title", "DejaVuSans-Bold.ttf", 26},
};

// Renders every glyph into its cell at the given cell size; widths get
// the advances in texture pixels when given.
bool render(FT_Face face, int pixels, int cell, Picture& out, int* widths) {
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixels)))
        return false;
    const int baseline = cell * 25 / 32; // from the top of the cell
    for (int g = 1; g < GLYPHS; ++g) {
        uint32_t cp = fonts::codePointOf(g);
        if (!cp)
            continue;
        FT_UInt index = FT_Get_Char_Index(face, cp);
        if (!index || FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL))
            continue;
        FT_GlyphSlot slot = face->glyph;
        if (widths)
            widths[g] = std::max(0, static_cast<int>((slot->advance.x + 32) >> 6) - SPACING);
        const FT_Bitmap& bm = slot->bitmap;
        int cx = (g % COLUMNS) * cell, cy = (g / COLUMNS) * cell;
        for (unsigned r = 0; r < bm.rows; ++r)
            for (unsigned c = 0; c < bm.width; ++c) {
                int x = std::max(0, slot->bitmap_left) + static_cast<int>(c);
                int y = baseline - slot->bitmap_top + static_cast<int>(r);
                if (x < 0 || x >= cell || y < 0 || y >= cell)
                    continue;
                float a = bm.buffer[r * static_cast<unsigned>(bm.pitch) + c] / 255.0f;
                out.set(cx + x, cy + y, 1.0f, 1.0f, 1.0f, a);
            }
    }
    if (widths) // the space
        if (!FT_Load_Char(face, ' ', FT_LOAD_DEFAULT))
            widths[0] = std::max(0, static_cast<int>((face->glyph->advance.x + 32) >> 6) - SPACING);
    return true;
}

Picture blankCells(int cell) {
    Picture p(COLUMNS * cell, ROWS * cell);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            p.set(x, y, 1.0f, 1.0f, 1.0f, 0.0f);
    return p;
}

} // namespace

namespace fonts {

uint32_t codePointOf(int glyph) {
    for (const Run& r : RUNS)
        if (glyph >= r.glyph && glyph <= r.glyph + static_cast<int>(r.last - r.first))
            return r.first + static_cast<uint32_t>(glyph - r.glyph);
    return 0;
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
