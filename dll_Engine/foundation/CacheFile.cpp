/*
 * Keeps a text file in memory as lines packed into one buffer. readFile fills the buffer and the
 * list of line starts; open, getLine and ungetLine only move an index over that list. A re-read
 * refills the buffer, so pointers from earlier getLine calls must not be kept across it.
 */
#include "foundation/CacheFile.h"

#include "foundation/File.h"

#include <cstring>

std::unordered_map<std::string, std::unique_ptr<CacheFile>> CacheFile::cachedFiles;

CacheFile* CacheFile::find(const std::string& path) {
    auto it = cachedFiles.find(path);
    return it == cachedFiles.end() ? nullptr : it->second.get();
}

bool CacheFile::readFile(const char* path) {
    text.clear();
    lineStarts.clear();
    position = 0;
    bool ok = false;
    {
        File file;
        if (file.openSources(path, File::READ, File::TEXT, false)) {
            ok = true;
            while (const char* line = file.getLine(false)) {
                // An offset and not a pointer, because the insert below may move the buffer.
                lineStarts.push_back((int)text.size());
                // The + 1 copies the line's zero too: "ab" then "c" start at 0 and 3.
                text.insert(text.end(), line, line + strlen(line) + 1);
            }
        }
    }
    return ok;
}

bool CacheFile::open() {
    position = 0;
    return true;
}

const char* CacheFile::getLine() {
    if (position >= (int)lineStarts.size())
        return nullptr;
    return text.data() + lineStarts[position++];
}

void CacheFile::ungetLine() {
    if (position > 0)
        --position;
}
