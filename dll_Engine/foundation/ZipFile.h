#pragma once

#include "foundation/DummyClass.h"
#include "foundation/TRecycled.h"

class ZipArchive;
struct ZipFileInfo;

// A reader of one archive member, with a member stream of its own. A member
// is read either by lines or by blocks, not both.
class ZipFile : public TRecycled<ZipFile, DummyClass> {
public:
    ZipFile(ZipArchive* archive, const ZipFileInfo* info);
    ~ZipFile();
    ZipFile(const ZipFile&) = delete;
    ZipFile& operator=(const ZipFile&) = delete;

    static const char* getClassName() { return "IO.ZipFile"; }

    // Takes a free member stream and opens the member; false (no stream
    // held) when that fails or all 256 streams are in use.
    bool open();
    void close();
    bool isOpen() const { return slot >= 0; }
    // Bytes delivered: the smaller of count and what is left of the member.
    int read(void* buffer, int count);
    // The next line without its line feed, at most max - 1 characters (a longer
    // one comes in pieces); the characters taken from the member (the line
    // feed counted), 0 at the end.
    int getLine(char* out, int max);
    const ZipFileInfo* getInfo() const { return info_; }
    int getSize() const { return size_; }

private:
    ZipArchive* archive_;
    const ZipFileInfo* info_;
    void* handle_ = nullptr;
    int position = 0; // bytes delivered by read; offset into the block by lines
    int size_ = 0;
    char block[1024];
    int blockLength = 0;
    int slot = -1;
};
