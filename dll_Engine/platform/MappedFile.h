#pragma once

#include <cstddef>

namespace platform {

// A whole file mapped read-only into memory (shared for reading while it is
// mapped). The path is resolved like every data path (case-insensitively
// when the exact name does not exist).
class MappedFile {
public:
    explicit MappedFile(const char* path);
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    // False when the file cannot be opened or mapped; an empty file is open
    // with size 0 and no data.
    bool isOpen() const { return open_; }
    const unsigned char* data() const { return data_; }
    std::size_t size() const { return size_; }

private:
    bool open_;
    const unsigned char* data_;
    std::size_t size_;
};

} // namespace platform
