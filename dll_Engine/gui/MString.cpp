#include "gui/MString.h"

#include "foundation/engineAlloc.h"

#include <cstring>

namespace {

// Bytes of the sequence a lead byte begins; 1 for a byte that begins none
// (a continuation byte, 0xFE, 0xFF), so stepping always advances.
int sequenceLength(unsigned char lead) {
    if (lead < 0x80)
        return 1;
    if (lead < 0xC0)
        return 1;
    if (lead < 0xE0)
        return 2;
    if (lead < 0xF0)
        return 3;
    if (lead < 0xF8)
        return 4;
    if (lead < 0xFC)
        return 5;
    if (lead < 0xFE)
        return 6;
    return 1;
}

// Past the character at p (not at the terminator): the lead byte and the
// continuation bytes its sequence announces, as far as they follow. A
// sequence cut short by the terminator or by a byte that continues nothing
// ends there, so an inserted character can never be swallowed by a broken
// one before it.
const char* step(const char* p) {
    int k = sequenceLength((unsigned char)*p++);
    while (--k > 0 && ((unsigned char)*p & 0xC0) == 0x80)
        ++p;
    return p;
}

// Bytes of a C string, at most limit characters' worth.
int boundedBytes(const char* text, int limitChars) {
    const char* p = text;
    for (int n = 0; *p && n < limitChars; ++n)
        p = step(p);
    return (int)(p - text);
}

} // namespace

MString::MString(const char* text) {
    *this = text;
}

MString::MString(const MString& other) {
    *this = other;
}

MString& MString::operator=(const MString& other) {
    if (this == &other)
        return *this;
    if (!other.data) {
        // An empty copy is still an allocated string.
        if (Resize(0))
            data[0] = 0;
        return *this;
    }
    const int n = other.GetLenInBytes();
    if (!Resize(n))
        return *this;
    std::memcpy(data, other.data, (size_t)n);
    data[n] = 0;
    return *this;
}

MString& MString::operator=(const char* text) {
    if (!text || text == data)
        return *this;
    const int n = boundedBytes(text, MAX_CHARS);
    if (data && text >= data && text < data + capacity) {
        // A tail of our own text: move it down.
        std::memmove(data, text, (size_t)n);
        data[n] = 0;
        return *this;
    }
    if (!Resize(n))
        return *this;
    std::memcpy(data, text, (size_t)n);
    data[n] = 0;
    return *this;
}

MString::~MString() {
    engineFree(data);
}

int MString::GetLen() const {
    return data ? utf8len(data) : 0;
}

int MString::GetLenInBytes() const {
    return data ? (int)std::strlen(data) : 0;
}

int MString::Equal(const MString& other) const {
    if (!data || !other.data)
        return 0;
    return std::strncmp(data, other.data, MAX_CHARS) == 0 ? 1 : 0;
}

int MString::EncodeUTF8(int c, char* out) {
    if (c <= 0 || c > MAX_CODE_POINT || (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    if (c < 0x80) {
        out[0] = (char)c;
        return 1;
    }
    if (c < 0x800) {
        out[0] = (char)(0xC0 | (c >> 6));
        out[1] = (char)(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        out[0] = (char)(0xE0 | (c >> 12));
        out[1] = (char)(0x80 | ((c >> 6) & 0x3F));
        out[2] = (char)(0x80 | (c & 0x3F));
        return 3;
    }
    out[0] = (char)(0xF0 | (c >> 18));
    out[1] = (char)(0x80 | ((c >> 12) & 0x3F));
    out[2] = (char)(0x80 | ((c >> 6) & 0x3F));
    out[3] = (char)(0x80 | (c & 0x3F));
    return 4;
}

int MString::InsertChar(int position, int character) {
    const int length = GetLen();
    if (position < 0 || position > length)
        return 0;
    char bytes[4];
    const int k = EncodeUTF8(character, bytes);
    if (k == 0)
        return 0;
    const int used = GetLenInBytes();
    if (!Resize(used + k))
        return 0;
    char* at = const_cast<char*>(utf8inc(data, position));
    const int tail = used - (int)(at - data);
    std::memmove(at + k, at, (size_t)tail);
    std::memcpy(at, bytes, (size_t)k);
    data[used + k] = 0;
    return 1;
}

int MString::RemoveChar(int position) {
    if (!data)
        return 0;
    const int length = GetLen();
    if (position < 0 || position > length)
        return 0;
    if (position == length)
        return 1;
    char* at = const_cast<char*>(utf8inc(data, position));
    const char* next = utf8inc(at);
    std::memmove(at, next, std::strlen(next) + 1);
    return 1;
}

int MString::Resize(int bytes) {
    if (bytes < 0)
        return 0;
    if (bytes < capacity)
        return 1;
    char* block = (char*)engineAlloc(bytes + 1);
    if (!block)
        return 0;
    if (data)
        std::memcpy(block, data, (size_t)capacity);
    else
        block[0] = 0;
    engineFree(data);
    data = block;
    capacity = bytes + 1;
    return 1;
}

const char* MString::utf8inc(const char* p) {
    if (!p || !*p)
        return nullptr;
    return step(p);
}

const char* MString::utf8inc(const char* p, int n) {
    if (!p)
        return nullptr;
    for (int i = 0; i < n; ++i) {
        p = utf8inc(p);
        if (!p)
            return nullptr;
    }
    return p;
}

int MString::utf8len(const char* p) {
    int n = 0;
    while ((p = utf8inc(p)))
        ++n;
    return n;
}
