#pragma once

#include <cstdarg>

// The in-game console's output channel. It prints nothing itself: each text
// is posted as the event "console_output" (level, text) to the event bus,
// where the Lua console screen shows it. Levels: 0 debug, 1 normal, 2 error.
// Any thread may post (the event bus locks).
class Console {
public:
    enum Level { DEBUG = 0, NORMAL = 1, ERROR = 2 };
    enum { BUFFER_SIZE = 1024 };

    // Created on first use, destroyed at process exit.
    static Console* Instance();

    static void output(int level, const char* text);
    // Posts "console_clear".
    static void clear();

    // Formatted into 1,024 bytes (a longer text is cut to 1,023 characters), then output.
    static void printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static void errorf(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static void debugf(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static void voutputf(int level, const char* format, va_list args);
    static void vprintf(const char* format, va_list args);
    static void verrorf(const char* format, va_list args);
    static void vdebugf(const char* format, va_list args);

private:
    Console() = default;
};
