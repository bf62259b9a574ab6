/*
 * Turns inotify events into paths relative to one root folder. open resolves the root and has
 * watchTree add a watch for each folder, since inotify does not cover subfolders by itself.
 * waitChanges polls the descriptor, drains it and finds each event's folder through the watches
 * list. A folder that appears later goes through watchTree again, which then also reports the
 * files already in it.
 */
#include "platform/FolderWatch.h"

#include "platform/FileSystem.h"

#include <cstring>
#include <dirent.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// A changed time stamp or mode counts as a change too (a touched file is re-read).
const uint32_t MASK = IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_ATTRIB;

std::string join(const std::string& a, const std::string& b) {
    return a.empty() ? b : a + "/" + b;
}

} // namespace

FolderWatch::~FolderWatch() {
    close();
}

bool FolderWatch::open(const char* folder) {
    close();
    if (!folder || !isDirectory(folder))
        return false;
    root_ = resolvePath(folder);
    fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0)
        return false;
    watchTree("", nullptr);
    // Empty only when the root itself could not be watched; subfolders that fail are passed over.
    if (watches.empty()) {
        close();
        return false;
    }
    return true;
}

void FolderWatch::close() {
    if (fd >= 0)
        ::close(fd);
    fd = -1;
    watches.clear();
}

void FolderWatch::watchTree(const std::string& relative, std::vector<std::string>* found) {
    std::string full = relative.empty() ? root_ : root_ + "/" + relative;
    // Watched before it is listed, so a file created in between may be reported twice but is not
    // missed.
    int wd = inotify_add_watch(fd, full.c_str(), MASK);
    if (wd < 0)
        return;
    watches.emplace_back(wd, relative);
    DIR* d = opendir(full.c_str());
    if (!d)
        return;
    std::vector<std::string> folders;
    while (dirent* e = readdir(d)) {
        if (!strcmp(e->d_name, ".") || !strcmp(e->d_name, ".."))
            continue;
        std::string child = join(relative, e->d_name);
        struct stat st;
        // lstat keeps linked folders out of the walk, so a link cycle cannot trap it.
        if (lstat((root_ + "/" + child).c_str(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode))
            folders.push_back(child);
        else if (found)
            found->push_back(child); // written before the new folder was watched
    }
    closedir(d);
    for (const std::string& f : folders)
        watchTree(f, found);
}

bool FolderWatch::waitChanges(int timeoutMs, std::vector<std::string>& names) {
    if (fd < 0)
        return false;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0)
        return false;
    size_t before = names.size();
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        for (char* at = buffer; at < buffer + n;) {
            const inotify_event* ev = reinterpret_cast<const inotify_event*>(at);
            // Events vary in length: len counts the padded name and is 0 for an event on the
            // watched folder itself.
            at += sizeof(inotify_event) + ev->len;
            if (!ev->len)
                continue;
            std::string folder;
            bool known = false;
            for (const auto& w : watches) {
                if (w.first == ev->wd) {
                    folder = w.second;
                    known = true;
                    break;
                }
            }
            if (!known)
                continue;
            std::string name = join(folder, ev->name);
            if (ev->mask & IN_ISDIR) {
                if (ev->mask & (IN_CREATE | IN_MOVED_TO)) {
                    names.push_back(name);
                    watchTree(name, &names);
                }
            } else if (ev->mask & (IN_CLOSE_WRITE | IN_MOVED_TO | IN_ATTRIB)) {
                // A file's IN_CREATE alone is not reported; its name comes with IN_CLOSE_WRITE,
                // once the writer has closed it.
                names.push_back(name);
            }
        }
    }
    // names may hold earlier entries, so only growth counts as a change.
    return names.size() > before;
}

} // namespace platform
