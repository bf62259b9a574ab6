// Zip archives: open, list, read every member by blocks and by lines, and
// unpack into a scratch folder; nothing may land outside it.
#include "FuzzSupport.h"
#include "RunTree.h"
#include "foundation/File.h"
#include "foundation/ZipArchive.h"
#include "foundation/ZipFile.h"
#include "foundation/ZipTool.h"

#include <filesystem>
#include <memory>
#include <string>

namespace fs = std::filesystem;

// Writes the input out as an archive, then goes through it twice: member by member with ZipArchive
// and ZipFile, and as a whole with ZipTool, whose results on disk are compared with the folders
// they may land in. An archive that does not open ends the run before the unpacking.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::write("in/fuzz.zip", data, size);
    {
        ZipArchive archive;
        if (!archive.open("../in/fuzz.zip"))
            return 0;
        for (long i = 0; i < archive.getNumFiles(); ++i) {
            const ZipFileInfo* info = archive.getFileInfo(i);
            fuzz::check(archive.findFileInfo(info->name) != nullptr, "every listed name is found");
            // One reader for blocks and one for lines, so neither pass starts where the other
            // stopped.
            std::unique_ptr<ZipFile> block(archive.openFile(info)), lines(archive.openFile(info));
            if (block && block->open()) {
                char buffer[4096];
                int total = 0;
                // Ends at a read of 0 or less, or once 4 MiB (1 << 22) are read, so a tiny archive
                // that inflates enormously cannot stall the run.
                for (int n; (n = block->read(buffer, sizeof buffer)) > 0 && total < (1 << 22);)
                    total += n;
                block->close();
            }
            if (lines && lines->open()) {
                char line[1000];
                for (int k = 0; k < 10000 && lines->getLine(line, sizeof line) > 0; ++k) {
                }
                lines->close();
            }
        }
    }
    // Leftovers of an earlier run would be judged as if this archive had unpacked them.
    fs::remove_all(fuzz::tree().path("out"));
    fs::create_directories(fuzz::tree().path("out/target"));
    ZipTool::unzipArchive("../in/fuzz.zip", "../out/target");
    // Files only in the input's folder and the target; no folder elsewhere but the tree's own.
    const std::string root = fuzz::tree().root();
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        std::string p = entry.path().string();
        bool inTarget = p.rfind(root + "/out/target", 0) == 0 || p.rfind(root + "/in", 0) == 0;
        // is_directory follows symlinks, so a link standing in for one of the tree's folders has
        // to be ruled out separately.
        bool treeFolder = entry.is_directory() && !entry.is_symlink() &&
                          (p == root + "/out" || p == root + "/bin" || p == root + "/data");
        fuzz::check(inTarget || treeFolder, "an unpacked file left the target folder");
    }
    fs::remove_all(fuzz::tree().path("out"));
    return 0;
}
