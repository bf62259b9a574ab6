#include "foundation/SafeName.h"

#include <cstring>

bool isSafeName(const char* name) {
    if (!name || !*name)
        return false;
    if (std::strstr(name, ".."))
        return false;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p)
        if (*p == '/' || *p == '\\' || *p == ':' || *p < 0x20 || *p == 0x7f)
            return false;
    return true;
}

// Scripts come with worlds: the paths they name must stay inside the game's
// folders (the parent of the working folder). Absolute paths, drive names and
// paths that climb above that folder are refused.
bool insideGameFolders(const char* path) {
    if (!path || !*path || path[0] == '/' || path[0] == '\\' || std::strchr(path, ':'))
        return false;
    // The working folder is one level below the game's folder.
    int depth = 1;
    const char* p = path;
    while (*p) {
        const char* end = p;
        while (*end && *end != '/' && *end != '\\')
            ++end;
        size_t n = static_cast<size_t>(end - p);
        if (n == 2 && p[0] == '.' && p[1] == '.') {
            if (--depth < 0)
                return false;
        } else if (n > 0 && !(n == 1 && p[0] == '.')) {
            ++depth;
        }
        p = *end ? end + 1 : end;
    }
    return true;
}
