#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Where the generator writes: a root folder (the repository's, or a test's
// scratch folder) and the list of files written, in writing order, so that
// a check can compare every one of them.
class Output {
public:
    explicit Output(std::string root);

    // Writes bytes to root/rel, creating its folders; false when it cannot.
    bool write(const std::string& rel, const std::string& bytes);
    const std::vector<std::string>& written() const { return files; }
    const std::string& root() const { return base; }
    bool ok() const { return failures == 0; }

private:
    std::string base;
    std::vector<std::string> files;
    int failures = 0;
};

// Little-endian bytes appended to a string.
void putU32(std::string& out, uint32_t v);
void putU16(std::string& out, uint16_t v);
void putF32(std::string& out, float v);
// Text of a float that reads back as the same value, without locale surprises.
std::string num(float v);
