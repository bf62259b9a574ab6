#include "foundation/CacheFile.h"

#include "foundation/File.h"

#include <cstring>

std::unordered_map<std::string, std::unique_ptr<CacheFile>> CacheFile::cachedFiles;

CacheFile* CacheFile::find(const std::string& path) {
    auto it = cachedFiles.find(path);
    return it == cachedFiles.end() ? nullptr : it->second.get();
}

bool CacheFile::readFile(const char* path) {
    text_.clear();
    lineStarts_.clear();
    position_ = 0;
    bool ok = false;
    {
        File file;
        if (file.openSources(path, File::READ, File::TEXT, false)) {
            ok = true;
            while (const char* line = file.getLine(false)) {
                lineStarts_.push_back((int)text_.size());
                text_.insert(text_.end(), line, line + strlen(line) + 1);
            }
        }
    }
    return ok;
}

bool CacheFile::open() {
    position_ = 0;
    return true;
}

const char* CacheFile::getLine() {
    if (position_ >= (int)lineStarts_.size())
        return nullptr;
    return text_.data() + lineStarts_[position_++];
}

void CacheFile::ungetLine() {
    if (position_ > 0)
        --position_;
}
