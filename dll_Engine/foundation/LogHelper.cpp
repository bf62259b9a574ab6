/*
 * Brackets a scope in the framework log; constructor and destructor each ask the engine hook for
 * the log and write nothing without one.
 */
#include "foundation/LogHelper.h"

#include "foundation/Log.h"
#include "foundation/EngineHooks.h"

#include <cstring>

namespace {
Log* frameworkLog() {
    return engineHooks().log ? engineHooks().log() : nullptr;
}
} // namespace

LogHelper::LogHelper(const char* n) {
    std::strncpy(name, n ? n : "", sizeof(name) - 1);
    name[sizeof(name) - 1] = 0;
    if (Log* log = frameworkLog()) {
        log->append("%s() {\n", name);
        log->indent();
    }
}

LogHelper::~LogHelper() {
    if (Log* log = frameworkLog()) {
        // Undented first, so the brace lines up with the opening line.
        log->undent();
        log->append("}\n");
    }
}
