#pragma once

#include <cstdint>

// Writes a zip archive of files and folders (deflate at the default level).
// A member's stored name is its path from the first place where the start
// path occurs in it.
class ZipArchiver {
public:
    ZipArchiver() = default;
    ~ZipArchiver();
    ZipArchiver(const ZipArchiver&) = delete;
    ZipArchiver& operator=(const ZipArchiver&) = delete;

    // The text stays the caller's.
    void setStartPath(const char* startPath) { startPath_ = startPath; }
    // Creates (or replaces) the archive file; the flag is not used.
    bool createArchive(const char* path, bool append);
    // One file, or one folder entry, with its date and attributes.
    bool addFile(const char* path);
    // The folder entry and then its whole content, depth first.
    bool addFolder(const char* path, const char* unused = nullptr);
    // One member from memory under the name as given, dated now; attributes
    // as addFile forms them (0x80000000 and more for a file).
    bool addMember(const char* storedName, const void* data, int size,
                   uint32_t externalAttributes = 0x81800020u);
    // Writes the central directory with an empty comment.
    bool close();

private:
    void* zip_ = nullptr;
    const char* startPath_ = nullptr;
};
