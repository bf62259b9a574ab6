#pragma once

// What the text layout needs of a font: widths of texts and of whitespace.
// The graphics subsystem implements it over its bitmap fonts; text buffers
// only measure through it and count characters when no font is given.
class Font {
public:
    virtual ~Font() {}

    // Width of the whole UTF-8 text in the font's units scaled by the font's
    // own size; 0 for an empty text.
    virtual float calcWidth(const char* text) const = 0;
    // The same for the first count characters (all when the text is shorter).
    virtual float calcWidth(const char* text, int count) const = 0;
    // Number of leading characters whose widths, each times scale, stay below
    // width; stops at the first character with which the sum reaches width.
    virtual int calcFit(const char* text, float width, float scale) const = 0;
    // Width of one blank (spacing plus the blank's advance) times the size.
    virtual float getSpaceWidth() const = 0;
};
