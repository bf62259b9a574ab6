#pragma once

#include "foundation/Handle.h"

#include <cstddef>
#include <cstdint>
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
        words.clear();
        bytes.clear();
        tail.clear();
        hasTail = false;
    }
    void ints(std::initializer_list<int32_t> values) { words.insert(words.end(), values); }
    // As it stands: the load puts every entity back into its slot, and a
    // handle the match had not looked up yet (-1, id) stays so.
    void handle(const Handle& h) {
        words.push_back(h.isDummy() || h.getId() == -1 ? -1 : h.getIndex());
        words.push_back(h.isDummy() ? -1 : h.getId());
    }
    void point(const float p[3]);
    void raw(const uint8_t* p, std::size_t n) { bytes.insert(bytes.end(), p, p + n); }
    void after(const std::string& text) {
        tail = text;
        hasTail = true;
    }
    void end() { line(); }
    // True for the exact state's digest and dump, which leave out what is
    // presentation (a sound's handle).
    virtual bool forChecksum() const { return false; }

protected:
    virtual void line() = 0;
    const char* current = "";
    std::vector<int32_t> words;
    std::vector<uint8_t> bytes;
    std::string tail;
    bool hasTail = false;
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
