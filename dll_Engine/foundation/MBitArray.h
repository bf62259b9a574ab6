#pragma once

#include <cstdint>

// One bit of an MBitArray, readable and assignable like a bool.
class MBit {
public:
    MBit() : word(nullptr), mask(1) {}
    MBit(uint32_t* word, uint32_t mask) : word(word), mask(mask) {}
    MBit& operator=(bool value) {
        if (value)
            *word |= mask;
        else
            *word &= ~mask;
        return *this;
    }
    // The word masked with the bit: non-zero when set.
    operator int() const { return int(*word & mask); }

private:
    friend class MBitArray;
    uint32_t* word;
    uint32_t mask;
};

// Bit shift directions: toward lower indices (bit i takes bit i + n) or
// toward higher ones (bit i takes bit i - n).
enum MBITSHIFT : int { MBITSHIFT_DOWN = 0, MBITSHIFT_UP = 1 };

// A resizable array of bits in 32-bit words (bit i in word i / 32 at
// position i mod 32). There is always one word more than bits / 32 needs
// rounded down, so a multiple of 32 bits still gets an extra word.
class MBitArray {
public:
    explicit MBitArray(int bits = 0);
    MBitArray(const MBitArray& other);
    MBitArray& operator=(const MBitArray& other);
    ~MBitArray();

    // Non-zero when set; 0 at or beyond the bit count.
    int IsEnabled(int bit) const;
    // Ignored at or beyond the bit count (and below 0).
    void Enable(int bit);
    void Disable(int bit);
    void Set(int bit, int value);
    void EnableAll();
    void DisableAll();
    // The shared proxy pointed at the bit; no range check, and the next
    // operator[] re-targets it.
    MBit& operator[](int bit);
    // Keeps the common bits, clears the new ones; returns 0.
    int Resize(int bits);
    int IsEmpty() const;
    int Count() const;
    // Moves every bit by n in the direction, with or without wrap-around.
    void Shift(MBITSHIFT direction, int n, int wrap);

    int GetBitCount() const { return bitCount; }
    int GetWordCount() const { return wordCount; }

private:
    static uint32_t* allocWords(int count);
    void clearTail();

    int bitCount;
    int wordCount;
    uint32_t* words;
    MBit bit;
};
