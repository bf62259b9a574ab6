/*
 * Once openSources succeeds, exactly one of cached, stream and zip_ is set, and the reading calls
 * choose their branch by which one it is. readLine fetches one raw line from that source into
 * line_ and removes its line end; getLine adds counting, blank skipping and a single step back on
 * top. The returned pointer is line_ itself, so the next read overwrites the text. Writing goes
 * through stream alone and does nothing without it.
 */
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

// A '/' is preferred wherever it stands: in "a/b\c" the result is the slash after a. The backslash
// counts only in a path without any '/'.
const char* lastSlash(const char* path) {
    const char* s = strrchr(path, '/');
    return s ? s : strrchr(path, '\\');
}

} // namespace

// The other members have initialisers in the class; these two arrays do not, and getName must give
// a terminated string before the first open.
File::File() {
    line_[0] = 0;
    name_[0] = 0;
}

// Delegating first sets the source pointers to null, which open needs because it begins with
// close. The outcome is read through isOpen.
File::File(const char* path, Access access, Type type) : File() {
    open(path, access, type);
}

File::~File() {
    close();
}

bool File::open(const char* path, Access access, Type type) {
    return openSources(path, access, type, true);
}

// With useCache false the lookup in the memory cache is skipped, so the text comes from the disk
// or an archive even when a cached copy exists.
bool File::openSources(const char* path, Access access, Type type, bool useCache) {
    // Lets one File be opened again and again: the old source is released and the line count and
    // pushed-back line are dropped before anything can fail.
    close();
    lineNumber = 0;
    unget = false;
    line_[0] = 0;
    if (!path) {
        name_[0] = 0;
        return false;
    }
    size_t n = strlen(path);
    snprintf(name_, sizeof name_, "%s", path);
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // bytes above 127 are where char is signed.
    for (char* c = name_; *c; ++c)
        *c = *c == '\\' ? '/' : (char)tolower((unsigned char)*c);
    // Testing n first keeps an empty path from reading path[-1]. The refusal comes after name_ is
    // filled, so getName still reports what was asked for.
    if ((n && (path[n - 1] == '/' || path[n - 1] == '\\')) || strcasestr(path, ".svn"))
        return false;
    type_ = type;

    if (access == READ && useCache) {
        CacheFile* hit = CacheFile::find(name_);
        if (hit) {
            cached = hit;
            hit->open();
            FileServer::addFileToFileList(name_);
            return true;
        }
    }

    // The stream is binary for TEXT as well; line ends are handled in readLine and read, so they
    // come out alike on every platform.
    stream = platform::openFile(name_, access == READ ? "rb" : "wb");
    if (stream) {
        // The size is the position at the end of the file; the second seek puts the first read
        // back at byte 0.
        fseek(stream, 0, SEEK_END);
        size_ = (int)ftell(stream);
        fseek(stream, 0, SEEK_SET);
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
            // A member that was found but could not be opened must not stay in zip_, or isOpen
            // would report success.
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
    // Only the pointer is dropped: the text belongs to the cache and outlives this File.
    cached = nullptr;
    if (stream) {
        fclose(stream);
        stream = nullptr;
    }
    size_ = 0;
}

bool File::isOpen() const {
    return stream || zip_ || cached;
}

int File::getSize() const {
    return size_; // stays 0 for a cached text
}

char* File::readLine() {
    if (cached) {
        const char* c = cached->getLine();
        if (!c) {
            line_[0] = 0;
            return nullptr;
        }
        // Callers get a copy, so changing the returned line does not change the cached text.
        snprintf(line_, sizeof line_, "%s", c);
        size_t len = strlen(line_);
        // Handles both line ends: "abc\r\n" has length 5 and is cut at index 3, while "abc\n" is
        // cut at its last character by the next test.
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
    if (stream) {
        if (!fgets(line_, LINE_SIZE, stream))
            return nullptr;
        size_t len = strlen(line_);
        // fgets keeps the line feed. For "abc\r\n" it is removed here and the carriage return by
        // the last test of this branch.
        if (len && line_[len - 1] == '\n') {
            line_[--len] = 0;
        } else if (len && line_[len - 1] == '\r') {
            // Shorter than the buffer: the line stopped at the end of the
            // file or at a zero byte inside it, and the carriage return ends
            // it (written back, it would read as part of a line end).
            if (len < LINE_SIZE - 1) {
                line_[--len] = 0;
                return line_;
            }
            // The line end may begin exactly at the cut of a long line.
            int next = fgetc(stream);
            // With 998 characters before "\r\n", fgets stops after 999 with the carriage return
            // last. Taking the waiting line feed here keeps the next call from returning an extra
            // empty line; any other character goes back to the stream.
            if (next != '\n' && next != EOF)
                ungetc(next, stream);
            if (next != '\n')
                return line_;
        } else {
            // Either the last line of a file without a final line feed or a full 999-character
            // piece, whose remainder comes with the next call.
            return line_;
        }
        if (len && line_[len - 1] == '\r')
            line_[--len] = 0;
        return line_;
    }
    return nullptr;
}

char* File::getLine(bool all) {
    if (unget) {
        // The line is returned even if it is blank and all is false. A caller that changed the
        // buffer after reading it gets the changed text.
        unget = false;
        return line_;
    }
    for (;;) {
        if (!readLine())
            return nullptr;
        // Counted before the blank test, so skipped lines keep the number in step with the text;
        // each piece of an overlong line counts as one.
        ++lineNumber;
        if (all || !isBlank(line_))
            return line_;
    }
}

// One flag holds one line: calling this twice in a row still gives back only the latest line.
void File::ungetLine() {
    unget = true;
}

int File::read(void* buffer, int itemSize, int itemCount) {
    Application::processEvents();
    if (!buffer || itemSize <= 0 || itemCount <= 0)
        return 0;
    if (zip_)
        return zip_->read(buffer, itemSize * itemCount);
    if (!stream)
        return 0;
    if (type_ == BINARY)
        return (int)fread(buffer, (size_t)itemSize, (size_t)itemCount, stream);
    // Text mode: a carriage return before a line feed is dropped.
    char* out = static_cast<char*>(buffer);
    // Converted before multiplying, so the product is not limited to the range of int.
    size_t want = (size_t)itemSize * (size_t)itemCount, got = 0;
    while (got < want) {
        int c = fgetc(stream);
        if (c == EOF)
            break;
        // The bytes "a\r\nb" arrive as "a\nb". A carriage return followed by anything else is kept
        // and the character after it is put back.
        if (c == '\r') {
            int next = fgetc(stream);
            if (next == '\n')
                c = '\n';
            else if (next != EOF)
                ungetc(next, stream);
        }
        out[got++] = (char)c;
    }
    // Only whole items count: 10 bytes with an item size of 4 give 2, although all 10 are in the
    // buffer and consumed.
    return (int)(got / (size_t)itemSize);
}

int File::write(const void* data, int itemSize, int itemCount) {
    Application::processEvents();
    if (!stream || !data || itemSize <= 0 || itemCount <= 0)
        return 0;
    return (int)fwrite(data, (size_t)itemSize, (size_t)itemCount, stream);
}

void File::putLine(const char* text) {
    if (!stream || !text)
        return;
    fputs(text, stream);
    fputc('\n', stream);
}

void File::printf(const char* format, ...) {
    if (!stream || !format)
        return;
    va_list args;
    va_start(args, format);
    vfprintf(stream, format, args);
    va_end(args);
}

void File::flush() {
    if (stream)
        fflush(stream);
}

long File::getFilePos() const {
    return stream ? ftell(stream) : 0;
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
    // The slash is included: for "a/b/c.txt" n is 4 and the result "a/b/". A buffer of
    // strlen(path) + 1 is always enough.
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
        // Without a folder the name ends before its last dot: "rock.tga" gives "rock".
        size_t n = dot ? (size_t)(dot - path) : strlen(path);
        memmove(out, path, n);
        out[n] = 0;
        return;
    }
    // The length limit is the dot's position in the whole path, so a name
    // keeps its extension when its folder part is long.
    size_t n = strlen(s + 1);
    // A dot before the last slash belongs to a folder and is ignored. In "textures/rock.tga" the
    // dot is at 13 and the name has 8 characters, so all of "rock.tga" is copied.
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
            // before trails last by one slash: "../data/maps/a.txt" gives "maps/a.txt". With fewer
            // than two slashes it stays null. The result points into path.
            before = last;
            last = c;
        }
    }
    return before ? before + 1 : nullptr;
}

bool File::exists(const char* path) {
    return FileServer::instance().filePathExists(path);
}
