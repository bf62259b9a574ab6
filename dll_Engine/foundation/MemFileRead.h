#pragma once

// The whole content of a disk file held in memory, read without text-mode
// translation; two zero bytes follow the content.
class MemFileRead {
public:
    enum ReadMode { READ_TEXT = 0, READ_BINARY = 1 };
    enum FILESEEK { SEEK_FROM_START = 0, SEEK_FROM_CURRENT = 1, SEEK_FROM_END = 2 };

    MemFileRead() = default;
    ~MemFileRead() { close(); }
    MemFileRead(const MemFileRead&) = delete;
    MemFileRead& operator=(const MemFileRead&) = delete;

    // True only when every byte was read; an empty or unreadable file leaves it closed.
    bool open(const char* path, ReadMode mode = READ_BINARY);
    void close();
    bool isOpened() const { return opened; }
    int length() const { return size_; }
    int tell() const { return position; }
    bool eof() const { return position >= size_; }
    // The new position, clamped to the size; -1 (position 0) below the start
    // or when not open.
    int seek(int offset, FILESEEK origin);
    // The next line (up to CR or LF; a CR/LF pair of any order or a doubled
    // one counts as one end), at most max - 1 characters. 0 at the end, else 1.
    int gets(char* out, int max);
    // Bytes copied.
    int read(void* out, int count);

private:
    char* buffer = nullptr;
    int size_ = 0;
    int position = 0;
    ReadMode mode_ = READ_BINARY;
    bool opened = false;
};
