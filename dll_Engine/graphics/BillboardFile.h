#pragma once

#include "graphics/Billboard.h"

#include <string>
#include <vector>

// A background's "billboards.txt": an unused first line, the group count,
// then per group its texture path (the whole line), its billboard count and
// one line of nine numbers a billboard (x, y, z, w, qx, qy, qz, height,
// width). Blank lines are skipped. A billboard line with fewer than nine
// numbers is skipped; counts beyond the lines that follow end the file.
struct BillboardFile {
    struct Group {
        std::string texture;
        std::vector<Billboard> items;
    };
    std::vector<Group> groups;
    // Squared distances of the billboard positions from the origin.
    float smallest2 = 10000000.0f;
    float largest2 = 0.0f;

    // The lines as the file gives them, blank ones skipped.
    void parse(const std::vector<std::string>& lines);
    static bool readLines(const char* path, std::vector<std::string>& out);
};
