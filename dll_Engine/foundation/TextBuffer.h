#pragma once

#include <vector>

class File;
class Font;

// A list of text lines in pooled line buffers of LINE_CHARS characters, with
// word wrap of "formatted" text (the escapes \n and \t as typed in data files)
// to a width measured by a font or, without one, in characters.
// Buffers are reused: init() keeps them, only Clear() and the destructor give
// them back to the pool.
class TextBuffer {
public:
    // A line buffer holds LINE_CHARS characters, so a line at most LINE_CHARS - 1.
    static constexpr int LINE_CHARS = 500;

    explicit TextBuffer(int lineSize = 0);
    TextBuffer(const TextBuffer& other);
    TextBuffer& operator=(const TextBuffer& other);
    ~TextBuffer();

    // Empties the list and keeps the buffers.
    void init();
    // Empties the list and gives every buffer back to the pool.
    void Clear();

    // One more line in use; its buffer (LINE_CHARS characters) keeps whatever
    // it held before and is for the caller to fill.
    char* allocateLine();
    int getNumLines() const { return lastLine + 1; }
    // Text of a line, null outside 0 .. count - 1.
    const char* getLine(int index) const;
    char* getLine(int index);
    // The list becomes a copy of the texts (each cut to a line buffer).
    void setLines(const char* const* texts, int count);

    // Empties the list and appends up to count lines of the file (blank lines
    // skipped, each cut to a line buffer; a negative count reads to the end); true.
    bool load(File* file, int count);
    // Writes every line as a line of the file; true.
    bool save(File* file) const;

    int getLineSize() const { return lineSize; }
    void setLineSize(int size) { lineSize = size; }
    void setFontSize(float size) { fontSize = size; }
    void rawMode(bool raw) { raw_ = raw; }

    // Reads formatted text, wrapping it to the line size.
    void fromFormattedString(const char* text, const Font* font);
    // Every line followed by a backslash and n. The output holds at most
    // size - 1 characters and always ends with a zero.
    void toFormattedString(char* out, int size) const;
    // The lines joined by line feeds; cut to size like toFormattedString.
    void toCFormatedString(char* out, int size) const;
    // Each line and a line feed while at least two places are left; a line is
    // cut to the places left minus two; ends with a zero.
    void toString(char* out, int size) const;

    // Length in characters of the longest line.
    int getMaxLineSize() const;
    // Largest font width of a line (not times the font size); without a font
    // the longest line's length.
    float calcMaxLineWidth(const Font* font) const;

private:
    struct Line;

    void copyFrom(const TextBuffer& other);
    void newLine(int& pos, float& used);
    void append(int& pos, const char* text, int count);

    std::vector<Line*> lines; // every buffer held; the first lastLine + 1 are in use
    int lastLine;
    int lineSize;
    float fontSize;
    bool raw_;
};
