#pragma once

#include <cstdint>

// One member of a zip archive as ZipArchive lists it.
struct ZipFileInfo {
    enum : uint32_t { FOLDER = 0x40000000, NO_POSITION = 0xFFFFFFFF };

    int32_t index = 0; // position in the member list
    uint32_t versionMadeBy = 0;
    uint32_t versionNeeded = 0;
    uint32_t flags = 0;
    uint32_t compressionMethod = 0;
    uint32_t dosDate = 0; // DOS date and time
    uint32_t crc = 0;
    uint32_t compressedSize = 0;
    uint32_t uncompressedSize = 0;
    char name[256] = {};                      // the archive's folder part and the member name, lower case
    char memberName[256] = {};                // the name inside the archive, lower case
    uint32_t directoryPosition = NO_POSITION; // of the member's directory entry
    uint32_t directoryNumber = NO_POSITION;   // the member's number
    uint32_t externalAttributes = 0;          // FOLDER (bit 30) for a folder

    bool isFolder() const { return (externalAttributes & FOLDER) != 0; }
};
