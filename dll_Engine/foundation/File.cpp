#include "foundation/File.h"

#include "foundation/CacheFile.h"
#include "foundation/FileServer.h"
#include "foundation/LineTokens.h"
#include "foundation/ZipArchive.h"
#include "foundation/ZipFile.h"
#include "foundation/Application.h"
#include "platform/FileSystem.h"

#include <cctype>
#include <cstdarg>
#include <cstring>

namespace {

// Only blanks, tabs and line feeds: a line without tokens.
bool isBlank(const char* line) {
    for (int i = 0; i < File::LINE_SIZE && line[i]; ++i) {
        if (!LineTokens::isSeparator(line[i]))
            return false;
    }
    return true;
}

const char* lastSlash(const char* path) {
    const char* s = strrchr(path, '/');
    return s ? s : strrchr(path, '\\');
}

} // namespace

File::File() {
    line_[0] = 0;
    name_[0] = 0;
}

File::File(const char* path, Access access, Type type) : File() {
    open(path, access, type);
}

File::~File() {
    close();
}

bool File::open(const char* path, Access access, Type type) {
    return openSources(path, access, type, true);
}

bool File::openSources(const char* path, Access access, Type type, bool useCache) {
    close();
    lineNumber_ = 0;
    unget_ = false;
    line_[0] = 0;
    if (!path) {
        name_[0] = 0;
        return false;
    }
    size_t n = strlen(path);
    snprintf(name_, sizeof name_, "%s", path);
    for (char* c = name_; *c; ++c)
        *c = *c == '\\' ? '/' : (char)tolower((unsigned char)*c);
    if ((n && (path[n - 1] == '/' || path[n - 1] == '\\')) || strcasestr(path, ".svn"))
        return false;
    type_ = type;

    if (access == READ && useCache) {
        CacheFile* hit = CacheFile::find(name_);
        if (hit) {
            cached_ = hit;
            hit->open();
            FileServer::addFileToFileList(name_);
            return true;
        }
    }

    stream_ = platform::openFile(name_, access == READ ? "rb" : "wb");
    if (stream_) {
        fseek(stream_, 0, SEEK_END);
        size_ = (int)ftell(stream_);
        fseek(stream_, 0, SEEK_SET);
        return true;
    }

    if (access == READ) {
        // The normalised name: '\\' is read as '/' like everywhere else, and no
        // member name is longer than the name field.
        const ZipFileInfo* info;
        if (ZipArchive* archive = FileServer::instance().getArchiveForFile(name_, info)) {
            zip_ = archive->openFile(info);
            if (zip_ && zip_->open()) {
                size_ = zip_->getSize();
                FileServer::addFileToFileList(name_);
                return true;
            }
            delete zip_;
            zip_ = nullptr;
        }
    }
    return false;
}

void File::close() {
    if (zip_) {
        zip_->close();
        delete zip_;
        zip_ = nullptr;
    }
    cached_ = nullptr;
    if (stream_) {
        fclose(stream_);
        stream_ = nullptr;
    }
    size_ = 0;
}

bool File::isOpen() const {
    return stream_ || zip_ || cached_;
}

int File::getSize() const {
    return size_; // stays 0 for a cached text
}

char* File::readLine() {
    if (cached_) {
        const char* c = cached_->getLine();
        if (!c) {
            line_[0] = 0;
            return nullptr;
        }
        snprintf(line_, sizeof line_, "%s", c);
        size_t len = strlen(line_);
        if (len >= 2 && line_[len - 2] == '\r')
            line_[len - 2] = 0;
        else if (len >= 1 && (line_[len - 1] == '\r' || line_[len - 1] == '\n'))
            line_[len - 1] = 0;
        return line_;
    }
    if (zip_) {
        int n = zip_->getLine(line_, LINE_SIZE);
        if (n <= 0) {
            line_[0] = 0;
            return nullptr;
        }
        size_t len = strlen(line_);
        if (len && line_[len - 1] == '\r')
            line_[len - 1] = 0;
        return line_;
    }
    if (stream_) {
        if (!fgets(line_, LINE_SIZE, stream_))
            return nullptr;
        size_t len = strlen(line_);
        if (len && line_[len - 1] == '\n') {
            line_[--len] = 0;
        } else if (len && line_[len - 1] == '\r') {
            // The line end may begin exactly at the cut of a long line.
            int next = fgetc(stream_);
            if (next != '\n' && next != EOF)
                ungetc(next, stream_);
            if (next != '\n')
                return line_;
        } else {
            return line_;
        }
        if (len && line_[len - 1] == '\r')
            line_[--len] = 0;
        return line_;
    }
    return nullptr;
}

char* File::getLine(bool all) {
    if (unget_) {
        unget_ = false;
        return line_;
    }
    for (;;) {
        if (!readLine())
            return nullptr;
        ++lineNumber_;
        if (all || !isBlank(line_))
            return line_;
    }
}

void File::ungetLine() {
    unget_ = true;
}

int File::read(void* buffer, int itemSize, int itemCount) {
    Application::processEvents();
    if (!buffer || itemSize <= 0 || itemCount <= 0)
        return 0;
    if (zip_)
        return zip_->read(buffer, itemSize * itemCount);
    if (!stream_)
        return 0;
    if (type_ == BINARY)
        return (int)fread(buffer, (size_t)itemSize, (size_t)itemCount, stream_);
    // Text mode: a carriage return before a line feed is dropped.
    char* out = static_cast<char*>(buffer);
    size_t want = (size_t)itemSize * (size_t)itemCount, got = 0;
    while (got < want) {
        int c = fgetc(stream_);
        if (c == EOF)
            break;
        if (c == '\r') {
            int next = fgetc(stream_);
            if (next == '\n')
                c = '\n';
            else if (next != EOF)
                ungetc(next, stream_);
        }
        out[got++] = (char)c;
    }
    return (int)(got / (size_t)itemSize);
}

int File::write(const void* data, int itemSize, int itemCount) {
    Application::processEvents();
    if (!stream_ || !data || itemSize <= 0 || itemCount <= 0)
        return 0;
    return (int)fwrite(data, (size_t)itemSize, (size_t)itemCount, stream_);
}

void File::putLine(const char* text) {
    if (!stream_ || !text)
        return;
    fputs(text, stream_);
    fputc('\n', stream_);
}

void File::printf(const char* format, ...) {
    if (!stream_ || !format)
        return;
    va_list args;
    va_start(args, format);
    vfprintf(stream_, format, args);
    va_end(args);
}

void File::flush() {
    if (stream_)
        fflush(stream_);
}

long File::getFilePos() const {
    return stream_ ? ftell(stream_) : 0;
}

void File::getPath(const char* path, char* out) {
    if (!out)
        return;
    out[0] = 0;
    if (!path)
        return;
    const char* s = lastSlash(path);
    if (!s)
        return;
    size_t n = (size_t)(s - path) + 1;
    memmove(out, path, n);
    out[n] = 0;
}

void File::getFileName(const char* path, char* out) {
    if (!out)
        return;
    out[0] = 0;
    if (!path)
        return;
    const char* dot = strrchr(path, '.');
    const char* s = lastSlash(path);
    if (!s) {
        size_t n = dot ? (size_t)(dot - path) : strlen(path);
        memmove(out, path, n);
        out[n] = 0;
        return;
    }
    // Kept from the original engine: the length limit is the dot's position in
    // the whole path, so a name keeps its extension when its folder part is long.
    size_t n = strlen(s + 1);
    if (dot && dot > s && (size_t)(dot - path) < n)
        n = (size_t)(dot - path);
    memmove(out, s + 1, n);
    out[n] = 0;
}

const char* File::getFileExt(const char* path) {
    if (!path)
        return nullptr;
    const char* dot = strrchr(path, '.');
    return dot ? dot + 1 : nullptr;
}

const char* File::getShortPath(const char* path) {
    if (!path)
        return nullptr;
    const char* last = nullptr;
    const char* before = nullptr;
    for (const char* c = path; *c; ++c) {
        if (*c == '/' || *c == '\\') {
            before = last;
            last = c;
        }
    }
    return before ? before + 1 : nullptr;
}

bool File::exists(const char* path) {
    return FileServer::instance().filePathExists(path);
}
