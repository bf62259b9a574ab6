// A background's "billboards.txt": groups, textures and billboard lines.
#include "graphics/BillboardFile.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> lines;
    std::string line;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += char(data[i]);
        }
    }
    lines.push_back(line);
    BillboardFile f;
    f.parse(lines);
    size_t total = 0;
    for (const BillboardFile::Group& g : f.groups)
        total += g.items.size();
    // Every billboard comes from a line of its own.
    if (total > lines.size())
        __builtin_trap();
    return 0;
}
