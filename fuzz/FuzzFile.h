#pragma once

#include "FuzzSupport.h"
#include "RunTree.h"

#include <cstdint>
#include <cstdio>
#include <string>

// The fuzz input as a file of its own in the run tree, for readers that
// take a path.
class FuzzFile {
public:
    FuzzFile(const char* extension, const uint8_t* data, size_t size) {
        fuzz::tree();
        path = std::string("../input") + extension;
        if (FILE* f = std::fopen(path.c_str(), "wb")) {
            std::fwrite(data, 1, size, f);
            std::fclose(f);
        }
    }
    ~FuzzFile() { std::remove(path.c_str()); }
    std::string path;
};
