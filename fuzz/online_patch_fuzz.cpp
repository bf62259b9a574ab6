// The patch file of the newer-version check: a record is offered only for a
// newer version, its texts bounded.
#include "FuzzSupport.h"
#include "net/OnlineService.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    GameSPY::PatchInfo info;
    const bool read = readPatchFile(text, "1.2.3", info);
    if (info.available) {
        fuzz::check(read, "offered only from a read file");
        fuzz::check(isNewerVersion(info.version, "1.2.3"), "offered only when newer");
        fuzz::check(info.url.size() <= 1024 && info.version.size() <= 1024, "texts bounded");
        fuzz::check(info.fileId >= 0, "file id not negative");
    }
    isNewerVersion(text, "1.0");
    return 0;
}
