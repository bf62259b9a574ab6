#pragma once

#include <cstdio>

class CacheFile;
class ZipFile;

// The one way the engine and the game read and write data files.
//
// A File opened for reading finds its text in the first of three sources that
// holds the name: the memory cache of pre-read texts (CacheFile), the disk,
// then the first indexed zip archive that lists it (FileServer). A file on
// disk always hides an archive member of the same name. A File opened for
// writing always writes to the disk.
//
// Names are normalised: '\' becomes '/', the name is turned to lower case,
// and on disk it is found without regard to case.
//
// getLine gives every text format its line rules: blank lines are skipped,
// a line holds at most 999 characters (a longer one comes in pieces), and a
// carriage return before the line end is dropped.
//
// Main thread only. Two Files open on one cached path share its read position.
class File {
public:
    enum Access { READ = 0, WRITE = 1 };
    enum Type { TEXT = 0, BINARY = 1 };
    enum { MAX_NAME = 260, LINE_SIZE = 1000 };

    File();
    File(const char* path, Access access, Type type);
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // True when a source was opened. Names ending in '/' or '\' and names
    // holding ".svn" are refused. A failed open keeps the normalised name.
    bool open(const char* path, Access access = READ, Type type = TEXT);
    void close();
    bool isOpen() const;
    // Bytes of the disk file or the archive member (uncompressed); 0 for a cached text.
    int getSize() const;

    // The next line, or null at the end; with all false blank lines are skipped.
    char* getLine(bool all = false);
    // The next getLine returns the line just read again, uncounted.
    void ungetLine();
    // Lines read so far, skipped blank lines included.
    int getLineNumber() const { return lineNumber; }
    const char* getName() const { return name_; }

    // Archive member: bytes delivered; disk: complete items (fread). 0 for a cached text.
    int read(void* buffer, int itemSize, int itemCount);
    // Complete items written to the disk stream.
    int write(const void* data, int itemSize, int itemCount);
    // The text and a line feed.
    void putLine(const char* text);
    void printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void flush();
    // Position in the disk stream; 0 for a cached text or an archive member.
    long getFilePos() const;

    // Path helpers; the output buffers belong to the caller.
    // The folder part with its trailing slash ("" when none).
    static void getPath(const char* path, char* out);
    // The name after the last slash; see File.cpp for the extension rule.
    static void getFileName(const char* path, char* out);
    // The text after the last '.', or null.
    static const char* getFileExt(const char* path);
    // The text after the second-to-last slash, or null.
    static const char* getShortPath(const char* path);
    // The path is known to the file server (archives, opened files) or on disk.
    static bool exists(const char* path);

private:
    friend class CacheFile;
    bool openSources(const char* path, Access access, Type type, bool useCache);
    char* readLine();

    FILE* stream = nullptr;
    char line_[LINE_SIZE];
    int lineNumber = 0;
    bool unget = false;
    char name_[MAX_NAME + 1];
    int size_ = 0;
    Type type_ = TEXT;
    ZipFile* zip_ = nullptr;
    CacheFile* cached = nullptr;
};
