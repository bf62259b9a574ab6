/*
 * Turns UTF-8 text into glyph numbers, measures it and builds the display lists that draw it.
 * Decoding, the surrogate split and the glyph table are shared by ConvertUTF8ToIndices and the
 * measuring calls, so measured and drawn text agree glyph by glyph. setup has to run first: until
 * it has set the cell size, widths come out as 0 and getListBase makes no lists. The lists keep
 * the size, spacing and widths they were compiled with, so a later setup does not change them.
 */
#include "graphics/Font.h"

#include <GL/gl.h>

#include <climits>
#include <cstring>
#include <vector>

namespace {

// Runs of consecutive code units: first unit, last unit, first glyph.
struct GlyphRun {
    unsigned first;
    unsigned last;
    uint16_t glyph;
};

// A unit's glyph is the run's first glyph plus its distance from the run's start: 1040 lies in the
// run from 1038, so it gets 293 + 2 = 295.
const GlyphRun RUNS[] = {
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

// Built on the first call; units outside the runs keep glyph 0, and a lookup is then one array
// access.
const std::vector<uint16_t>& glyphTable() {
    static const std::vector<uint16_t> table = [] {
        std::vector<uint16_t> t(65536, 0);
        for (const GlyphRun& r : RUNS)
            for (unsigned u = r.first; u <= r.last; ++u)
                t[u] = (uint16_t)(r.glyph + (u - r.first));
        return t;
    }();
    return table;
}

const unsigned REPLACEMENT = 0xFFFD;

// The next code point of the UTF-8 text at p, moving p past it; malformed,
// overlong or cut sequences and surrogates give U+FFFD for their first byte.
unsigned decodeUtf8(const unsigned char*& p) {
    const unsigned c = *p++;
    if (c < 0x80)
        return c;
    int more;
    // least is the smallest code point that needs this length: the bytes C0 80 decode to 0, which
    // is below 0x80, and are refused.
    unsigned cp, least;
    if ((c & 0xE0) == 0xC0) {
        more = 1, cp = c & 0x1F, least = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        more = 2, cp = c & 0x0F, least = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        more = 3, cp = c & 0x07, least = 0x10000;
    } else {
        return REPLACEMENT;
    }
    const unsigned char* q = p;
    for (int i = 0; i < more; ++i, ++q) {
        // The closing zero is not a continuation byte either, so a sequence cut off by the end of
        // the text stops here and nothing past the end is read.
        if ((*q & 0xC0) != 0x80)
            return REPLACEMENT;
        cp = (cp << 6) | (*q & 0x3F);
    }
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return REPLACEMENT;
    // Only a whole, valid sequence moves p on; after a failure decoding resumes at the byte behind
    // the bad first one.
    p = q;
    return cp;
}

} // namespace

Font::Font() {
    for (float& w : widths)
        w = 0.0f;
}

Font::~Font() {
    // A font that was never drawn has no lists, so deleting it makes no GL call.
    if (listBase)
        glDeleteLists(listBase, NUM_GLYPHS);
}

uint16_t Font::glyphIndex(unsigned codeUnit) {
    return codeUnit < 65536 ? glyphTable()[codeUnit] : 0;
}

bool Font::ConvertUTF8ToIndices(const char* text, MStringIndices& out) {
    // First the number of UTF-16 code units, then the glyphs.
    unsigned units = 0;
    for (const unsigned char* p = (const unsigned char*)(text ? text : ""); *p;)
        units += decodeUtf8(p) >= 0x10000 ? 2 : 1;
    if (units == 0) {
        out.SetSize(0);
        return true;
    }
    out.Allocate(units);
    uint16_t* g = out.GetIndices();
    // The text cannot be null here, since a null one counted no units above. Both passes decode
    // alike, so the glyphs written match the units allocated.
    for (const unsigned char* p = (const unsigned char*)text; *p;) {
        const unsigned cp = decodeUtf8(p);
        if (cp >= 0x10000) {
            // A surrogate pair: neither half has a glyph.
            *g++ = glyphIndex(0xD800 + ((cp - 0x10000) >> 10));
            *g++ = glyphIndex(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            *g++ = glyphIndex(cp);
        }
    }
    return true;
}

float Font::glyphWidth(int g) const {
    if (g < 0 || g >= NUM_GLYPHS || cellWidth <= 0)
        return 0.0f;
    // With size 1, spacing 6, glyph width 20 and a cell of 32 this is 26 / 32 = 0.8125.
    return size * ((float)spacing + widths[g]) / (float)cellWidth;
}

float Font::calcWidth(const char* text) const {
    return calcWidth(text, INT_MAX);
}

// The glyphs of the text's code units in order, as ConvertUTF8ToIndices
// gives them, read only as far as the visitor asks (it returns false to
// stop): measuring the start of a long text costs that start alone.
template <class Visit> static void visitGlyphs(const char* text, Visit visit) {
    for (const unsigned char* p = (const unsigned char*)(text ? text : ""); *p;) {
        const unsigned cp = decodeUtf8(p);
        if (cp >= 0x10000) {
            // Each half counts as a glyph of its own, so a visitor may stop between the two.
            if (!visit(Font::glyphIndex(0xD800 + ((cp - 0x10000) >> 10))) ||
                !visit(Font::glyphIndex(0xDC00 + ((cp - 0x10000) & 0x3FF))))
                return;
        } else if (!visit(Font::glyphIndex(cp))) {
            return;
        }
    }
}

float Font::calcWidth(const char* text, int count) const {
    float sum = 0.0f;
    if (count <= 0)
        return sum;
    int n = 0;
    visitGlyphs(text, [&](uint16_t g) {
        sum += glyphWidth(g);
        return ++n < count;
    });
    return sum;
}

int Font::calcFit(const char* text, float width, float scale) const {
    float sum = 0.0f;
    int i = 0, fit = -1;
    visitGlyphs(text, [&](uint16_t g) {
        sum += scale * glyphWidth(g);
        // Reaching the width exactly already counts as not fitting, so a width of 0 gives index 0
        // for a text that is not empty.
        if (sum >= width) {
            fit = i;
            return false;
        }
        ++i;
        return true;
    });
    return fit >= 0 ? fit : i;
}

float Font::getSpaceWidth() const {
    return glyphWidth(0);
}

bool Font::setup(ResourceHandle<ITexture> glyphs, int width, int height, bool reduced,
                 const float* fileWidths, int count) {
    texture = glyphs;
    size = 1.0f;
    spacing = reduced ? 3 : 6;
    // Halved widths over cells of half the width measure the same: (3 + 10) / 16 equals (6 + 20) /
    // 32. Glyphs beyond count get width 0 and advance by the spacing alone.
    for (int g = 0; g < NUM_GLYPHS; ++g)
        widths[g] = g < count ? (reduced ? fileWidths[g] / 2 : fileWidths[g]) : 0.0f;
    textureWidth = width;
    textureHeight = height;
    cellWidth = width / COLUMNS;
    cellHeight = height / ROWS;
    // Every width divides by the cell width.
    return cellWidth > 0 && cellHeight > 0;
}

unsigned Font::getListBase() const {
    if (listBase || cellWidth <= 0 || cellHeight <= 0)
        return listBase;
    listBase = glGenLists(NUM_GLYPHS);
    if (!listBase)
        return 0;
    const float w = (float)textureWidth, h = (float)textureHeight;
    for (int g = 0; g < NUM_GLYPHS; ++g) {
        const float uLeft = (float)(g % COLUMNS) / COLUMNS;
        // Rows are counted from the high end of v: glyph 33 is in column 1, row 2, so uLeft is
        // 1/16 and vLow is 29/32.
        const float vLow = (float)(ROWS - 1 - g / COLUMNS) / ROWS;
        // The right and upper edges stop one texel short of the next cell, to keep the
        // neighbouring glyph out of the quad.
        const float uRight = uLeft + 1.0f / COLUMNS - 1.0f / w;
        const float vHigh = vLow + 1.0f / ROWS - 1.0f / h;
        glNewList(listBase + (unsigned)g, GL_COMPILE);
        glBegin(GL_QUADS);
        glTexCoord2f(uLeft, vLow);
        glVertex2f(0, 0);
        glTexCoord2f(uRight, vLow);
        glVertex2f(size, 0);
        glTexCoord2f(uRight, vHigh);
        glVertex2f(size, size);
        glTexCoord2f(uLeft, vHigh);
        glVertex2f(0, size);
        glEnd();
        // This advance must stay equal to glyphWidth, or drawn text drifts from its measured
        // layout. It adds to the current matrix, which is how consecutive lists place their glyphs
        // side by side.
        glTranslatef((widths[g] + (float)spacing) / (float)cellWidth * size, 0, 0);
        glEndList();
    }
    return listBase;
}
