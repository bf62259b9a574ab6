#pragma once

#include "foundation/ZipFileInfo.h"

#include <string>
#include <unordered_map>
#include <vector>

class ZipFile;

// One zip archive opened for reading. Its members are listed under the paths
// they would have if the archive were unpacked beside it (the member
// alpha/def.txt of ../worlds/alpha.zip is ../worlds/alpha/def.txt), with a
// folder entry before the first member of each folder.
//
// Every open ZipFile reads through a member stream of its own (256 at most),
// so members, and one member twice, can be read side by side, each with its
// own position. Main thread only.
class ZipArchive {
public:
    enum { MAX_STREAMS = 256 };

    ZipArchive();
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    // False when the file is no readable zip archive (the member list stays empty).
    bool open(const char* path);
    // The member list stays, but no record is handed out any more.
    void close();
    bool isOpen() const { return handle_ != nullptr; }
    const char* getName() const { return name_; }

    // The length of the member list, folder entries included.
    long getNumFiles() const { return (long)files.size(); }
    // Null when closed or the index is outside the list.
    const ZipFileInfo* getFileInfo(long index) const;
    // The first record whose name equals the name without regard to case.
    const ZipFileInfo* findFileInfo(const char* name) const;
    // A new reader for the member at position 0, not yet opened; null when closed.
    ZipFile* openFile(const ZipFileInfo* info);

private:
    friend class ZipFile;
    // The lowest free member stream, or -1; its library handle in *handle.
    int takeStream(void** handle);
    void freeStream(int slot);

    char name_[257];
    void* handle_ = nullptr;
    std::vector<ZipFileInfo> files;
    std::unordered_map<std::string, long> byName; // lower-case name to its first record
    void* streams[MAX_STREAMS];
    bool streamUsed[MAX_STREAMS];
};
