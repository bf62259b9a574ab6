/*
 * Moves the whole process into a fresh temporary folder and back. The working folder is shared by
 * the process, so trees alive together must be destroyed in reverse order.
 */
#include "RunTree.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace fs = std::filesystem;

RunTree::RunTree() {
    // mkdtemp overwrites the six X's in place, so it needs this string's own buffer.
    std::string tmpl = (fs::temp_directory_path() / "vxrun-XXXXXX").string();
    if (!mkdtemp(tmpl.data()))
        throw std::runtime_error("mkdtemp failed");
    root_ = tmpl;
    fs::create_directories(root_ + "/bin");
    fs::create_directories(root_ + "/data");
    oldCwd = fs::current_path().string();
    fs::current_path(root_ + "/bin");
}

RunTree::~RunTree() {
    std::error_code ec;
    // Leave the tree before removing it; the error codes keep the destructor from throwing.
    fs::current_path(oldCwd, ec);
    fs::remove_all(root_, ec);
}

void RunTree::write(const std::string& rel, const std::string& content) const {
    fs::path p = path(rel);
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary);
    out << content;
}

std::string RunTree::read(const std::string& rel) const {
    std::ifstream in(path(rel), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool RunTree::exists(const std::string& rel) const {
    return fs::exists(path(rel));
}
