#pragma once

#include <cstdarg>

class File;

// The log file (default "../debug.txt"): lines with no time stamp and no
// level, indented by four blanks a scope (LogHelper) and flushed at once.
// An on/off stack lets a caller silence the log for a stretch of work:
// off() at its start, pop() at its end, and the state before is restored.
// Main thread only: the text buffer is shared and nothing is locked.
class Log {
public:
    enum { STACK_SIZE = 20, BUFFER_SIZE = 65536, MAX_INDENT = 511 };

    // Opens the file for writing (replacing it); a file that cannot be
    // created is shown in a message box and ends the process with -1.
    explicit Log(const char* path);
    ~Log();
    Log(const Log&) = delete;
    Log& operator=(const Log&) = delete;

    // Formats (printf rules, cut to 65,535 characters) and writes the text
    // after the indentation; no line end is added. Nothing when off.
    void append(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void vappend(const char* format, va_list args);

    bool isOn() const;
    // Push an entry that is on / off. Beyond 20 entries the top entry is
    // replaced and the extra depth counted, so pops stay balanced.
    void on();
    void off();
    // Drops the current entry; nothing at the bottom.
    void pop();
    void indent();
    // Not below 0.
    void undent();
    void setTabSize(int n);
    int getIndentLevel() const { return indentLevel; }

private:
    void push(bool value);

    unsigned char stack[STACK_SIZE];
    int top;
    File* file;
    int indentLevel;
    int indentWidth;
    int overflow;
};
