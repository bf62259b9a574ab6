#pragma once

#include <cstddef>

// A text that many records hold alike (the class and file names of a kind's
// entities, a skeleton's tag descriptions): one lasting copy of each
// distinct text serves every holder, so a record keeps an address where it
// kept a field of characters. The copies stay while the process runs; the
// distinct texts are those of the data files, few of them.
class SharedText {
public:
    SharedText() = default;

    // Holds text (null as empty) cut to at most size - 1 characters, as
    // TextCut::copy cuts into a field of size characters; whether all of it fit.
    bool set(const char* text, std::size_t size);
    // The first length characters of text (up to a zero) as the text held.
    void setPart(const char* text, std::size_t length);

    const char* c_str() const { return text; }
    operator const char*() const { return text; }

private:
    const char* text = "";
};
