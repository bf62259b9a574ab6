#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct FileEntry;

// File and folder operations on the disk. The data is case-insensitive and
// Linux is not: every path is resolved case-insensitively when the exact name
// does not exist, and backslashes become slashes. Failures are bool results.
// The listings that lookup reads are kept per folder while the folder stays
// unchanged.
namespace platform {

// Attribute bits of disk entries in a listing (besides FileEntry's folder bit).
enum : uint32_t {
    FILE_ATTRIBUTE_READONLY = 0x01,
    FILE_ATTRIBUTE_ARCHIVE = 0x20,
    FILE_ATTRIBUTE_REPARSE_POINT = 0x400, // a symbolic link
};

// The path with '\' turned into '/', each component that does not exist as
// spelled replaced by the one existing entry that matches it without regard to
// case. Components that exist in no case are kept as given.
std::string resolvePath(const char* path);

// Forgets the folder listings kept for the case-insensitive lookup (they are
// read again when next needed); for changes this file does not make itself.
void forgetFolderListings();

// The C stream of a file (fopen's mode), the path resolved; null when it
// cannot be opened or names a folder.
FILE* openFile(const char* path, const char* mode);

// Whether the path names an existing file or folder on disk (no archives).
bool filePathExists(const char* path);
bool isDirectory(const char* path);
// One folder (its parent must exist).
bool createDirectory(const char* path);
// Every missing folder along the path.
bool createDirectories(const char* path);
bool copyFile(const char* destination, const char* source, bool overwrite);
bool moveFile(const char* destination, const char* source);
bool deleteFile(const char* file);
void getCurrentDir(char* buffer, int size);
bool setCurrentDir(const char* path);
// Sets the last access and last write times, seconds since 1970 (UTC).
bool setFileTime(const char* path, int64_t seconds);

// What the archiver needs of a disk entry.
struct DiskFileInfo {
    bool folder = false;
    bool readOnly = false;
    bool executable = false;
    int64_t size = 0;
    int64_t lastWrite = 0;   // seconds since 1970 (UTC)
    uint32_t attributes = 0; // listing attribute bits (folder, read-only, archive)
};
bool getDiskFileInfo(const char* path, DiskFileInfo& out);

// Wildcard match of a name against a pattern: '*' any run without '/' or '\',
// '?' one such character, letters without regard to case, whole name.
bool matchWildcard(const char* pattern, const char* name);

// Appends every entry of the pattern's folder whose name matches the pattern's
// last component, except ".", "..", ".svn" and "cvs" (any case); true when the
// folder could be listed. The entries come in the order of sortListing, never
// the file system's own: every machine spawns a world's sets and numbers its
// files alike.
bool listFiles(const char* pattern, std::vector<FileEntry>& out);
// Sorts the entries from index `from` on: folders first, then by name (bytes).
void sortListing(std::vector<FileEntry>& entries, size_t from = 0);
bool listDir(const char* folder, std::vector<FileEntry>& out);
// Copies a folder tree, files overwritten. Only the tree's own folders and
// regular files are copied: a link (the source itself included) is never
// followed, so nothing outside the source is read and nothing outside the
// destination written.
bool copyDirectory(const char* destination, const char* source);

// What a folder tree holds, walked without following links.
struct TreeCensus {
    int64_t files = 0;
    int64_t folders = 0;
    int64_t bytes = 0;
    int64_t largest = 0;
    std::string largestName;
    // The first entry that is neither a regular file nor a folder (a link, a
    // device, a pipe), or a folder that could not be read; empty when none.
    std::string strange;
    int depth = 0;
    bool tooDeep = false;
    // More than the given number of entries: the walk stopped there.
    bool truncated = false;
};
// False when the folder is missing or is itself a link.
bool censusDirectory(const char* folder, TreeCensus& out, int64_t maxEntries);
// Deletes a folder tree (or only its content with keepFolder). A symbolic link
// inside is removed itself: what it points to is never touched.
bool deleteDirectory(const char* path, bool keepFolder);

// Local time as "YYYY-MM-DD hh-mm-ss"; returns buffer (at least 20 characters).
const char* getTimeString(char* buffer);

} // namespace platform
