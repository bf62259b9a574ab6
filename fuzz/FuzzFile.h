#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

// The fuzz input as a file of its own, for readers that take a path.
class FuzzFile {
public:
    FuzzFile(const char* extension, const uint8_t* data, size_t size) {
        static const std::string stem = [] {
            std::random_device seed;
            return (std::filesystem::temp_directory_path() / ("vx_fuzz_" + std::to_string(seed()))).string();
        }();
        path = stem + extension;
        if (FILE* f = std::fopen(path.c_str(), "wb")) {
            std::fwrite(data, 1, size, f);
            std::fclose(f);
        }
    }
    ~FuzzFile() { std::remove(path.c_str()); }
    std::string path;
};
