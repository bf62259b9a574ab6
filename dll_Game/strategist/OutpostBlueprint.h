#pragma once

#include <string>

// A blueprint file an outpost goal saved; the computer party deletes the file
// when it goes.
class OutpostBlueprint {
public:
    explicit OutpostBlueprint(const std::string& p) : path(p) {}
    std::string path;
};
