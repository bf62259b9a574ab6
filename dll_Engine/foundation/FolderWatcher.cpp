/*
 * The thread that start launches waits for change notices and passes each name through
 * addChangedFile into a list, which the caller empties with takeChanges. That list is shared under
 * the mutex, and the atomic stop flag ends the loop.
 */
#include "foundation/FolderWatcher.h"

#include "foundation/AutoMutex.h"
#include "platform/FileSystem.h"

#include <algorithm>

bool FolderWatcher::start(const char* folder, const char* extensions) {
    // Joins an earlier thread before folder_ and extensions_ change; assigning to a std::thread
    // that is still joinable would terminate the process.
    stop();
    if (!folder || !watch.open(folder))
        return false;
    folder_ = folder;
    extensions_ = extensions ? extensions : "";
    stop_ = false;
    thread_ = std::thread([this] { run(); });
    return true;
}

void FolderWatcher::stop() {
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
    // Closed after the join, because run waits on this watch.
    watch.close();
}

void FolderWatcher::run() {
    std::vector<std::string> names;
    while (!stop_) {
        names.clear();
        if (!watch.waitChanges(20, names))
            continue;
        platform::forgetFolderListings();
        for (std::string& n : names) {
            std::replace(n.begin(), n.end(), '\\', '/');
            addChangedFile(n.c_str());
        }
    }
}

void FolderWatcher::addChangedFile(const char* name) {
    if (!name)
        return;
    AutoMutex lock(mutex_);
    std::string n = name;
    size_t dot = n.rfind('.');
    if (dot != std::string::npos && extensions_.find(n.substr(dot + 1)) != std::string::npos)
        changes.push_back(n);
}

void FolderWatcher::takeChanges(std::vector<std::string>& out) {
    AutoMutex lock(mutex_);
    out = std::move(changes);
    changes.clear();
}
