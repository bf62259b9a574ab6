#pragma once

#include "platform/FileEntry.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

class FolderWatcher;
class ZipArchive;
struct ZipFileInfo;

// The engine-wide index of what can be read besides the plain disk.
//
// init opens the zip archives ("../worlds/*.zip", then "../*.zip", then
// "../data/*.jpg", which are zip archives too) and keeps their member lists;
// File asks it which archive holds a name (the first in that order wins).
// Listings run over the archives, and only when no archive member matches,
// over the disk. Pre-caching reads a folder's text files into the memory
// cache (CacheFile) and starts a watcher thread on it; re-caching re-reads
// the files that changed since and reports their names.
//
// Everything here runs on the main thread; the watcher threads touch only
// their own change lists.
class FileServer {
public:
    static FileServer& instance();

    FileServer();
    ~FileServer();
    FileServer(const FileServer&) = delete;
    FileServer& operator=(const FileServer&) = delete;

    // Indexes the archives afresh (the known paths start empty); true.
    bool init();
    // The first archive that lists the name (without regard to case), or null.
    ZipArchive* getArchiveForFile(const char* name);
    // The same, with the member's entry in that archive (null with none).
    ZipArchive* getArchiveForFile(const char* name, const ZipFileInfo*& info);
    // Known from an archive or an opened file, else on disk.
    bool filePathExists(const char* path);
    static void addFileToFileList(const char* path);
    // Appends what matches the pattern (folders first, then files, each by
    // name) from the archives, else from the disk; true when anything matched.
    bool listFiles(const char* pattern, std::vector<FileEntry>& out);
    bool listDir(const char* folder, std::vector<FileEntry>& out);
    // Deletes the first archive of exactly that name (its names stay known).
    void unloadArchive(const char* name);
    int getNumArchives() const { return (int)archives.size(); }

    // Starts a watcher on the folder, caches its files of the extensions
    // ("eff;seq;set;..."), and returns the watcher's number.
    static int precacheFiles(const char* folder, const char* extensions);
    // Re-reads the files the watcher saw change and appends their names; true.
    static bool recacheFiles(int watcher, std::vector<std::string>& changed);
    // The latest watcher started on that folder (compared as normalised
    // names), or -1.
    static int findWatcher(const char* folder);
    static unsigned getNumCachedFiles();
    // Forgets the known paths, deletes the archives and stops the watchers;
    // the cache stays.
    static void clear();

    // Names that come from data (worlds, scripts, object and shader files)
    // and may be written by anyone: the one rule every reader applies.
    // A path stays inside the game's folders: relative, no drive or URL
    // scheme, never climbing above the game's folder (the parent of the
    // working folder).
    static bool isInsideGameFolders(const char* path);
    // A single file name: no folder part, no "..", no control characters.
    static bool isSafeFileName(const char* name);
    // The path of a data-given name inside folder (the folder is ours, the
    // name is not): "folder/name" when the name is relative and the whole
    // stays inside the game's folders, else false with the refusal logged.
    // An empty folder takes the name as it stands.
    static bool dataPath(const char* folder, const char* name, std::string& path);

    static std::set<std::string> fileSet;
    static std::vector<std::unique_ptr<FolderWatcher>> folderWatchers;

private:
    // Opens one more archive at the end of the list.
    void addArchive(const char* path);
    static void precacheFolder(const std::string& folder, const std::vector<std::string>& extensions);

    std::vector<std::unique_ptr<ZipArchive>> archives;
};
