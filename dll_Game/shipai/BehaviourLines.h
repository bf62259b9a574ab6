#pragma once

#include "foundation/Handle.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

class File;
class PidController;

// The lines of a ship behaviour's saved block, one at a time: a key, its
// words, then bytes (written in hexadecimal) or a text. The save writes
// them as text; the exact state's digest and dump take their words, so the
// per-tick checksum covers what the block keeps, from the one list that
// writes it. The buffers are kept from line to line: a walk of every ship
// every tick allocates nothing once they have grown.
class BehaviourLines {
public:
    virtual ~BehaviourLines() {}
    void start(const char* key) {
        current = key;
        if (runOfLines) {
            // the line's length goes before its words, set at its end
            room(1);
            base[used++] = 0;
        } else {
            used = 0;
        }
        lineStart = used;
        if (hasBytes || hasTail) {
            bytes.clear();
            tail.clear();
            hasBytes = hasTail = false;
        }
    }
    void ints(std::initializer_list<int32_t> values) { put(values.begin(), values.size()); }
    // As it stands: the load puts every entity back into its slot, and a
    // handle the match had not looked up yet (-1, id) stays so.
    void handle(const Handle& h) {
        const int32_t w[2] = {h.isDummy() || h.getId() == -1 ? -1 : h.getIndex(),
                              h.isDummy() ? -1 : h.getId()};
        put(w, 2);
    }
    void point(const float p[3]);
    // n words as they lie in memory (floats as their bits).
    void copy(const void* data, std::size_t n) { put(data, n); }
    void raw(const uint8_t* p, std::size_t n) {
        bytes.insert(bytes.end(), p, p + n);
        hasBytes = true;
    }
    void after(const std::string& text) {
        tail = text;
        hasTail = true;
    }
    void end() {
        if (!runOfLines) {
            line();
            return;
        }
        base[lineStart - 1] = int32_t(used - lineStart);
        if (hasBytes || hasTail)
            packExtras();
    }
    // True for the exact state's digest and dump, which leave out what is
    // presentation (a sound's handle).
    virtual bool forChecksum() const { return false; }

protected:
    // run: every line stays in the buffer after the one before it, as its
    // length, its words, then its bytes and its text each as a count and
    // the bytes packed into words (the digest's one run of a block, with
    // no call a line); otherwise the buffer holds the current line's words
    // alone and line() takes each line.
    explicit BehaviourLines(bool run = false) : runOfLines(run) {}
    virtual void line() {}
    void room(std::size_t n) {
        if (used + n > capacity)
            grow(used + n);
    }
    void put(const void* w, std::size_t n) {
        room(n);
        std::memcpy(base + used, w, n * sizeof(int32_t));
        used += n;
    }
    // The bytes in whole words after their count, lowest first, the last
    // padded with zeros.
    void pack(const uint8_t* p, std::size_t n);
    // The current line's words.
    const int32_t* lineWords() const { return base + lineStart; }
    std::size_t lineCount() const { return used - lineStart; }
    const char* current = "";
    int32_t* base = nullptr;
    std::size_t capacity = 0;
    std::size_t used = 0;
    std::size_t lineStart = 0;
    std::vector<uint8_t> bytes;
    std::string tail;
    bool hasBytes = false;
    bool hasTail = false;
    const bool runOfLines;

private:
    void grow(std::size_t least);
    void packExtras();
    std::vector<int32_t> buffer;
};

// The lines as the saved block's text: each word after a blank, then the
// bytes in hexadecimal or the text, after a blank.
class TextLines : public BehaviourLines {
public:
    explicit TextLines(File* file) : file(file) {}

private:
    void line() override;
    File* file;
    std::string s;
};

// A controller's window as one line: "newest previous count integral",
// then its ten values and ten time steps.
void pidLine(BehaviourLines& out, const char* key, const PidController& pid);
