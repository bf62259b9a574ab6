/*
 * Keeps bits in zero-filled words from the engine allocator. Single-bit calls check the range and
 * then mask one word, while Count and IsEmpty work on whole words and so rely on clearTail having
 * cleared the bits past the end. Resize and Shift build a fresh word block and free the old one
 * once it is filled; when that allocation fails, the array stays as it was.
 */
#include "foundation/MBitArray.h"

#include "foundation/engineAlloc.h"

#include <cstring>

uint32_t* MBitArray::allocWords(int count) {
    uint32_t* w = static_cast<uint32_t*>(engineAlloc(count * int(sizeof(uint32_t))));
    if (w)
        std::memset(w, 0, sizeof(uint32_t) * std::size_t(count));
    return w;
}

MBitArray::MBitArray(int bits) {
    if (bits < 0)
        bits = 0;
    bitCount = bits;
    // 40 bits take 2 words, 64 take 3 and 0 take 1, so words[bitCount / 32] exists even for a
    // multiple of 32, which clearTail needs.
    wordCount = bits / 32 + 1;
    words = allocWords(wordCount);
    // A bit count of 0 makes IsEnabled, Enable and Disable turn back before they touch the null
    // words.
    if (!words)
        bitCount = wordCount = 0;
}

MBitArray::MBitArray(const MBitArray& other) : bitCount(0), wordCount(1), words(allocWords(1)) {
    if (!words)
        wordCount = 0;
    *this = other;
}

MBitArray& MBitArray::operator=(const MBitArray& other) {
    if (this == &other)
        return *this;
    Resize(other.bitCount);
    if (words && other.words && wordCount == other.wordCount)
        std::memcpy(words, other.words, sizeof(uint32_t) * std::size_t(wordCount));
    return *this;
}

MBitArray::~MBitArray() {
    engineFree(words);
}

int MBitArray::IsEnabled(int b) const {
    if (b < 0 || b >= bitCount)
        return 0;
    return (words[b / 32] & (1u << (b % 32))) != 0;
}

void MBitArray::Enable(int b) {
    if (b >= 0 && b < bitCount)
        words[b / 32] |= 1u << (b % 32);
}

void MBitArray::Disable(int b) {
    if (b >= 0 && b < bitCount)
        words[b / 32] &= ~(1u << (b % 32));
}

void MBitArray::Set(int b, int value) {
    if (value)
        Enable(b);
    else
        Disable(b);
}

// Bits at and beyond the bit count stay clear, so Count and IsEmpty speak of
// the usable bits only.
void MBitArray::clearTail() {
    if (!words)
        return;
    int last = bitCount / 32;
    // For 40 bits the mask is 0xff in word 1, which keeps bits 32 to 39; for 64 bits it is 0 and
    // clears the extra word 2.
    words[last] &= (1u << (bitCount % 32)) - 1u;
    for (int i = last + 1; i < wordCount; ++i)
        words[i] = 0;
}

void MBitArray::EnableAll() {
    if (bitCount > 0) {
        std::memset(words, 0xff, sizeof(uint32_t) * std::size_t(wordCount));
        clearTail();
    }
}

void MBitArray::DisableAll() {
    if (bitCount > 0)
        std::memset(words, 0, sizeof(uint32_t) * std::size_t(wordCount));
}

MBit& MBitArray::operator[](int b) {
    bit.word = words + b / 32;
    bit.mask = 1u << (b % 32);
    return bit;
}

int MBitArray::Resize(int bits) {
    if (bits < 0)
        bits = 0;
    int newWords = bits / 32 + 1;
    uint32_t* fresh = allocWords(newWords);
    if (!fresh)
        return 0;
    // Whole words are copied, so shrinking from 40 to 35 bits brings the old bits 35 to 39 along
    // until clearTail drops them.
    int keep = newWords < wordCount ? newWords : wordCount;
    if (words && keep > 0)
        std::memcpy(fresh, words, sizeof(uint32_t) * std::size_t(keep));
    engineFree(words);
    words = fresh;
    wordCount = newWords;
    bitCount = bits;
    // Growing: the new bits start cleared; shrinking: the dropped ones go.
    clearTail();
    return 0;
}

int MBitArray::IsEmpty() const {
    for (int i = 0; i < wordCount; ++i)
        if (words[i])
            return 0;
    return 1;
}

int MBitArray::Count() const {
    int n = 0;
    for (int i = 0; i < wordCount; ++i)
        n += __builtin_popcount(words[i]);
    return n;
}

void MBitArray::Shift(MBITSHIFT direction, int n, int wrap) {
    if (bitCount <= 1)
        return;
    if (direction != MBITSHIFT_DOWN && direction != MBITSHIFT_UP)
        return;
    // A shift by more than the bit count leaves no bit a source; a shift by exactly the bit count
    // reaches the same result through the loop.
    if (!wrap && (n > bitCount || n < -bitCount)) {
        DisableAll();
        return;
    }
    uint32_t* fresh = allocWords(wordCount);
    if (!fresh)
        return;
    // Each bit fetches its source into a fresh block, since writing in place would overwrite bits
    // still to be read. With 8 bits, down by 3, bit 0 takes bit 3; bit 6 has source 9, which wraps
    // to bit 1 or, without wrap, leaves it clear.
    for (int i = 0; i < bitCount; ++i) {
        long long src = direction == MBITSHIFT_DOWN ? (long long)i + n : (long long)i - n;
        if (wrap) {
            src %= bitCount;
            // The remainder keeps the sign of src: -3 % 8 is -3, and adding 8 gives bit 5.
            if (src < 0)
                src += bitCount;
        } else if (src < 0 || src >= bitCount) {
            continue;
        }
        if (words[src / 32] & (1u << (src % 32)))
            fresh[i / 32] |= 1u << (i % 32);
    }
    engineFree(words);
    words = fresh;
}
