/*
 * Writes files, folders and memory blocks as deflated members of one zip archive through minizip.
 * An archive has to be created before anything is added and closed afterwards, because the central
 * directory that readers need is written only then; the destructor closes an archive left open. A
 * folder is walked recursively, and each entry found takes the same route as a single file.
 */
#include "foundation/ZipArchiver.h"

#include "platform/FileEntry.h"
#include "platform/FileSystem.h"
#include "platform/MessageBox.h"

#include <minizip/zip.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

// Opens a new deflated member dated at the time (converted to local time),
// internal attributes 0. Made by Unix (3), so that other tools read the
// attributes' high word as a mode.
bool openMember(void* zip, const char* storedName, time_t t, uint32_t externalAttributes) {
    zip_fileinfo zi;
    memset(&zi, 0, sizeof zi);
    // When the time cannot be converted, the date fields stay zero and the member is still opened.
    if (const struct tm* local = localtime(&t)) {
        zi.tmz_date.tm_sec = (uInt)local->tm_sec;
        zi.tmz_date.tm_min = (uInt)local->tm_min;
        zi.tmz_date.tm_hour = (uInt)local->tm_hour;
        zi.tmz_date.tm_mday = (uInt)local->tm_mday;
        zi.tmz_date.tm_mon = (uInt)local->tm_mon;
        // tm_year counts from 1900, so 124 becomes 2024; the month is copied unchanged because
        // both sides count it from 0.
        zi.tmz_date.tm_year = (uInt)(local->tm_year + 1900);
    }
    zi.external_fa = externalAttributes;
    return zipOpenNewFileInZip4_64(zip, storedName, &zi, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                   Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY,
                                   nullptr, 0, 0x031E, 0, 0) == ZIP_OK;
}

} // namespace

ZipArchiver::~ZipArchiver() {
    close();
}

bool ZipArchiver::createArchive(const char* path, bool) {
    close();
    if (!path)
        return false;
    zip_ = zipOpen64(platform::resolvePath(path).c_str(), APPEND_STATUS_CREATE);
    return zip_ != nullptr;
}

bool ZipArchiver::addFile(const char* path) {
    if (!zip_ || !path)
        return false;
    platform::DiskFileInfo disk;
    bool known = platform::getDiskFileInfo(path, disk);
    FILE* in = nullptr;
    if (known && !disk.folder)
        in = platform::openFile(path, "rb");
    if (!known || (!disk.folder && !in)) {
        char text[600];
        snprintf(text, sizeof text, "Cannot compress file : %s", path);
        platform::showMessageBox(text, "ZipArchiver::addFile() error", MB_ICONERROR);
        zipCloseFileInZip(zip_);
        return false;
    }

    // The high word is a Unix mode: 0x8000 marks a regular file, 0x4000 a folder. A writable file
    // with only attribute 0x20 becomes 0x80000000 + 0x01800000 + 0x20 = 0x81800020, the default of
    // addMember.
    uint32_t attributes = disk.attributes & 0x37;
    attributes |= disk.folder ? 0x40000000u : 0x80000000u;
    attributes |= disk.readOnly ? 0x01000000u : 0x01800000u;
    if (disk.executable)
        attributes |= 0x00400000u;

    std::string stored = path;
    for (char& c : stored)
        if (c == '\\')
            c = '/';
    if (startPath_ && *startPath_) {
        // The search runs on the name with its backslashes already turned, so the start path needs
        // forward slashes. It stays in the name: ../data/worlds/a.txt with start path worlds is
        // stored as worlds/a.txt. Without a match the whole path is kept.
        size_t at = stored.find(startPath_);
        if (at != std::string::npos)
            stored = stored.substr(at);
    }
    if (!openMember(zip_, stored.c_str(), (time_t)disk.lastWrite, attributes)) {
        if (in)
            fclose(in);
        return false;
    }
    if (in) {
        char block[4096];
        for (;;) {
            size_t n = fread(block, 1, sizeof block, in);
            if (n == 0 || zipWriteInFileInZip(zip_, block, (unsigned)n) != ZIP_OK)
                break;
        }
        fclose(in);
    }
    zipCloseFileInZip(zip_);
    return true;
}

bool ZipArchiver::addMember(const char* storedName, const void* data, int size, uint32_t externalAttributes) {
    if (!zip_ || !storedName || size < 0 || (size > 0 && !data))
        return false;
    if (!openMember(zip_, storedName, time(nullptr), externalAttributes))
        return false;
    bool ok = size == 0 || zipWriteInFileInZip(zip_, data, (unsigned)size) == ZIP_OK;
    // Closing comes first in this expression, so the member is closed even after a failed write.
    return zipCloseFileInZip(zip_) == ZIP_OK && ok;
}

bool ZipArchiver::addFolder(const char* path, const char*) {
    if (!path)
        return false;
    addFile(path);
    std::vector<FileEntry> entries;
    platform::listDir(path, entries);
    for (const FileEntry& e : entries) { // without ".", "..", ".svn" and "cvs"
        std::string child = std::string(path) + "/" + e.name;
        if (e.isFolder())
            addFolder(child.c_str(), nullptr);
        else
            addFile(child.c_str());
    }
    return true;
}

bool ZipArchiver::close() {
    if (!zip_)
        return false;
    bool ok = zipClose(zip_, "") == ZIP_OK;
    // The handle is dropped even when zipClose fails, so a second close finds nothing to do.
    zip_ = nullptr;
    return ok;
}
