/*
 * Lists the members of a zip archive as lower-case records and hands out separate minizip handles
 * for reading them. Opening walks the archive's directory once, fills files with members and the
 * folders they imply, then builds byName over the finished list. Lookups answer only while the
 * archive is open. Reading goes through a small pool of stream slots, taken and freed by number,
 * whose handles stay open for reuse until close.
 */
#include "foundation/ZipArchive.h"

#include "foundation/File.h"
#include "foundation/ZipFile.h"
#include "platform/FileSystem.h"

#include <minizip/unzip.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <set>

namespace {

// The cast matters: tolower is undefined for negative values, which bytes above 127 can be as
// plain char.
std::string lower(const char* s) {
    std::string out(s);
    for (char& c : out)
        c = (char)tolower((unsigned char)c);
    return out;
}

void copyName(char (&out)[256], const std::string& s) {
    snprintf(out, sizeof out, "%s", s.c_str());
}

} // namespace

ZipArchive::ZipArchive() {
    name_[0] = 0;
    for (int i = 0; i < MAX_STREAMS; ++i) {
        streams[i] = nullptr;
        streamUsed[i] = false;
    }
}

ZipArchive::~ZipArchive() {
    close();
}

// Drops the previous archive and its records first, so pointers from the lookups die here, and a
// failed open leaves an empty list. Members whose details cannot be read or whose names are too
// long are left out without failing the whole.
bool ZipArchive::open(const char* path) {
    close();
    files.clear();
    byName.clear();
    snprintf(name_, sizeof name_, "%s", path ? path : "");
    if (!path)
        return false;
    std::string disk = platform::resolvePath(path);
    handle_ = unzOpen64(disk.c_str());
    if (!handle_)
        return false;
    unz_global_info64 global;
    if (unzGetGlobalInfo64(handle_, &global) != UNZ_OK) {
        close();
        return false;
    }
    std::vector<char> folder(strlen(path) + 1); // a path of any length
    File::getPath(path, folder.data());
    // Goes in front of each member name: with prefix "data/", the member "Icons/A.png" is found as
    // "data/icons/a.png".
    std::string prefix = lower(folder.data());

    std::set<std::string> known; // folder paths inside the archive
    for (int r = unzGoToFirstFile(handle_); r == UNZ_OK; r = unzGoToNextFile(handle_)) {
        unz_file_info64 fi;
        char rawName[sizeof(ZipFileInfo::memberName) + 1];
        if (unzGetCurrentFileInfo64(handle_, &fi, rawName, sizeof rawName, nullptr, 0, nullptr, 0) != UNZ_OK)
            continue;
        // The library ends the name with a zero only when it fits; a name the
        // records cannot hold whole makes the member bad, never a cut name.
        if (fi.size_filename >= sizeof(ZipFileInfo::memberName) ||
            prefix.size() + fi.size_filename >= sizeof(ZipFileInfo::name))
            continue;
        // In bounds because the length was checked above; needed because minizip ends the name
        // only when there is room.
        rawName[fi.size_filename] = 0;
        unz64_file_pos pos;
        if (unzGetFilePos64(handle_, &pos) != UNZ_OK)
            continue;
        ZipFileInfo info;
        info.versionMadeBy = (uint32_t)fi.version;
        info.versionNeeded = (uint32_t)fi.version_needed;
        info.flags = (uint32_t)fi.flag;
        info.compressionMethod = (uint32_t)fi.compression_method;
        info.dosDate = (uint32_t)fi.dosDate;
        info.crc = (uint32_t)fi.crc;
        info.compressedSize = (uint32_t)fi.compressed_size;
        info.uncompressedSize = (uint32_t)fi.uncompressed_size;
        info.directoryPosition = (uint32_t)pos.pos_in_zip_directory;
        info.directoryNumber = (uint32_t)pos.num_of_file;
        info.externalAttributes = (uint32_t)fi.external_fa;
        std::string member = lower(rawName);
        copyName(info.memberName, member);
        // A name ending in a slash is a folder, whatever tool made the archive.
        if (!member.empty() && (member.back() == '/' || member.back() == '\\'))
            info.externalAttributes |= ZipFileInfo::FOLDER;

        // The cumulative folder paths of the member: a, a/b, ...
        char memberFolder[512];
        File::getPath(info.memberName, memberFolder);
        std::vector<std::string> cumulative;
        std::string acc;
        int components = 0;
        // Empty components are skipped, so doubled or trailing slashes add no path; at most 32
        // levels are followed.
        for (const char* c = memberFolder; *c && components < 32;) {
            const char* end = c;
            while (*end && *end != '/' && *end != '\\')
                ++end;
            if (end > c) {
                std::string comp(c, (size_t)(end - c));
                if (comp.size() > 64)
                    comp.resize(63);
                acc = acc.empty() ? comp : acc + "/" + comp;
                cumulative.push_back(acc);
                ++components;
            }
            c = *end ? end + 1 : end;
        }
        bool newFolder = false;
        for (const std::string& p : cumulative)
            newFolder = newFolder || !known.count(p);
        // A member at the top level or one that is itself a folder is known by its own name; any
        // other stands for its deepest folder, so "a/b/c.txt" gives the key "a/b".
        bool own = cumulative.empty() || info.isFolder();
        std::string key = own ? std::string(info.memberName) : cumulative.back();
        if (own || newFolder)
            known.insert(key);
        if (newFolder) {
            // The folder record starts as a copy of the member, so it inherits its date and
            // versions. What would point at packed data is cleared, since no entry of the archive
            // stands behind it.
            ZipFileInfo dir = info;
            dir.index = (int32_t)files.size();
            dir.directoryPosition = dir.directoryNumber = ZipFileInfo::NO_POSITION;
            dir.compressedSize = dir.uncompressedSize = 0;
            dir.externalAttributes = ZipFileInfo::FOLDER;
            copyName(dir.memberName, key);
            copyName(dir.name, prefix + key);
            files.push_back(dir);
        }
        // Taken after a folder record may have been pushed, so that index equals the record's
        // place in files; findFileInfo relies on this.
        info.index = (int32_t)files.size();
        copyName(info.name, prefix + info.memberName);
        files.push_back(info);
    }
    for (const ZipFileInfo& f : files)
        byName.emplace(f.name, f.index); // names are lower case; the first record wins
    return true;
}

// Also closes handles that takeStream gave out and that are still in use, so nothing may read
// through them afterwards. The records stay until the next open, but the lookups return null once
// handle_ is cleared. Calling it again does nothing.
void ZipArchive::close() {
    for (int i = 0; i < MAX_STREAMS; ++i) {
        if (streams[i]) {
            if (streamUsed[i])
                unzCloseCurrentFile(streams[i]);
            unzClose(streams[i]);
            streams[i] = nullptr;
        }
        streamUsed[i] = false;
    }
    if (handle_) {
        unzClose(handle_);
        handle_ = nullptr;
    }
}

const ZipFileInfo* ZipArchive::getFileInfo(long index) const {
    if (!handle_ || index < 0 || index >= getNumFiles())
        return nullptr;
    return &files[(size_t)index];
}

// Ignores case, as both sides are lowered, but compares slashes as they stand. The name must carry
// the prefix that open put in front.
const ZipFileInfo* ZipArchive::findFileInfo(const char* name) const {
    if (!handle_ || !name)
        return nullptr;
    auto it = byName.find(lower(name));
    return it == byName.end() ? nullptr : &files[(size_t)it->second];
}

// The pointer is not kept here, so the new object passes to the caller.
ZipFile* ZipArchive::openFile(const ZipFileInfo* info) {
    if (!handle_ || !info)
        return nullptr;
    return new ZipFile(this, info);
}

// Gives each reader a handle of its own, because a minizip handle has only one current member and
// position. A slot's handle is opened on first use and then kept. Returns the slot for freeStream,
// or -1 with the output untouched when the archive is closed, every slot is taken or the file
// cannot be opened.
int ZipArchive::takeStream(void** handle) {
    if (!handle_)
        return -1;
    for (int i = 0; i < MAX_STREAMS; ++i) {
        if (streamUsed[i])
            continue;
        if (!streams[i]) {
            streams[i] = unzOpen64(platform::resolvePath(name_).c_str());
            if (!streams[i])
                return -1;
        }
        streamUsed[i] = true;
        *handle = streams[i];
        return i;
    }
    return -1;
}

// Only marks the slot as free; its handle stays open for the next taker. Numbers out of range,
// such as the -1 of a failed take, are ignored.
void ZipArchive::freeStream(int slot) {
    if (slot >= 0 && slot < MAX_STREAMS)
        streamUsed[slot] = false;
}
