#pragma once

#include "foundation/Mutex.h"
#include "platform/FolderWatch.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

// Watches a folder tree on a thread of its own and keeps the names of the
// changed files (relative to the folder) whose extension occurs in its
// extension text. The thread touches only the change list, under the mutex;
// it polls its stop flag every 20 ms, so stop returns promptly.
class FolderWatcher {
public:
    FolderWatcher() = default;
    ~FolderWatcher() { stop(); }
    FolderWatcher(const FolderWatcher&) = delete;
    FolderWatcher& operator=(const FolderWatcher&) = delete;

    // False (and no thread) when the folder cannot be watched.
    bool start(const char* folder, const char* extensions);
    // Ends the thread and closes the watch.
    void stop();
    bool isRunning() const { return thread_.joinable(); }
    const std::string& getFolder() const { return folder_; }

    // Keeps the name when the text after its last '.' occurs anywhere in the
    // extension text (a substring test).
    void addChangedFile(const char* name);
    // Moves the change list out, leaving it empty.
    void takeChanges(std::vector<std::string>& out);

private:
    void run();

    Mutex mutex_;
    platform::FolderWatch watch;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::string folder_;
    std::string extensions_;
    std::vector<std::string> changes;
};
