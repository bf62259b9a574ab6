/*
 * Writes generated files below a root folder, keeping a list of successes and a count of failures,
 * and turns numbers into little-endian bytes or text for the encoders.
 */
#include "Output.h"
#include "foundation/FloatBits.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

Output::Output(std::string root) : base(std::move(root)) {}

bool Output::write(const std::string& rel, const std::string& bytes) {
    std::filesystem::path p = std::filesystem::path(base) / rel;
    std::error_code ec;
    std::filesystem::create_directories(p.parent_path(), ec);
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    f.close();
    // Tested after close, because buffered bytes may fail only when flushed. A failed open also
    // ends here, as does a folder that could not be created.
    if (!f) {
        std::fprintf(stderr, "assetgen: cannot write %s\n", p.c_str());
        ++failures;
        return false;
    }
    files.push_back(rel);
    return true;
}

void putU32(std::string& out, uint32_t v) {
    // Lowest byte first whatever the machine's order: 0x11223344 gives 44 33 22 11.
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void putU16(std::string& out, uint16_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}

void putF32(std::string& out, float v) {
    putU32(out, FloatBits::of(v));
}

std::string num(float v) {
    if (v == 0.0f)
        v = 0.0f; // no "-0"
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", static_cast<double>(v));
    return text;
}
