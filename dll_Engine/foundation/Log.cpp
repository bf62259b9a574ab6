#include "foundation/Log.h"

#include "foundation/File.h"
#include "foundation/Application.h"
#include "platform/MessageBox.h"

#include <cstdio>
#include <cstring>

namespace {
// The stack operations are switched on in this system.
const bool STACK_ENABLED = true;
char gBuffer[Log::BUFFER_SIZE];
} // namespace

Log::Log(const char* path) : top(0), file(nullptr), indentLevel(0), indentWidth(4), overflow(0) {
    std::memset(stack, STACK_ENABLED ? 1 : 0, sizeof(stack));
    file = new File();
    if (!path || !file->open(path, File::WRITE, File::TEXT)) {
        platform::showMessageBox("Cannot create log file", "Error", MB_ICONERROR | MB_OK);
        Application::exit(-1);
    }
}

Log::~Log() {
    if (file)
        file->close();
    delete file;
}

void Log::append(const char* format, ...) {
    va_list args;
    va_start(args, format);
    vappend(format, args);
    va_end(args);
}

void Log::vappend(const char* format, va_list args) {
    if (!isOn() || !format || !file)
        return;
    // Bounded: a longer text is cut, never written past the buffer.
    int n = std::vsnprintf(gBuffer, sizeof(gBuffer), format, args);
    if (n < 0)
        return;
    if (n >= int(sizeof(gBuffer)))
        n = int(sizeof(gBuffer)) - 1;
    int blanks = indentWidth * indentLevel;
    if (blanks > MAX_INDENT)
        blanks = MAX_INDENT;
    if (blanks < 0)
        blanks = 0;
    // Written straight to the stream: File::write would first pump the window
    // messages, and a handler or timer that logs would overwrite the shared
    // buffer before this line is out.
    file->printf("%*s%.*s", blanks, "", n, gBuffer);
    file->flush();
}

bool Log::isOn() const {
    return stack[top] != 0;
}

void Log::push(bool value) {
    if (!STACK_ENABLED)
        return;
    if (top + 1 < STACK_SIZE)
        ++top;
    else
        ++overflow;
    stack[top] = value ? 1 : 0;
}

void Log::on() {
    push(true);
}

void Log::off() {
    push(false);
}

void Log::pop() {
    if (!STACK_ENABLED)
        return;
    if (overflow > 0)
        --overflow;
    else if (top > 0)
        --top;
}

void Log::indent() {
    ++indentLevel;
}

void Log::undent() {
    if (indentLevel > 0)
        --indentLevel;
}

void Log::setTabSize(int n) {
    indentWidth = n < 0 ? 0 : n;
}
