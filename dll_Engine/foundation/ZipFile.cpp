/*
 * Reads one archive member through a stream borrowed from the archive, from a successful open
 * until close gives it back. Blocks are read straight into the caller's buffer, while lines are
 * cut out of an internal block; both count in the same position field, so only a reopening may
 * switch between them.
 */
#include "foundation/ZipFile.h"

#include "foundation/ZipArchive.h"
#include "foundation/ZipFileInfo.h"

#include <minizip/unzip.h>

ZipFile::ZipFile(ZipArchive* archive, const ZipFileInfo* info)
    : archive_(archive), info_(info), size_(info ? (int)info->uncompressedSize : 0) {
    block[0] = 0;
}

ZipFile::~ZipFile() {
    close();
}

bool ZipFile::open() {
    close();
    position = 0;
    blockLength = 0;
    if (!archive_ || !info_ || info_->directoryPosition == ZipFileInfo::NO_POSITION)
        return false;
    slot = archive_->takeStream(&handle_);
    if (slot < 0)
        return false;
    unz64_file_pos pos;
    pos.pos_in_zip_directory = info_->directoryPosition;
    pos.num_of_file = info_->directoryNumber;
    if (unzGoToFilePos64(handle_, &pos) != UNZ_OK || unzOpenCurrentFile(handle_) != UNZ_OK) {
        // The stream goes back at once, and slot -1 makes later reads return 0 and close do
        // nothing.
        archive_->freeStream(slot);
        slot = -1;
        handle_ = nullptr;
        return false;
    }
    return true;
}

void ZipFile::close() {
    if (slot < 0)
        return;
    unzCloseCurrentFile(handle_);
    archive_->freeStream(slot);
    slot = -1;
    handle_ = nullptr;
}

int ZipFile::read(void* buffer, int count) {
    if (slot < 0 || !buffer || count <= 0)
        return 0;
    int left = size_ - position;
    int want = count < left ? count : left;
    int got = 0;
    // One library call may deliver less than asked, so the loop goes on until the member's end or
    // an error; bytes already read still count.
    while (got < want) {
        int r = unzReadCurrentFile(handle_, static_cast<char*>(buffer) + got, (unsigned)(want - got));
        if (r <= 0)
            break;
        got += r;
    }
    position += got;
    return got;
}

int ZipFile::getLine(char* out, int max) {
    if (!out || max <= 0)
        return 0;
    out[0] = 0;
    if (slot < 0)
        return 0;
    int n = 0, taken = 0;
    for (;;) {
        // A new block only when the last one is used up: a long line may be
        // cut exactly at a block's end, and the next block is then still unread.
        if (position >= blockLength) {
            position = 0;
            // One byte of the 1024 stays free for the terminator written at block[r].
            int r = unzReadCurrentFile(handle_, block, 1023);
            if (r <= 0) {
                blockLength = 0;
                out[n] = 0;
                // A last line without a line feed is still delivered; an error code is returned
                // only when nothing was taken.
                return taken ? taken : (r < 0 ? r : 0);
            }
            block[r] = 0;
            blockLength = r;
        }
        while (position < blockLength) {
            char c = block[position];
            // The line feed is tested before the length limit. With max 4, "abcdef" and a line
            // feed come as "abc" (3) and "def" (4), with no empty piece after them.
            if (c == '\n') {
                ++taken;
                ++position;
                out[n] = 0;
                return taken;
            }
            if (n >= max - 1) {
                out[n] = 0; // the rest of a long line comes with the next call
                return taken;
            }
            out[n++] = c;
            ++taken;
            ++position;
        }
    }
}
