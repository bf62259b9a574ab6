/*
 * Formats console texts and passes them to the engine's console hooks. The printf and v forms
 * differ only in level and argument style; they all end in voutputf, which formats on the stack
 * and calls output. While a hook is null, its text or clear request is dropped.
 */
#include "foundation/Console.h"

#include "foundation/EngineHooks.h"

#include <cstdio>

Console* Console::Instance() {
    static Console console;
    return &console;
}

void Console::output(int level, const char* text) {
    // The hook gets "" in place of a null text, so it need not check for one.
    if (engineHooks().consoleOutput)
        engineHooks().consoleOutput(level, text ? text : "");
}

void Console::clear() {
    if (engineHooks().consoleClear)
        engineHooks().consoleClear();
}

void Console::voutputf(int level, const char* format, va_list args) {
    if (!format)
        return;
    // Bounded per call, so posting from several threads shares no buffer.
    char text[BUFFER_SIZE];
    // A negative result means the formatting failed and the buffer cannot be relied on, so an
    // empty text is posted.
    if (std::vsnprintf(text, sizeof(text), format, args) < 0)
        text[0] = 0;
    output(level, text);
}

void Console::vprintf(const char* format, va_list args) {
    voutputf(NORMAL, format, args);
}
void Console::verrorf(const char* format, va_list args) {
    voutputf(ERROR, format, args);
}
void Console::vdebugf(const char* format, va_list args) {
    voutputf(DEBUG, format, args);
}

void Console::printf(const char* format, ...) {
    va_list args;
    // Variable arguments cannot be passed on directly, so they travel as a va_list.
    va_start(args, format);
    voutputf(NORMAL, format, args);
    va_end(args);
}

void Console::errorf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    voutputf(ERROR, format, args);
    va_end(args);
}

void Console::debugf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    voutputf(DEBUG, format, args);
    va_end(args);
}
