#include "platform/Process.h"

#include <cstdio>
#include <unistd.h>

namespace platform {

void exitProcess(int code) {
    std::fflush(nullptr);
    _exit(code);
}

} // namespace platform
