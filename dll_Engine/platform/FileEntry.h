#pragma once

#include <cstdint>

// One entry of a folder listing, from the disk or from an archive.
struct FileEntry {
    enum { ATTRIBUTE_FOLDER = 0x10 };

    uint32_t attributes = 0; // 16 for a folder; disk entries carry their attribute bits
    int32_t size = 0;        // bytes (an archive member's uncompressed size; 0 for a folder)
    char name[256] = {};     // the name within the listed folder, no folder part

    bool isFolder() const { return (attributes & ATTRIBUTE_FOLDER) != 0; }
};
