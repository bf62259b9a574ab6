#include "foundation/ZipFile.h"

#include "foundation/ZipArchive.h"
#include "foundation/ZipFileInfo.h"

#include <minizip/unzip.h>

ZipFile::ZipFile(ZipArchive* archive, const ZipFileInfo* info)
    : archive_(archive), info_(info), size_(info ? (int)info->uncompressedSize : 0) {
    block_[0] = 0;
}

ZipFile::~ZipFile() {
    close();
}

bool ZipFile::open() {
    close();
    position_ = 0;
    blockLength_ = 0;
    if (!archive_ || !info_ || info_->directoryPosition == ZipFileInfo::NO_POSITION)
        return false;
    slot_ = archive_->takeStream(&handle_);
    if (slot_ < 0)
        return false;
    unz64_file_pos pos;
    pos.pos_in_zip_directory = info_->directoryPosition;
    pos.num_of_file = info_->directoryNumber;
    if (unzGoToFilePos64(handle_, &pos) != UNZ_OK || unzOpenCurrentFile(handle_) != UNZ_OK) {
        archive_->freeStream(slot_);
        slot_ = -1;
        handle_ = nullptr;
        return false;
    }
    return true;
}

void ZipFile::close() {
    if (slot_ < 0)
        return;
    unzCloseCurrentFile(handle_);
    archive_->freeStream(slot_);
    slot_ = -1;
    handle_ = nullptr;
}

int ZipFile::read(void* buffer, int count) {
    if (slot_ < 0 || !buffer || count <= 0)
        return 0;
    int left = size_ - position_;
    int want = count < left ? count : left;
    int got = 0;
    while (got < want) {
        int r = unzReadCurrentFile(handle_, static_cast<char*>(buffer) + got, (unsigned)(want - got));
        if (r <= 0)
            break;
        got += r;
    }
    position_ += got;
    return got;
}

int ZipFile::getLine(char* out, int max) {
    if (!out || max <= 0)
        return 0;
    out[0] = 0;
    if (slot_ < 0)
        return 0;
    int n = 0, taken = 0;
    for (;;) {
        // A new block only when the last one is used up: a long line may be
        // cut exactly at a block's end, and the next block is then still unread.
        if (position_ >= blockLength_) {
            position_ = 0;
            int r = unzReadCurrentFile(handle_, block_, 1023);
            if (r <= 0) {
                blockLength_ = 0;
                out[n] = 0;
                return taken ? taken : (r < 0 ? r : 0);
            }
            block_[r] = 0;
            blockLength_ = r;
        }
        while (position_ < blockLength_) {
            char c = block_[position_];
            if (c == '\n') {
                ++taken;
                ++position_;
                out[n] = 0;
                return taken;
            }
            if (n >= max - 1) {
                out[n] = 0; // the rest of a long line comes with the next call
                return taken;
            }
            out[n++] = c;
            ++taken;
            ++position_;
        }
    }
}
