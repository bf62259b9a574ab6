/*
 * Runs disk operations on paths whose letter case may differ from the disk's. A caller's path
 * usually goes through resolvePath, which keeps a path that exists and otherwise has
 * resolveComponents walk it, asking lookUp for each component. lookUp answers from listings, a map
 * shared by all threads under listingsLock and checked against the folder's stat at each use.
 * Functions that add, remove or rename entries hold a Changing, whose destructor empties that map
 * on every way out. The tree functions recurse on lstat results, so links inside a tree are not
 * followed.
 */
#include "platform/FileSystem.h"

#include "platform/FileEntry.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

namespace platform {

namespace {

// lstat does not follow a link, so a dangling link counts as existing and keeps its spelling.
bool lexists(const std::string& p) {
    struct stat st;
    return lstat(p.c_str(), &st) == 0;
}

// Folder listings for the case-insensitive lookup, kept per folder so that
// opening a file (most often one that only an archive holds) does not list
// its folder again. A listing is used again only while the folder's
// identity and modification time are those seen before it was read, and
// that time lay clearly before the reading (a change in the same clock tick
// would leave the time as it was); writes through this file and folder
// watcher events forget every listing.
struct Listing {
    dev_t device = 0;
    ino_t inode = 0;
    struct timespec modified = {0, 0};
    bool trusted = false;
    // Names as spelled, asked before byLowerName, so two entries that differ only in case can both
    // be reached.
    std::unordered_set<std::string> names;
    // Lower-case name to the first entry of that name in reading order.
    std::unordered_map<std::string, std::string> byLowerName;
};

// Guards listings. lookUp holds it while it reads a folder and uses its iterator, so forgetAll on
// another thread cannot empty the map in between.
std::mutex listingsLock;
std::unordered_map<std::string, Listing> listings;
// A new folder beyond this count empties the whole map first; no single listing is picked out for
// removal.
const size_t MAX_LISTINGS = 512;
// A listing read this soon after the folder's last change is read again.
const long RACY_NANOSECONDS = 50 * 1000 * 1000;

std::string lowerAscii(const char* s) {
    std::string out = s;
    // The cast matters: a byte above 127 may be a negative char, and tolower is undefined for
    // negative values other than EOF.
    for (char& c : out)
        c = (char)std::tolower((unsigned char)c);
    return out;
}

bool sameTime(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

enum Lookup { UNLISTED, ABSENT, EXACT, OTHER_CASE };

// Looks name up in the listing of folder dir: EXACT when it is there as
// spelled, OTHER_CASE (found holds the entry) when an entry matches it
// without regard to case, ABSENT when neither, UNLISTED when the folder
// cannot be listed.
Lookup lookUp(const std::string& dir, const std::string& name, std::string& found) {
    // An empty dir is the start of a relative path, whose first component lies in the current
    // folder.
    const std::string folder = dir.empty() ? "." : dir;
    struct stat st;
    if (stat(folder.c_str(), &st) != 0)
        return UNLISTED;
    std::lock_guard<std::mutex> lock(listingsLock);
    auto it = listings.find(folder);
    if (it == listings.end() || !it->second.trusted || it->second.device != st.st_dev ||
        it->second.inode != st.st_ino || !sameTime(it->second.modified, st.st_mtim)) {
        // Read before the listing, so a change during it shows next time.
        Listing fresh;
        fresh.device = st.st_dev;
        fresh.inode = st.st_ino;
        fresh.modified = st.st_mtim;
        DIR* d = opendir(folder.c_str());
        if (!d) {
            // Only a listing that failed the check above gets here, so it is dropped and not left
            // for a later lookup.
            if (it != listings.end())
                listings.erase(it);
            return UNLISTED;
        }
        while (dirent* e = readdir(d)) {
            fresh.names.insert(e->d_name);
            fresh.byLowerName.emplace(lowerAscii(e->d_name), e->d_name);
        }
        closedir(d);
        struct timespec now;
        clock_gettime(CLOCK_REALTIME, &now);
        // Nanoseconds since the folder's last change. With now at 10.01 s and the change at 9.99 s
        // this is 1000000000 + (10000000 - 990000000) = 20000000, under the 50000000 limit: the
        // listing answers this lookup but is read again at the next. A modification time in the
        // future gives a negative age and is treated the same way.
        const long long age =
            (long long)(now.tv_sec - st.st_mtim.tv_sec) * 1000000000LL + (now.tv_nsec - st.st_mtim.tv_nsec);
        fresh.trusted = age > RACY_NANOSECONDS;
        if (it == listings.end()) {
            if (listings.size() >= MAX_LISTINGS)
                listings.clear();
            it = listings.emplace(folder, std::move(fresh)).first;
        } else {
            it->second = std::move(fresh);
        }
    }
    // The exact spelling wins even when an entry of another case was read first.
    if (it->second.names.count(name))
        return EXACT;
    auto entry = it->second.byLowerName.find(lowerAscii(name.c_str()));
    if (entry == it->second.byLowerName.end())
        return ABSENT;
    found = entry->second;
    return OTHER_CASE;
}

// The walk of resolvePath over the components of p ('/' separated), keeping
// what exists and matching the rest without case.
std::string resolveComponents(const std::string& p) {
    std::string out;
    size_t i = 0;
    if (p[0] == '/') {
        out = "/";
        i = 1;
    }
    bool missing = false;
    // The test includes p.size(), where substr still gives an empty string. A doubled or trailing
    // slash makes such an empty component: it causes no lookup, and the slashes are copied as they
    // stand.
    while (i <= p.size()) {
        size_t j = p.find('/', i);
        if (j == std::string::npos)
            j = p.size();
        std::string comp = p.substr(i, j - i);
        if (!comp.empty()) {
            std::string next = out + comp;
            std::string found;
            // The dot components are valid in every folder and are passed on untouched.
            if (!missing && comp != "." && comp != "..") {
                switch (lookUp(out, comp, found)) {
                case EXACT:
                    break;
                case OTHER_CASE:
                    next = out + found;
                    break;
                case ABSENT:
                    missing = true;
                    break;
                case UNLISTED:
                    // Not readable: only what exists as spelled.
                    if (!lexists(next))
                        missing = true;
                    break;
                }
            }
            out = next;
        }
        // Added before the next round, so lookUp gets the folder with its slash, as in data/, and
        // next can be formed by plain appending.
        if (j < p.size())
            out += '/';
        i = j + 1;
    }
    return out;
}

void forgetAll();

// Held by whatever may add, remove or rename entries: the listings are
// forgotten when it is done.
struct Changing {
    // Runs after failures too, since a copy or a chain of new folders may have changed the disk
    // before it stopped.
    ~Changing() { forgetAll(); }
};

// Used by listFiles and copyTree. Deleting and census compare only the two dot names, so they do
// reach the version control folders.
bool isIgnoredName(const char* n) {
    return !strcmp(n, ".") || !strcmp(n, "..") || !strcasecmp(n, ".svn") || !strcasecmp(n, "cvs");
}

void forgetAll() {
    std::lock_guard<std::mutex> lock(listingsLock);
    listings.clear();
}

} // namespace

void forgetFolderListings() {
    forgetAll();
}

std::string resolvePath(const char* path) {
    std::string p = path ? path : "";
    std::replace(p.begin(), p.end(), '\\', '/');
    // The common case costs one lstat and reads no listing. A null path has become an empty string
    // and returns here as well.
    if (p.empty() || lexists(p))
        return p;
    return resolveComponents(p);
}

FILE* openFile(const char* path, const char* mode) {
    if (!path || !mode)
        return nullptr;
    FILE* f = nullptr;
    // The plus sign brings "r+" here too: it creates nothing but does write.
    if (std::strpbrk(mode, "wa+")) {
        // A write goes where the name resolves, so an existing file of
        // another case is the one written.
        f = fopen(resolvePath(path).c_str(), mode);
        // The open may just have created the file, which a kept listing would report as absent.
        forgetAll();
    } else {
        // Reading: the exact path first; only a name missing as spelled is
        // looked for without case.
        std::string p = path;
        std::replace(p.begin(), p.end(), '\\', '/');
        f = fopen(p.c_str(), mode);
        // Other errors, such as a refused permission, are final: a file of another case is not
        // opened in place of the one named.
        if (!f && (errno == ENOENT || errno == ENOTDIR) && !p.empty()) {
            const std::string resolved = resolveComponents(p);
            // An unchanged path would only fail a second time.
            if (resolved != p)
                f = fopen(resolved.c_str(), mode);
        }
    }
    struct stat st;
    // On Linux fopen can open a folder for reading and the error comes only at the first read, so
    // folders are turned away here.
    if (f && (fstat(fileno(f), &st) != 0 || S_ISDIR(st.st_mode))) {
        fclose(f);
        f = nullptr;
    }
    return f;
}

// stat follows links, so a dangling link is reported as missing although resolvePath accepts its
// name.
bool filePathExists(const char* path) {
    struct stat st;
    return path && stat(resolvePath(path).c_str(), &st) == 0;
}

bool isDirectory(const char* path) {
    struct stat st;
    return path && stat(resolvePath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// An existing folder makes mkdir fail and gives false; createDirectories accepts one.
bool createDirectory(const char* path) {
    Changing changing;
    return path && mkdir(resolvePath(path).c_str(), 0777) == 0;
}

bool createDirectories(const char* path) {
    Changing changing;
    if (!path)
        return false;
    std::string p = resolvePath(path);
    // Tries each prefix that ends before a slash, then the whole path: a/b/c makes a, a/b and
    // a/b/c. Starting at 1 steps over the leading slash of an absolute path.
    for (size_t i = 1; i <= p.size(); ++i) {
        if (i == p.size() || p[i] == '/') {
            std::string part = p.substr(0, i);
            struct stat st;
            // EEXIST passes because another process may create the folder between stat and mkdir.
            // If a file holds the name instead, a later mkdir or the final isDirectory fails.
            if (stat(part.c_str(), &st) != 0 && mkdir(part.c_str(), 0777) != 0 && errno != EEXIST)
                return false;
        }
    }
    return isDirectory(p.c_str());
}

bool copyFile(const char* destination, const char* source, bool overwrite) {
    Changing changing;
    if (!destination || !source)
        return false;
    std::string src = resolvePath(source), dst = resolvePath(destination);
    int in = open(src.c_str(), O_RDONLY);
    if (in < 0)
        return false;
    struct stat st;
    if (fstat(in, &st) != 0 || S_ISDIR(st.st_mode)) {
        close(in);
        return false;
    }
    // Opened without O_TRUNC, because the destination may only be emptied after the same-file test
    // below. Without overwrite, O_EXCL makes an existing destination fail. The source's permission
    // bits, less the umask, apply only to a newly created file.
    int out = open(dst.c_str(), O_WRONLY | O_CREAT | (overwrite ? 0 : O_EXCL), st.st_mode & 0777);
    if (out < 0) {
        close(in);
        return false;
    }
    // A file copied onto itself would be emptied before it is read.
    struct stat dt;
    if (fstat(out, &dt) != 0 || (dt.st_dev == st.st_dev && dt.st_ino == st.st_ino) ||
        ftruncate(out, 0) != 0) {
        close(in);
        close(out);
        return false;
    }
    char buf[65536];
    bool ok = true;
    for (;;) {
        ssize_t n = ::read(in, buf, sizeof buf);
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0)
            break;
        // write may take fewer bytes than offered, so the remainder is offered again from off.
        for (ssize_t off = 0; off < n;) {
            ssize_t w = ::write(out, buf + off, n - off);
            if (w <= 0) {
                ok = false;
                break;
            }
            off += w;
        }
        if (!ok)
            break;
    }
    close(in);
    // Some file systems report a failed write only at close. After any failure the partly written
    // destination stays on disk.
    if (close(out) != 0)
        ok = false;
    return ok;
}

// rename replaces an existing destination file and fails between file systems; there is no
// fallback to copying.
bool moveFile(const char* destination, const char* source) {
    Changing changing;
    return destination && source &&
           rename(resolvePath(source).c_str(), resolvePath(destination).c_str()) == 0;
}

// unlink refuses folders, and for a link it removes the link and leaves its target.
bool deleteFile(const char* file) {
    Changing changing;
    return file && unlink(resolvePath(file).c_str()) == 0;
}

void getCurrentDir(char* buffer, int size) {
    if (!buffer || size <= 0)
        return;
    // When the path does not fit, the caller gets an empty string and never a cut path.
    if (!getcwd(buffer, size))
        buffer[0] = 0;
}

// Relative listing keys such as "." mean another folder after this call, so they are dropped with
// the rest.
bool setCurrentDir(const char* path) {
    Changing changing;
    return path && chdir(resolvePath(path).c_str()) == 0;
}

bool setFileTime(const char* path, int64_t seconds) {
    if (!path)
        return false;
    struct timespec t[2];
    t[0].tv_sec = t[1].tv_sec = (time_t)seconds;
    t[0].tv_nsec = t[1].tv_nsec = 0;
    // With flag 0 a link is followed, and the times of its target change.
    return utimensat(AT_FDCWD, resolvePath(path).c_str(), t, 0) == 0;
}

bool getDiskFileInfo(const char* path, DiskFileInfo& out) {
    struct stat st;
    if (!path)
        return false;
    std::string p = resolvePath(path);
    if (stat(p.c_str(), &st) != 0)
        return false;
    out = DiskFileInfo();
    out.folder = S_ISDIR(st.st_mode);
    // access asks what this process may do, not just what the mode bits say, so a file on a
    // read-only mount counts as read-only too.
    out.readOnly = access(p.c_str(), W_OK) != 0;
    out.executable = !out.folder && (st.st_mode & S_IXUSR);
    out.size = out.folder ? 0 : (int64_t)st.st_size;
    out.lastWrite = (int64_t)st.st_mtime;
    out.attributes = out.folder ? (uint32_t)FileEntry::ATTRIBUTE_FOLDER : (uint32_t)FILE_ATTRIBUTE_ARCHIVE;
    if (out.readOnly)
        out.attributes |= FILE_ATTRIBUTE_READONLY;
    return true;
}

bool matchWildcard(const char* pattern, const char* name) {
    // Iterative match with one backtrack point: '*' never crosses a slash.
    const char* p = pattern;
    const char* n = name;
    const char* starP = nullptr;
    const char* starN = nullptr;
    auto isSlash = [](char c) { return c == '/' || c == '\\'; };
    while (*n) {
        if (*p == '*') {
            while (*p == '*')
                ++p;
            starP = p;
            starN = n;
            continue;
        }
        if (*p && ((*p == '?' && !isSlash(*n)) ||
                   (*p != '?' && std::tolower((unsigned char)*p) == std::tolower((unsigned char)*n)))) {
            ++p;
            ++n;
            continue;
        }
        // starN is the next character the star would swallow; if that is a slash the match is
        // lost, so *.txt rejects a/b.txt.
        if (starP && !isSlash(*starN)) {
            p = starP;
            n = ++starN;
            continue;
        }
        return false;
    }
    // Stars left at the end match nothing at all, so a* accepts a.
    while (*p == '*')
        ++p;
    return *p == 0;
}

void sortListing(std::vector<FileEntry>& entries, size_t from) {
    if (from >= entries.size())
        return;
    // Byte order puts capitals first: B.txt comes before a.txt.
    std::stable_sort(entries.begin() + long(from), entries.end(), [](const FileEntry& a, const FileEntry& b) {
        if (a.isFolder() != b.isFolder())
            return a.isFolder();
        return strcmp(a.name, b.name) < 0;
    });
}

bool listFiles(const char* pattern, std::vector<FileEntry>& out) {
    if (!pattern)
        return false;
    std::string pat = pattern;
    std::replace(pat.begin(), pat.end(), '\\', '/');
    size_t slash = pat.rfind('/');
    std::string folder = slash == std::string::npos ? "." : pat.substr(0, slash);
    if (folder.empty())
        folder = "/";
    std::string mask = slash == std::string::npos ? pat : pat.substr(slash + 1);
    // "*.*" has to match names without a dot as well, which matchWildcard alone would refuse. A
    // pattern ending in a slash lists everything.
    if (mask == "*.*" || mask.empty())
        mask = "*";
    std::string dir = resolvePath(folder.c_str());
    DIR* d = opendir(dir.c_str());
    if (!d)
        return false;
    // out may already hold entries from earlier calls; they keep their places and only the new
    // ones are sorted.
    const size_t before = out.size();
    while (dirent* e = readdir(d)) {
        if (isIgnoredName(e->d_name) || !matchWildcard(mask.c_str(), e->d_name))
            continue;
        std::string full = dir + "/" + e->d_name;
        struct stat lst, st;
        if (lstat(full.c_str(), &lst) != 0)
            continue;
        bool link = S_ISLNK(lst.st_mode);
        // A link takes type and size from its target, so a linked folder lists as a folder; a
        // dangling link falls back to its own data.
        if (!link || stat(full.c_str(), &st) != 0)
            st = lst;
        FileEntry fe;
        if (S_ISDIR(st.st_mode))
            fe.attributes |= FileEntry::ATTRIBUTE_FOLDER;
        else {
            fe.attributes |= FILE_ATTRIBUTE_ARCHIVE;
            // The field has 32 bits: a file of 3000000000 bytes is listed with 2147483647.
            fe.size = st.st_size > 0x7FFFFFFF ? 0x7FFFFFFF : (int32_t)st.st_size;
        }
        if (link)
            fe.attributes |= FILE_ATTRIBUTE_REPARSE_POINT;
        if (access(full.c_str(), W_OK) != 0)
            fe.attributes |= FILE_ATTRIBUTE_READONLY;
        snprintf(fe.name, sizeof fe.name, "%s", e->d_name);
        out.push_back(fe);
    }
    closedir(d);
    sortListing(out, before);
    return true;
}

bool listDir(const char* folder, std::vector<FileEntry>& out) {
    if (!folder)
        return false;
    return listFiles((std::string(folder) + "/*").c_str(), out);
}

namespace {

// One regular file copied, neither end followed when it is a link.
bool copyRegularFile(const std::string& to, const std::string& from) {
    // O_NONBLOCK keeps the open from waiting on a pipe that has no writer, and the fstat below
    // then turns away whatever is not a regular file.
    int in = open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
    if (in < 0)
        return false;
    struct stat st;
    if (fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(in);
        return false;
    }
    int out = open(to.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW, st.st_mode & 0777);
    struct stat dt;
    // Type and identity are tested before ftruncate, so a source reached under a second name, such
    // as a hard link, is not emptied.
    if (out < 0 || fstat(out, &dt) != 0 || !S_ISREG(dt.st_mode) ||
        (dt.st_dev == st.st_dev && dt.st_ino == st.st_ino) || ftruncate(out, 0) != 0) {
        close(in);
        if (out >= 0)
            close(out);
        return false;
    }
    char buf[65536];
    bool ok = true;
    for (;;) {
        ssize_t n = ::read(in, buf, sizeof buf);
        // EINTR means a signal arrived before any byte moved, so the same call is repeated.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        for (ssize_t done = 0; done < n;) {
            ssize_t w = ::write(out, buf + done, size_t(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0) {
                ok = false;
                break;
            }
            done += w;
        }
        if (!ok)
            break;
    }
    close(in);
    // close stands first so that it also runs when ok is already false.
    return close(out) == 0 && ok;
}

// A folder tree deeper than this is not the game's.
const int MAX_TREE_DEPTH = 64;

// Copies the folder's own files and folders: a link inside is skipped, never
// followed, so the copy holds only what lies in the folder itself.
bool copyTree(const std::string& to, const std::string& from, int depth) {
    struct stat st;
    // The top folder has depth 0, so folders down to depth 64 are copied and one at depth 65 makes
    // the whole copy fail.
    if (depth > MAX_TREE_DEPTH || lstat(from.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    DIR* d = opendir(from.c_str());
    if (!d)
        return false;
    // The names are gathered and the folder closed before the recursion, so a deep tree does not
    // hold one open descriptor per level.
    std::vector<std::string> names;
    while (dirent* e = readdir(d))
        if (!isIgnoredName(e->d_name))
            names.push_back(e->d_name);
    closedir(d);
    std::sort(names.begin(), names.end());
    struct stat dt;
    // An existing destination folder is merged into, and files only it has remain. A file or link
    // in its place ends the copy.
    if (lstat(to.c_str(), &dt) != 0) {
        if (mkdir(to.c_str(), 0777) != 0)
            return false;
    } else if (!S_ISDIR(dt.st_mode)) {
        return false;
    }
    // Links, devices and pipes are passed over without failing the copy. The first folder or file
    // that fails stops it, and what was copied until then stays.
    for (const std::string& n : names) {
        const std::string source = from + "/" + n, target = to + "/" + n;
        struct stat est;
        if (lstat(source.c_str(), &est) != 0)
            continue;
        if (S_ISDIR(est.st_mode)) {
            if (!copyTree(target, source, depth + 1))
                return false;
        } else if (S_ISREG(est.st_mode)) {
            if (!copyRegularFile(target, source))
                return false;
        }
    }
    return true;
}

void census(const std::string& dir, int depth, TreeCensus& out, int64_t maxEntries) {
    // Recorded before the limit test, so a tree that is too deep reports depth 65.
    if (depth > out.depth)
        out.depth = depth;
    if (depth > MAX_TREE_DEPTH) {
        out.tooDeep = true;
        return;
    }
    DIR* d = opendir(dir.c_str());
    if (!d) {
        if (out.strange.empty())
            out.strange = dir;
        return;
    }
    std::vector<std::string> names;
    while (dirent* e = readdir(d)) {
        if (!strcmp(e->d_name, ".") || !strcmp(e->d_name, ".."))
            continue;
        // Names gathered here count along with entries already tallied, so one huge folder cannot
        // fill memory. With a limit of 1000 and 990 tallied, the eleventh name sets truncated; the
        // ten before it are still walked.
        if (out.files + out.folders + int64_t(names.size()) >= maxEntries) {
            out.truncated = true;
            break;
        }
        names.push_back(e->d_name);
    }
    closedir(d);
    std::sort(names.begin(), names.end());
    for (const std::string& n : names) {
        const std::string full = dir + "/" + n;
        struct stat st;
        if (lstat(full.c_str(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            ++out.folders;
            census(full, depth + 1, out, maxEntries);
        } else if (S_ISREG(st.st_mode)) {
            ++out.files;
            out.bytes += st.st_size;
            // Of equally large files the first one walked is kept, and a tree of empty files
            // leaves largestName empty.
            if (st.st_size > out.largest) {
                out.largest = st.st_size;
                out.largestName = full;
            }
        } else if (out.strange.empty()) {
            out.strange = full;
        }
    }
}

} // namespace

bool copyDirectory(const char* destination, const char* source) {
    Changing changing;
    if (!destination || !source)
        return false;
    // copyTree makes the destination with a single mkdir, so its parent must exist.
    return copyTree(resolvePath(destination), resolvePath(source), 0);
}

bool censusDirectory(const char* folder, TreeCensus& out, int64_t maxEntries) {
    out = TreeCensus();
    if (!folder)
        return false;
    const std::string dir = resolvePath(folder);
    struct stat st;
    if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    // The result is true even if the walk met a limit or an unreadable folder; tooDeep, truncated
    // and strange tell whether the counts are complete.
    census(dir, 0, out, maxEntries);
    return true;
}

bool deleteDirectory(const char* path, bool keepFolder) {
    Changing changing;
    if (!path)
        return false;
    std::string dir = resolvePath(path);
    struct stat st;
    // A folder that is already gone counts as deleted.
    if (lstat(dir.c_str(), &st) != 0)
        return true;
    // A link to a folder is not the folder: remove the link, never what it points to.
    if (!S_ISDIR(st.st_mode))
        return keepFolder ? true : unlink(dir.c_str()) == 0;
    DIR* d = opendir(dir.c_str());
    if (!d)
        return false;
    // Gathered before anything is removed, as deleting during readdir leaves it open which entries
    // still turn up.
    std::vector<std::string> names;
    while (dirent* e = readdir(d)) {
        if (strcmp(e->d_name, ".") && strcmp(e->d_name, ".."))
            names.push_back(e->d_name);
    }
    closedir(d);
    for (const std::string& n : names) {
        std::string full = dir + "/" + n;
        struct stat est;
        if (lstat(full.c_str(), &est) != 0)
            continue;
        if (S_ISDIR(est.st_mode)) {
            // keepFolder holds for the top folder only; those below are removed whole.
            if (!deleteDirectory(full.c_str(), false))
                return false;
        } else if (unlink(full.c_str()) != 0) {
            return false;
        }
    }
    if (!keepFolder)
        return rmdir(dir.c_str()) == 0;
    return true;
}

const char* getTimeString(char* buffer) {
    time_t now = time(nullptr);
    struct tm t;
    // localtime_r fills this local struct, where localtime would share one between threads.
    localtime_r(&now, &t);
    char text[64];
    snprintf(text, sizeof text, "%04d-%02d-%02d %02d-%02d-%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
             t.tm_hour, t.tm_min, t.tm_sec);
    // Four year digits, five pairs and five separators make 4 + 10 + 5 = 19 characters; with the
    // zero, 20 bytes are written to buffer.
    memcpy(buffer, text, 20);
    buffer[19] = 0;
    return buffer;
}

} // namespace platform
