// Feeds bytes to the reader of ".ids" enumeration files, as a plain and as a
// dense enumeration (the first byte chooses), then renumbers and writes the
// table back.
#include "platform/MessageBox.h"
#include "script/values/TReference.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

int quietBox(const char*, const char*, int) {
    return IDOK;
}

const std::string& root() {
    static const std::string path = [] {
        std::filesystem::path p = std::filesystem::temp_directory_path() / "vx_script_ids_fuzz";
        std::filesystem::create_directories(p / "ids");
        return p.string();
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    platform::setMessageBoxHandler(quietBox);
    bool dense = size > 0 && (data[0] & 1);
    {
        std::ofstream out(root() + "/ids/fuzz.ids", std::ios::binary | std::ios::trunc);
        if (size > 1)
            out.write(reinterpret_cast<const char*>(data + 1), std::streamsize(size - 1));
    }
    TReference type;
    type.denseIds = dense;
    type.loadEnumTable("fuzz", root().c_str());
    type.addElementToEnumeration(-1, "added", EnumElement::WORLD, "seq");
    type.findFreeIdInEnumeration();
    if (type.elements.getSize() > 0) {
        type.removeElementFromEnumeration(type.elements[0].value);
        char path[700];
        type.getEnumElementFileName(0, path, sizeof path, EnumElement::WORLD, root().c_str());
    }
    type.saveEnumTable("fuzz_out", root().c_str());
    return 0;
}
