#pragma once

// Whole-archive operations.
class ZipTool {
public:
    // Packs the folder; member names start at the start path. The result is
    // that of closing the archive.
    static bool createArchive(const char* folder, const char* startPath, const char* archivePath);
    // Unpacks every member into the target folder. An archive that cannot be
    // opened, or whose member names would leave the target ("..", a leading
    // slash or a drive), is bad: false, and nothing is written.
    static bool unzipArchive(const char* archivePath, const char* targetFolder);
    // Whether a member name stays inside the folder it is unpacked into.
    static bool isSafeMemberName(const char* name);
};
