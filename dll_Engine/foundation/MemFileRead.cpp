/*
 * Loads a whole file into memory on open and serves seek, gets and read from that buffer through
 * one position, which stays between 0 and size_. A missing, empty or partly read file leaves the
 * reader closed.
 */
#include "foundation/MemFileRead.h"

#include "platform/FileSystem.h"

#include <cstdio>
#include <cstring>

bool MemFileRead::open(const char* path, ReadMode mode) {
    close();
    FILE* f = platform::openFile(path, "rb");
    if (!f)
        return false;
    long size = fseek(f, 0, SEEK_END) == 0 ? ftell(f) : -1;
    if (size <= 0 || size > 0x7FFFFFF0 || fseek(f, 0, SEEK_SET) != 0) {
        fclose(f);
        return false;
    }
    // Two spare bytes take the closing zeros, so gets can look one character past a line end that
    // is the last byte.
    buffer = new char[(size_t)size + 2];
    size_t got = fread(buffer, 1, (size_t)size, f);
    fclose(f);
    if (got != (size_t)size) {
        close();
        return false;
    }
    buffer[size] = buffer[size + 1] = 0;
    size_ = (int)size;
    position = 0;
    mode_ = mode;
    opened = true;
    return true;
}

void MemFileRead::close() {
    delete[] buffer;
    buffer = nullptr;
    size_ = 0;
    position = 0;
    opened = false;
}

int MemFileRead::seek(int offset, FILESEEK origin) {
    if (!opened)
        return -1;
    long long base = origin == SEEK_FROM_CURRENT ? position : origin == SEEK_FROM_END ? size_ : 0;
    long long pos = base + offset;
    // Before the start, position becomes 0 but the result is -1; past the end it stops at size_,
    // so 10 beyond the end of a 100-byte file returns 100.
    if (pos < 0) {
        position = 0;
        return -1;
    }
    position = pos > size_ ? size_ : (int)pos;
    return position;
}

int MemFileRead::gets(char* out, int max) {
    if (!out || max <= 0)
        return 0;
    out[0] = 0;
    if (!opened || position >= size_)
        return 0;
    int n = 0;
    while (position < size_ && n < max - 1) {
        char c = buffer[position];
        // Two line-end characters in a row count as one end, so "a\n\nb" reads as "a", then "b". A
        // line longer than max - 1 continues in the next call.
        if (c == '\r' || c == '\n') {
            ++position;
            char d = buffer[position]; // the content is followed by two zeros
            if (position < size_ && (d == '\r' || d == '\n'))
                ++position;
            break;
        }
        out[n++] = c;
        ++position;
    }
    out[n] = 0;
    return 1;
}

int MemFileRead::read(void* out, int count) {
    if (!opened || !out || count <= 0 || position >= size_)
        return 0;
    int n = size_ - position < count ? size_ - position : count;
    memcpy(out, buffer + position, (size_t)n);
    position += n;
    return n;
}
