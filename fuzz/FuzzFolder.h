#pragma once

#include "FuzzSupport.h"
#include "RunTree.h"
#include "platform/MessageBox.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

// A folder of the run tree for fuzz targets whose parsers read files (named
// relative to the working folder, as the engine names its own), and headless
// message boxes (a parser's error box must not wait for a click).
inline const std::string& fuzzFolder() {
    static const std::string folder = [] {
        platform::setMessageBoxHandler([](const char*, const char*, int) { return 1; });
        std::filesystem::create_directories(fuzz::tree().path("fuzz"));
        return std::string("../fuzz");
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
