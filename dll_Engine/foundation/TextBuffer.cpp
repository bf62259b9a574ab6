/*
 * Holds lines in fixed buffers that are reused from one fill to the next, and wraps escaped text
 * into them. The vector may hold more buffers than are in use; lastLine alone marks the end of the
 * list, so the readers here stop at it. Everything that adds a line goes through allocateLine,
 * which takes a kept buffer before making a new one. Wrapping opens lines with newLine and fills
 * the last one with append, measuring through the engine hooks when a font and its measures are
 * present and by counting bytes otherwise.
 */
#include "foundation/TextBuffer.h"

#include "foundation/File.h"
#include "foundation/LineTokens.h"
#include "foundation/TRecycled.h"
#include "foundation/EngineHooks.h"

#include <cstdio>
#include <cstring>

// One pooled line buffer.
struct TextBuffer::Line : TRecycled<TextBuffer::Line> {
    static const char* getClassName() { return "IO.TextLine"; }
    char text[LINE_CHARS];
};

TextBuffer::TextBuffer(int lineSize) : lastLine(-1), lineSize(lineSize), fontSize(1.0f), raw_(false) {}

TextBuffer::TextBuffer(const TextBuffer& other) : lastLine(-1), lineSize(0), fontSize(1.0f), raw_(false) {
    copyFrom(other);
}

TextBuffer& TextBuffer::operator=(const TextBuffer& other) {
    if (this != &other) {
        Clear();
        copyFrom(other);
    }
    return *this;
}

TextBuffer::~TextBuffer() {
    Clear();
}

// Expects an empty list, as the constructor and Clear leave it, because the copies are appended.
// Spare buffers are copied too, and each copy raises lastLine, so the last step sets it back to
// the number really in use.
void TextBuffer::copyFrom(const TextBuffer& other) {
    lineSize = other.lineSize;
    fontSize = other.fontSize;
    raw_ = other.raw_;
    for (const Line* line : other.lines)
        std::memcpy(allocateLine(), line->text, LINE_CHARS);
    lastLine = other.lastLine;
}

void TextBuffer::init() {
    lastLine = -1;
}

void TextBuffer::Clear() {
    for (Line* line : lines)
        delete line;
    lines.clear();
    lastLine = -1;
}

// Never leaves a gap: lastLine is at most the last index of lines, so the next index is either a
// kept buffer or exactly one past the end. Only a new buffer is emptied here; a reused one still
// shows its old text until the caller writes.
char* TextBuffer::allocateLine() {
    int index = lastLine + 1;
    if (index == (int)lines.size()) {
        Line* fresh = new Line;
        fresh->text[0] = 0;
        lines.push_back(fresh);
    }
    lastLine = index;
    return lines[index]->text;
}

const char* TextBuffer::getLine(int index) const {
    if (index < 0 || index > lastLine)
        return nullptr;
    return lines[index]->text;
}

char* TextBuffer::getLine(int index) {
    if (index < 0 || index > lastLine)
        return nullptr;
    return lines[index]->text;
}

void TextBuffer::setLines(const char* const* texts, int count) {
    init();
    for (int i = 0; i < count; ++i) {
        char* line = allocateLine();
        const char* text = texts[i] ? texts[i] : "";
        std::snprintf(line, LINE_CHARS, "%s", text);
    }
}

bool TextBuffer::load(File* file, int count) {
    init();
    if (!file)
        return true;
    // A negative count makes the first test true for good, so only the end of the file stops the
    // loop.
    for (int i = 0; count < 0 || i < count; ++i) {
        const char* text = file->getLine(false);
        if (!text)
            break;
        char* line = allocateLine();
        std::snprintf(line, LINE_CHARS, "%s", text);
    }
    return true;
}

bool TextBuffer::save(File* file) const {
    if (!file)
        return true;
    for (int i = 0; i <= lastLine; ++i)
        file->putLine(lines[i]->text);
    return true;
}

// Opens an empty line and restarts the caller's two counters: pos is the byte index in the line's
// buffer, used the width charged to the line so far. The zero is needed because a reused buffer
// still holds old text.
void TextBuffer::newLine(int& pos, float& used) {
    allocateLine()[0] = 0;
    pos = 0;
    used = 0;
}

// Characters beyond what a line buffer holds are dropped.
void TextBuffer::append(int& pos, const char* text, int count) {
    char* line = lines[lastLine]->text;
    for (int i = 0; i < count && pos < LINE_CHARS - 1; ++i)
        line[pos++] = text[i];
    line[pos] = 0;
}

// The font, when the graphics room has put its measures into the hooks; a
// layout without them counts characters as if there were no font.
static const Font* measurable(const Font* font) {
    const EngineHooks& hooks = engineHooks();
    return hooks.textWidth && hooks.textFit && hooks.spaceWidth ? font : nullptr;
}

// Characters of a word measured at first; more are measured by doubling.
static const int MEASURE_STEP = 64;

// Bytes of the form 10xxxxxx follow the first byte of a UTF-8 character, so skipping them counts
// characters.
static bool isUtf8Continuation(char c) {
    return ((unsigned char)c & 0xC0) == 0x80;
}

// UTF-8 characters in the first len bytes.
static int utf8Chars(const char* text, int len) {
    int n = 0;
    for (int i = 0; i < len; ++i)
        n += !isUtf8Continuation(text[i]);
    return n;
}

// Bytes of the first chars characters of the first len bytes.
static int utf8Bytes(const char* text, int len, int chars) {
    int i = 0;
    while (i < len && chars > 0) {
        ++i;
        while (i < len && isUtf8Continuation(text[i]))
            ++i;
        --chars;
    }
    return i;
}

// Each round counts the blanks in n, takes one word or escape, and places it. Blanks are written
// only once the next word is known to fit behind them, so trailing blanks and those before a break
// vanish. Without a font, line size 10 and "abc defghijklmnop" give "abc defghi" and "jklmnop":
// after "abc" and a blank 6 places are left, so the long word is cut at 6, and its other 7
// characters no longer fit.
void TextBuffer::fromFormattedString(const char* text, const Font* font) {
    // From here on a null font means counting characters, so the hooks are called only when they
    // are set.
    font = measurable(font);
    const float W = (float)lineSize;
    const float s = fontSize;
    const float space = font ? engineHooks().spaceWidth(font) * s : 1.0f;
    init();
    int pos = 0;
    float used = 0;
    // The result has at least one line, an empty one for null or blank text.
    newLine(pos, used);
    if (!text)
        return;
    const char* p = text;
    const char* blanks = "    ";
    for (;;) {
        int n = 0;
        while (LineTokens::isSeparator(*p)) {
            ++n;
            ++p;
        }
        if (!*p)
            break;
        const char* word = p;
        int len = 0;
        if (!raw_ && *p == '\\') {
            char c = p[1];
            if (c == 'n') {
                newLine(pos, used);
                p += 2;
                continue;
            }
            if (c == 't') {
                float tab = 4 * space;
                if (used + tab > W)
                    newLine(pos, used);
                append(pos, blanks, 4);
                used += tab;
                p += 2;
                continue;
            }
            if (c == 0) { // a lone backslash at the end stays a backslash
                len = 1;
                p += 1;
            } else {
                // A backslash before any other character yields that character alone as a word, so
                // a doubled backslash gives one. With n at 0 for what follows, no blank is put
                // between the pieces, though a line may break there.
                word = p + 1;
                len = 1;
                p += 2;
            }
        } else {
            // In raw mode a backslash is an ordinary character; otherwise it ends the word so that
            // the next round reads the escape.
            while (*p && !LineTokens::isSeparator(*p) && (raw_ || *p != '\\'))
                ++p;
            len = (int)(p - word);
        }

        // Place the word, cutting it when it is wider than a whole line. A
        // font counts UTF-8 characters; without one every byte is a character.
        // The characters are counted once, and the rest of a long word is
        // measured only as far as it takes to exceed a line (partial widths
        // only grow), so a caption costs its length, not its length for
        // every line.
        int chars = font ? utf8Chars(word, len) : len;
        while (len > 0) {
            float w = (float)len;
            if (font) {
                int measured = chars < MEASURE_STEP ? chars : MEASURE_STEP;
                w = engineHooks().textWidth(font, word, measured) * s;
                while (measured < chars && w <= W) {
                    // Doubles without passing the end: a word of 200 characters is measured at 64,
                    // 128 and then 200, stopping early once the width exceeds the line.
                    measured = chars - measured > measured ? 2 * measured : chars;
                    w = engineHooks().textWidth(font, word, measured) * s;
                }
            }
            // True when blanks count: behind text, or on the very first line, whose indent is
            // kept. At the start of a later line they are swallowed.
            bool startsLine = pos > 0 || lastLine == 0;
            float lead = startsLine ? n * space : 0.0f;
            int count = len, taken = chars;
            // A line no wider than the font size is not worth cutting for, so there an overlong
            // word stays whole on a new line.
            if (w > W && W > s) {
                float avail = W - (lead + used);
                int fit = font ? engineHooks().textFit(font, word, avail, s) : (int)avail;
                if (fit < 0)
                    fit = 0;
                if (fit > chars)
                    fit = chars;
                // Takes at least one character on an empty line, however narrow. Without this
                // nothing would be consumed and the loop would never end.
                if (fit == 0 && pos == 0)
                    fit = 1;
                count = font ? utf8Bytes(word, len, fit) : fit;
                taken = fit;
                w = font ? engineHooks().textWidth(font, word, fit) * s : (float)fit;
            }
            // A count of 0 means the current line has no room for even one character; the new line
            // then gets the word on the next pass.
            if (count == 0 || lead + w + used > W) {
                newLine(pos, used);
            } else if (startsLine) {
                for (int i = 0; i < n; ++i)
                    append(pos, " ", 1);
            }
            append(pos, word, count);
            used += n * space + w;
            word += count;
            len -= count;
            chars -= count == 0 ? 0 : taken;
            n = 0;
        }
    }
}

void TextBuffer::toFormattedString(char* out, int size) const {
    if (!out || size <= 0)
        return;
    int o = 0;
    for (int i = 0; i <= lastLine; ++i) {
        for (const char* c = lines[i]->text; *c && o < size - 1; ++c)
            out[o++] = *c;
        // The escape is written whole or not at all. With size 6, the lines "ab" and "cd" give ab,
        // the escape, and c: five characters and the zero.
        if (o + 2 > size - 1)
            break;
        out[o++] = '\\';
        out[o++] = 'n';
    }
    out[o] = 0;
}

void TextBuffer::toCFormatedString(char* out, int size) const {
    if (!out || size <= 0)
        return;
    int o = 0;
    for (int i = 0; i <= lastLine; ++i) {
        // The feed goes before each line but the first, so the last line has none after it.
        if (i > 0 && o < size - 1)
            out[o++] = '\n';
        for (const char* c = lines[i]->text; *c && o < size - 1; ++c)
            out[o++] = *c;
    }
    out[o] = 0;
}

void TextBuffer::toString(char* out, int size) const {
    if (!out || size <= 0)
        return;
    int o = 0;
    for (int i = 0; i <= lastLine && size - o >= 2; ++i) {
        // Two places are held back for the line feed and the final zero: size 5 cuts "abcdef" to
        // "abc" and a feed.
        int room = size - o - 2;
        int len = (int)std::strlen(lines[i]->text);
        if (len > room)
            len = room;
        std::memcpy(out + o, lines[i]->text, len);
        o += len;
        out[o++] = '\n';
    }
    out[o] = 0;
}

int TextBuffer::getMaxLineSize() const {
    int longest = 0;
    for (int i = 0; i <= lastLine; ++i) {
        int len = (int)std::strlen(lines[i]->text);
        if (len > longest)
            longest = len;
    }
    return longest;
}

float TextBuffer::calcMaxLineWidth(const Font* font) const {
    font = measurable(font);
    if (!font)
        return (float)getMaxLineSize();
    float widest = 0;
    for (int i = 0; i <= lastLine; ++i) {
        float w = engineHooks().textWidth(font, lines[i]->text, -1);
        if (w > widest)
            widest = w;
    }
    return widest;
}
