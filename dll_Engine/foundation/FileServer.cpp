/*
 * Three stores work together here: the ordered archive list, the set of known paths and the
 * watchers with the text cache they refresh. init fills the first two, and opening a file from the
 * cache or an archive adds its path to the set. precacheFiles returns a watcher number that
 * recacheFiles later takes to renew the changed texts. The known paths and watchers are static,
 * while the archives belong to the instance. Apart from these, a few checks decide whether a name
 * found in data may be used as a path.
 */
#include "foundation/FileServer.h"

#include "foundation/CacheFile.h"
#include "foundation/EngineHooks.h"
#include "foundation/Log.h"
#include "foundation/File.h"
#include "foundation/FolderWatcher.h"
#include "foundation/ZipArchive.h"
#include "foundation/Application.h"
#include "platform/FileSystem.h"

#include <algorithm>
#include <cctype>
#include <cstring>

// filePathExists looks paths up in normalised form, so an entry is found only if it is lower case
// with '/' as separator.
std::set<std::string> FileServer::fileSet;
// The position in this vector is the number handed to callers, so entries are appended and cleared
// together; erasing one would renumber those behind it.
std::vector<std::unique_ptr<FolderWatcher>> FileServer::folderWatchers;

namespace {

// The same mapping File applies to its names, so keys made here match what File looks up. A null
// path gives "".
std::string normalised(const char* path) {
    std::string s = path ? path : "";
    for (char& c : s)
        c = c == '\\' ? '/' : (char)tolower((unsigned char)c);
    return s;
}

// Reads the path into a new cached text under the key; a file that cannot be
// read is not entered.
void cacheNewText(const std::string& key, const char* path) {
    auto cached = std::make_unique<CacheFile>();
    if (cached->readFile(path))
        CacheFile::cachedFiles[key] = std::move(cached);
}

bool byName(const FileEntry& a, const FileEntry& b) {
    return strcmp(a.name, b.name) < 0;
}

} // namespace

bool FileServer::isInsideGameFolders(const char* path) {
    if (!path || !*path || path[0] == '/' || path[0] == '\\' || std::strchr(path, ':'))
        return false;
    // The working folder is one level below the game's folder.
    int depth = 1;
    const char* p = path;
    // depth counts folders below the one above the game's folder boundary: "../data/a.txt" goes 1,
    // 0, 1, 2 and passes, while "../../a.txt" reaches -1 and is refused. The test is made at each
    // part, so a path that climbs out and returns is refused too. Only the text is examined, not
    // the disk.
    while (*p) {
        const char* end = p;
        while (*end && *end != '/' && *end != '\\')
            ++end;
        const size_t n = static_cast<size_t>(end - p);
        if (n == 2 && p[0] == '.' && p[1] == '.') {
            if (--depth < 0)
                return false;
        } else if (n > 0 && !(n == 1 && p[0] == '.')) {
            ++depth;
        }
        p = *end ? end + 1 : end;
    }
    return true;
}

bool FileServer::isSafeFileName(const char* name) {
    // Two dots are refused anywhere in the name, so "a..b" fails as well.
    if (!name || !*name || std::strstr(name, ".."))
        return false;
    // Read as unsigned so that bytes from 0x80 up, as in UTF-8 names, are not negative and
    // mistaken for control characters.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p)
        if (*p == '/' || *p == '\\' || *p == ':' || *p < 0x20 || *p == 0x7f)
            return false;
    return true;
}

bool FileServer::dataPath(const char* folder, const char* name, std::string& path) {
    path.clear();
    // The name must be tested before joining: behind a folder, a leading slash would look like a
    // mere doubled separator and pass the next check.
    const bool relative = name && *name && name[0] != '/' && name[0] != '\\' && !std::strchr(name, ':');
    if (relative) {
        if (folder && *folder) {
            path = folder;
            if (path.back() != '/' && path.back() != '\\')
                path += '/';
        }
        path += name;
        // The whole path is checked, so ".." in the name is weighed against the folder's depth.
        // "../data" with "../x" passes, since it stays in the game's folder; with "../../x" it is
        // refused.
        if (isInsideGameFolders(path.c_str()))
            return true;
    }
    // Emptied again so that a caller who ignores the result does not hold the refused path.
    path.clear();
    if (Log* log = engineHooks().log ? engineHooks().log() : nullptr)
        log->append("File name from data refused: \"%.300s\"\n", name ? name : "");
    return false;
}

FileServer& FileServer::instance() {
    static FileServer server;
    return server;
}

FileServer::FileServer() = default;

FileServer::~FileServer() {
    archives.clear();
    // The watchers are static, yet they end with the instance; numbers from precacheFiles are of
    // no use afterwards.
    folderWatchers.clear();
}

void FileServer::addArchive(const char* path) {
    auto archive = std::make_unique<ZipArchive>();
    archive->open(path); // a bad archive stays in the list with no members
    for (long i = 0; i < archive->getNumFiles(); ++i)
        fileSet.insert(archive->getFileInfo(i)->name);
    // Appending sets the priority, because searches run from the front and stop at the first hit.
    archives.push_back(std::move(archive));
}

bool FileServer::init() {
    static const char* const sources[][2] = {
        {"../worlds/*.zip", "../worlds"},
        {"../*.zip", ".."},
        {"../data/*.jpg", "../data"},
    };
    // A second start-up (a new Framework in one process) indexes afresh.
    archives.clear();
    // This also forgets paths added by opened files. The cached texts and the watchers are left
    // alone.
    fileSet.clear();
    for (const auto& source : sources) {
        std::vector<FileEntry> entries;
        platform::listFiles(source[0], entries);
        // By name, as the file systems the data was made on list them; the
        // same order on every machine.
        std::sort(entries.begin(), entries.end(), byName);
        for (const FileEntry& e : entries) {
            if (e.isFolder())
                continue;
            // The listing gives bare names, so the folder is put in front: "a.zip" from the first
            // source becomes "../worlds/a.zip".
            addArchive((std::string(source[1]) + "/" + e.name).c_str());
        }
    }
    return true;
}

ZipArchive* FileServer::getArchiveForFile(const char* name) {
    const ZipFileInfo* info;
    return getArchiveForFile(name, info);
}

// The archive and info both stay owned by this server; init, clear or unloading that archive makes
// the pointers invalid.
ZipArchive* FileServer::getArchiveForFile(const char* name, const ZipFileInfo*& info) {
    info = nullptr;
    if (!name)
        return nullptr;
    for (const auto& a : archives) {
        info = a->findFileInfo(name); // compares without regard to case
        if (info)
            return a.get();
    }
    return nullptr;
}

bool FileServer::filePathExists(const char* path) {
    if (!path)
        return false;
    // The set is asked first, which saves a disk lookup and is what makes archive members count as
    // existing.
    if (fileSet.count(normalised(path)))
        return true;
    return platform::filePathExists(path);
}

void FileServer::addFileToFileList(const char* path) {
    if (path)
        fileSet.insert(normalised(path));
}

bool FileServer::listFiles(const char* pattern, std::vector<FileEntry>& out) {
    std::string pat = pattern && *pattern ? pattern : "*";
    std::replace(pat.begin(), pat.end(), '\\', '/');
    std::vector<char> folder(pat.size() + 1); // a pattern of any length
    File::getPath(pat.c_str(), folder.data());
    size_t skip = strlen(folder.data()); // the folder part with its slash
    std::string lowerFolder = normalised(folder.data());

    std::vector<FileEntry> found;
    auto keep = [&](const ZipFileInfo* info) {
        // A member name shorter than the folder part yields an empty rest, which is dropped below,
        // instead of a pointer past its end.
        const char* rest = info->name + (strlen(info->name) >= skip ? skip : strlen(info->name));
        FileEntry e;
        e.attributes = info->isFolder() ? FileEntry::ATTRIBUTE_FOLDER : 0;
        e.size = (int32_t)info->uncompressedSize;
        size_t n = strcspn(rest, "/");
        if (n >= sizeof e.name)
            n = sizeof e.name - 1;
        memcpy(e.name, rest, n);
        e.name[n] = 0;
        if (!n)
            return; // a folder member of the listed folder itself
        // Several members below one subfolder are cut to the same name, so this also keeps that
        // subfolder from being listed repeatedly.
        for (const FileEntry& k : found) {
            if (!strcmp(k.name, e.name))
                return; // the first archive wins
        }
        found.push_back(e);
    };
    // Shared by all archives: once one has matched, the fallback at the end of the loop is off for
    // the later ones too.
    bool matched = false;
    for (const auto& a : archives) {
        for (long i = 0; i < a->getNumFiles(); ++i) {
            const ZipFileInfo* info = a->getFileInfo(i);
            if (info && platform::matchWildcard(pat.c_str(), info->name)) {
                matched = true;
                keep(info);
            }
        }
        // The first folder level of an archive whose deeper folders have no
        // entries of their own.
        const ZipFileInfo* first = a->getFileInfo(0);
        // skip must not be 0 here, because an empty folder text would be found in every name. Only
        // the archive's first member is examined.
        if (!matched && first && skip && strlen(first->name) > skip &&
            strstr(first->name, lowerFolder.c_str()))
            keep(first);
    }
    if (!found.empty()) {
        // Sorted while still separate, so entries the caller already had in out keep their places.
        platform::sortListing(found);
        out.insert(out.end(), found.begin(), found.end());
        return true;
    }
    // out may hold entries from earlier calls, so only growth shows that the disk had a match.
    size_t before = out.size();
    platform::listFiles(pat.c_str(), out);
    return out.size() > before;
}

bool FileServer::listDir(const char* folder, std::vector<FileEntry>& out) {
    return listFiles((std::string(folder ? folder : "") + "/*").c_str(), out);
}

void FileServer::unloadArchive(const char* name) {
    if (!name)
        return;
    for (auto it = archives.begin(); it != archives.end(); ++it) {
        // Compared exactly, case included, unlike the member lookup.
        if (!strcmp((*it)->getName(), name)) {
            archives.erase(it);
            return;
        }
    }
}

int FileServer::precacheFiles(const char* folder, const char* extensions) {
    auto watcher = std::make_unique<FolderWatcher>();
    // Started before the files are read, so that a change made while they are being cached can
    // still be noticed and picked up by recacheFiles.
    watcher->start(folder, extensions); // an unwatchable folder is still pre-cached
    folderWatchers.push_back(std::move(watcher));

    std::vector<std::string> exts;
    std::string text = extensions ? extensions : "";
    // "eff;;seq" gives "eff" and "seq", as empty pieces are dropped. The last piece needs no
    // semicolon: j becomes the text's size and i then passes it, ending the loop. At most 64
    // extensions are kept.
    for (size_t i = 0; i <= text.size() && exts.size() < 64;) {
        size_t j = text.find(';', i);
        if (j == std::string::npos)
            j = text.size();
        std::string piece = text.substr(i, j - i);
        if (piece.size() > 16)
            piece.resize(15);
        if (!piece.empty())
            exts.push_back(piece);
        i = j + 1;
    }
    Application::processEvents();
    precacheFolder(folder ? folder : "", exts);
    return (int)folderWatchers.size() - 1;
}

void FileServer::precacheFolder(const std::string& folder, const std::vector<std::string>& extensions) {
    std::vector<FileEntry> entries;
    // Because listFiles prefers archives, a folder with matching members is cached from that
    // listing and its disk files are not looked at.
    instance().listFiles((folder + "/*").c_str(), entries);
    for (const FileEntry& e : entries) {
        std::string path = folder + "/" + e.name;
        if (e.isFolder()) {
            precacheFolder(path, extensions);
            continue;
        }
        const char* ext = File::getFileExt(e.name);
        // Extensions are compared with case, so "A.EFF" is not taken for "eff".
        if (!ext || std::find(extensions.begin(), extensions.end(), ext) == extensions.end())
            continue;
        std::string key = normalised(path.c_str());
        // A text already cached is kept as it is; pre-caching a folder twice does not read its
        // files again.
        if (!CacheFile::find(key))
            cacheNewText(key, path.c_str());
    }
}

bool FileServer::recacheFiles(int watcher, std::vector<std::string>& changed) {
    // An unknown number, such as the -1 from findWatcher, is accepted and changes nothing.
    if (watcher < 0 || watcher >= (int)folderWatchers.size())
        return true;
    FolderWatcher& w = *folderWatchers[(size_t)watcher];
    std::vector<std::string> names;
    w.takeChanges(names);
    for (const std::string& name : names) {
        // Reported before reading, so the name reaches the caller even if the file can no longer
        // be read.
        changed.push_back(name);
        std::string key = normalised((w.getFolder() + "/" + name).c_str());
        // An existing entry is refilled in place, which keeps the pointers held by open Files
        // valid; a file that appeared since is entered as new.
        if (CacheFile* cached = CacheFile::find(key))
            cached->readFile(key.c_str());
        else
            cacheNewText(key, key.c_str());
    }
    return true;
}

int FileServer::findWatcher(const char* folder) {
    const std::string wanted = normalised(folder ? folder : "");
    // Searched from the back because one folder may have been pre-cached several times and the
    // latest watcher is wanted.
    for (int i = (int)folderWatchers.size() - 1; i >= 0; --i)
        if (normalised(folderWatchers[(size_t)i]->getFolder().c_str()) == wanted)
            return i;
    return -1;
}

unsigned FileServer::getNumCachedFiles() {
    return (unsigned)CacheFile::cachedFiles.size();
}

void FileServer::clear() {
    fileSet.clear();
    instance().archives.clear();
    // Watcher numbers given out earlier no longer refer to anything; numbering starts again at 0.
    folderWatchers.clear();
}
