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
