// A tag text of a ship's body (each input line one tag): the tag records
// stay within their tables and docking links within the docking table.
#include "FuzzShips.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    World* world = fuzz::shipWorld();
    static bool definition = [] {
        fuzz::tree().write(
            "data/objects/entities/probe.ent",
            std::string(fuzz::shipHeader()) +
                "Probe\nA probe\nprobe //\nnone\n1\n1\n10\n1\n1\nno\n1\n1\n0\n1\n1\n0\n0\n0\n0\n0\n0\n");
        return true;
    }();
    (void)definition;
    std::string text(reinterpret_cast<const char*>(data), size);
    std::string tags;
    int count = 0;
    size_t start = 0;
    while (start < text.size() && count < 400) {
        size_t end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        for (char& c : line)
            if (c == '"' || c == '\r' || c == 0)
                c = ' ';
        tags += "0 0 0 1 0 0 0 \"" + line + "\"\n";
        ++count;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    fuzz::tree().write("data/resources/bodies/probe/probe.skel", "1\nbone\n0\n-1\n-1\n0 0 0 1 0 0 0 1 1 1\n" +
                                                                     std::to_string(count) + "\n" + tags +
                                                                     "}\n");
    fuzz::makeProbe(world);
    return 0;
}
