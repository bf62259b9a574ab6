/*
 * Reads the entries matching a pattern from the file server and sorts them before returning them.
 */
#include "script/FolderListing.h"

#include "foundation/FileServer.h"

#include <algorithm>
#include <cstring>

std::vector<FileEntry> listFolderSorted(const char* pattern) {
    std::vector<FileEntry> entries;
    FileServer::instance().listFiles(pattern, entries);
    std::stable_sort(entries.begin(), entries.end(), [](const FileEntry& a, const FileEntry& b) {
        if (a.isFolder() != b.isFolder())
            return a.isFolder();
        // Bytes are compared, so "Zoo" comes before "ant".
        return std::strcmp(a.name, b.name) < 0;
    });
    return entries;
}
