/*
 * Maps the file into memory and runs zlib's crc32 over it, after narrowing a large zip archive to
 * its tail.
 */
#include "foundation/FileChecksum.h"
#include "foundation/LineTokens.h"

#include "platform/MappedFile.h"

#include <cstring>
#include <zlib.h>

namespace {

bool hasZipExtension(const char* path) {
    const char* dot = std::strrchr(path, '.');
    // A path without any dot is compared whole, so a bare "zip" counts as an archive.
    const char* ext = dot ? dot + 1 : path;
    return LineTokens::sameNoCase(ext, "zip");
}

} // namespace

uint32_t getFileChecksum(const char* path) {
    if (!path)
        return 0;
    platform::MappedFile file(path);
    if (!file.isOpen() || file.size() == 0)
        return 0;
    const unsigned char* data = file.data();
    std::size_t size = file.size();
    // Archives are only summed over their tail (where the central directory lives).
    if (hasZipExtension(path) && size >= 65536) {
        // For 100,000 bytes the sum starts at offset 34,465.
        data += size - 65535;
        size = 65535;
    }
    uLong crc = crc32(0L, Z_NULL, 0);
    while (size > 0) {
        // The length crc32 takes is a uInt, so a larger size goes in as pieces of 1 GiB; passing
        // crc on gives the same result as one call.
        uInt chunk = size > 0x40000000u ? 0x40000000u : uInt(size);
        crc = crc32(crc, data, chunk);
        data += chunk;
        size -= chunk;
    }
    return uint32_t(crc);
}
