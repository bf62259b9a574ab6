#pragma once

#include <cstdint>

// A growable array of 16-bit glyph indices, reused by every measurement of a
// font so that measuring allocates only when a text is longer than any before.
class MStringIndices {
public:
    MStringIndices() = default;
    ~MStringIndices() { delete[] indices; }
    MStringIndices(const MStringIndices&) = delete;
    MStringIndices& operator=(const MStringIndices&) = delete;

    // Room for n indices (a new array only when the old one is smaller); size n.
    void Allocate(unsigned n) {
        if (capacity < n) {
            delete[] indices;
            indices = new uint16_t[n];
            capacity = n;
        }
        size = n;
    }
    // Only when n fits the capacity.
    void SetSize(unsigned n) {
        if (n <= capacity)
            size = n;
    }
    uint16_t* GetIndices() { return indices; }
    const uint16_t* GetIndices() const { return indices; }
    unsigned GetSize() const { return size; }

private:
    uint16_t* indices = nullptr;
    unsigned size = 0;
    unsigned capacity = 0;
};
