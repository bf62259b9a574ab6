#pragma once

#include <string>
#include <vector>

// Recursive change notification on a folder tree (inotify). Every sub-folder
// is watched, and so is every new one. Reports the names, relative to the
// folder, of files written and closed, created, moved in, or whose time
// stamps or mode changed.
namespace platform {

class FolderWatch {
public:
    FolderWatch() = default;
    ~FolderWatch();
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    // False when the folder cannot be watched.
    bool open(const char* folder);
    void close();
    bool isOpen() const { return fd >= 0; }
    // Waits at most timeoutMs for changes and appends the changed names
    // (with '/' between folders); false when nothing was reported.
    bool waitChanges(int timeoutMs, std::vector<std::string>& names);

private:
    void watchTree(const std::string& relative, std::vector<std::string>* found);

    int fd = -1;
    std::string root_;
    std::vector<std::pair<int, std::string>> watches; // watch descriptor, folder relative to root
};

} // namespace platform
