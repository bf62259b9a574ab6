// Feeds bytes to the reader of ".ids" enumeration files, as a plain and as a
// dense enumeration (the first byte chooses), then renumbers and writes the
// table back.
#include "FuzzSupport.h"
#include "RunTree.h"
#include "platform/MessageBox.h"
#include "script/values/TReference.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

int quietBox(const char*, const char*, int) {
    return IDOK;
}

// The world folder of the run tree, relative to its working folder.
const std::string& root() {
    static const std::string path = [] {
        std::filesystem::create_directories(fuzz::tree().path("w/ids"));
        return std::string("../w");
    }();
    return path;
}

std::vector<std::pair<std::string, int>> listed(const Type& t) {
    std::vector<std::pair<std::string, int>> out;
    for (int i = 0; i < t.elements.getSize(); ++i)
        if (!t.elements[i].isPlaceholder())
            out.emplace_back(t.elements[i].name, t.elements[i].value);
    // A dense table places a repeated value after the others: by name.
    std::sort(out.begin(), out.end());
    return out;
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
    // What is written reads back the same.
    TReference again;
    again.denseIds = dense;
    again.loadEnumTable("fuzz_out", root().c_str());
    fuzz::check(listed(again) == listed(type), "an enumeration written back reads back the same");
    return 0;
}
