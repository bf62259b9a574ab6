/*
 * Builds the tree with throwing filesystem calls, so a failure stops it midway and leaves what was
 * already made.
 */
#include "MatchTree.h"

#include <filesystem>

void prepareMatchTree(const std::string& source, const std::string& root) {
    namespace fs = std::filesystem;
    const fs::path from(source), to(root);
    // Makes worlds but not its parents, so root must already exist.
    fs::copy(from / "worlds", to / "worlds", fs::copy_options::recursive);
    fs::create_directories(to / "data");
    for (const auto& e : fs::directory_iterator(from / "data")) {
        const fs::path target = to / "data" / e.path().filename();
        // The link stores this path as given; a relative source would resolve from the link's own
        // folder.
        if (e.is_directory())
            fs::create_directory_symlink(e.path(), target);
        else
            fs::copy_file(e.path(), target);
    }
}
