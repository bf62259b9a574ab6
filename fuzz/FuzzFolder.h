#pragma once

#include "platform/MessageBox.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <random>

// A private folder for fuzz targets whose parsers read files, and headless
// message boxes (a parser's error box must not wait for a click).
inline const std::string& fuzzFolder() {
    static const std::string folder = [] {
        platform::setMessageBoxHandler([](const char*, const char*, int) { return 1; });
        std::filesystem::path p =
            std::filesystem::temp_directory_path() / ("vxfuzz-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(p);
        return p.string();
    }();
    return folder;
}

inline void writeFuzzFile(const std::string& name, const uint8_t* data, size_t size) {
    std::ofstream out(fuzzFolder() + "/" + name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), (std::streamsize)size);
}

inline void writeFuzzFile(const std::string& name, const std::string& text) {
    writeFuzzFile(name, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}
