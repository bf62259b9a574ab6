/*
 * Maps a regular file for the lifetime of the object; each failure leaves it closed, with no data
 * and size 0.
 */
#include "platform/MappedFile.h"

#include "platform/FileSystem.h"

#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

MappedFile::MappedFile(const char* path) : open_(false), data_(nullptr), size_(0) {
    if (!path)
        return;
    std::string real = resolvePath(path);
    int fd = ::open(real.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat st;
    // A directory can be opened for reading too, so the type is checked.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return;
    }
    size_ = std::size_t(st.st_size);
    // mmap rejects a length of 0. The mapping outlives the descriptor, which is closed below.
    if (size_ > 0) {
        void* p = mmap(nullptr, size_, PROT_READ, MAP_SHARED, fd, 0);
        if (p == MAP_FAILED) {
            ::close(fd);
            size_ = 0;
            return;
        }
        data_ = static_cast<const unsigned char*>(p);
    }
    ::close(fd);
    open_ = true;
}

MappedFile::~MappedFile() {
    if (data_)
        munmap(const_cast<unsigned char*>(data_), size_);
}

} // namespace platform
