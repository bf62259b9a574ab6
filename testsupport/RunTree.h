#pragma once

#include <string>

// A temporary run tree for one test: root/ with bin/ as the working folder,
// so that "../data", "../save" and "../debug.txt" land inside root/.
// The previous working folder is restored and the tree removed on destruction.
class RunTree {
public:
    RunTree();
    ~RunTree();
    RunTree(const RunTree&) = delete;
    RunTree& operator=(const RunTree&) = delete;

    const std::string& root() const { return root_; }
    // Path of a file relative to root/.
    std::string path(const std::string& rel) const { return root_ + "/" + rel; }
    // Writes a file relative to root/, creating its folders.
    void write(const std::string& rel, const std::string& content) const;
    // Reads a whole file relative to root/; empty when missing.
    std::string read(const std::string& rel) const;
    bool exists(const std::string& rel) const;

private:
    std::string root_;
    std::string oldCwd;
};
