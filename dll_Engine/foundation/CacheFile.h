#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

// The pre-read copy of one text file: its lines without the blank ones, each
// ended by a zero, one after the other.
class CacheFile {
public:
    CacheFile() = default;
    CacheFile(const CacheFile&) = delete;
    CacheFile& operator=(const CacheFile&) = delete;

    // Empties the copy and reads the path from the disk, else the archives
    // (never the cache, so a re-read picks up the changed file); false when
    // it cannot be opened.
    bool readFile(const char* path);
    // Back to the first line; true.
    bool open();
    // The next line, or null at the end.
    const char* getLine();
    // One line back, not below the first.
    void ungetLine();
    int numLines() const { return (int)lineStarts.size(); }

    // The engine-wide cache: normalised path (forward slashes, lower case) to
    // its text. It only grows; entries are re-read in place. Main thread only.
    static std::unordered_map<std::string, std::unique_ptr<CacheFile>> cachedFiles;
    // The cached text of a normalised path, or null.
    static CacheFile* find(const std::string& path);
    // Drops every cached text. The running game never does; tests do it
    // between run trees, while no File reads a cached text.
    static void clearCache() { cachedFiles.clear(); }

private:
    std::vector<char> text;
    std::vector<int> lineStarts;
    int position = 0;
};
