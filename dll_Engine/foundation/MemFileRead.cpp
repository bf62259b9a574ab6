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
    buffer_ = new char[(size_t)size + 2];
    size_t got = fread(buffer_, 1, (size_t)size, f);
    fclose(f);
    if (got != (size_t)size) {
        close();
        return false;
    }
    buffer_[size] = buffer_[size + 1] = 0;
    size_ = (int)size;
    position_ = 0;
    mode_ = mode;
    opened_ = true;
    return true;
}

void MemFileRead::close() {
    delete[] buffer_;
    buffer_ = nullptr;
    size_ = 0;
    position_ = 0;
    opened_ = false;
}

int MemFileRead::seek(int offset, FILESEEK origin) {
    if (!opened_)
        return -1;
    long long base = origin == SEEK_FROM_CURRENT ? position_ : origin == SEEK_FROM_END ? size_ : 0;
    long long pos = base + offset;
    if (pos < 0) {
        position_ = 0;
        return -1;
    }
    position_ = pos > size_ ? size_ : (int)pos;
    return position_;
}

int MemFileRead::gets(char* out, int max) {
    if (!out || max <= 0)
        return 0;
    out[0] = 0;
    if (!opened_ || position_ >= size_)
        return 0;
    int n = 0;
    while (position_ < size_ && n < max - 1) {
        char c = buffer_[position_];
        if (c == '\r' || c == '\n') {
            ++position_;
            char d = buffer_[position_]; // the content is followed by two zeros
            if (position_ < size_ && (d == '\r' || d == '\n'))
                ++position_;
            break;
        }
        out[n++] = c;
        ++position_;
    }
    out[n] = 0;
    return 1;
}

int MemFileRead::read(void* out, int count) {
    if (!opened_ || !out || count <= 0 || position_ >= size_)
        return 0;
    int n = size_ - position_ < count ? size_ - position_ : count;
    memcpy(out, buffer_ + position_, (size_t)n);
    position_ += n;
    return n;
}
