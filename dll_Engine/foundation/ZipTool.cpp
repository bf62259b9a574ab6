/*
 * Packs a folder into a zip archive and unpacks an archive into a folder. Unpacking goes over the
 * member list twice: the first pass only checks names, the second creates folders, copies each
 * member in blocks and restores its date. A target file that cannot be opened is reported and
 * skipped, and the rest is still unpacked.
 */
#include "foundation/ZipTool.h"

#include "foundation/File.h"
#include "foundation/ZipArchive.h"
#include "foundation/ZipArchiver.h"
#include "foundation/ZipFile.h"
#include "platform/FileSystem.h"
#include "platform/MessageBox.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// Seconds since 1970 of a DOS date and time, taken as they stand.
int64_t dosDateToSeconds(uint32_t dos) {
    // Seconds are stored halved in five bits, so a field of 29 means 58.
    int64_t y = 1980 + ((dos >> 25) & 0x7F), m = (dos >> 21) & 0x0F, d = (dos >> 16) & 0x1F;
    int64_t hh = (dos >> 11) & 0x1F, mm = (dos >> 5) & 0x3F, ss = (dos & 0x1F) * 2;
    // A blank stamp has month and day 0; both are raised to 1 so that the day count below stays
    // valid.
    if (m < 1)
        m = 1;
    if (d < 1)
        d = 1;
    // Days from the civil date (proleptic Gregorian calendar).
    y -= m <= 2;
    int64_t era = (y >= 0 ? y : y - 399) / 400;
    int64_t yoe = y - era * 400;
    // The year is counted from March, which puts the leap day at its end: March 1 gives day 0, and
    // January 1 gives (153 * 10 + 2) / 5 = 306.
    int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era is 400 years or 146097 days; 719468 moves the zero day to the start of 1970.
    int64_t days = era * 146097 + doe - 719468;
    return days * 86400 + hh * 3600 + mm * 60 + ss;
}

} // namespace

bool ZipTool::isSafeMemberName(const char* name) {
    if (!name || !*name)
        return false;
    if (name[0] == '/' || name[0] == '\\')
        return false;
    if (((name[0] >= 'a' && name[0] <= 'z') || (name[0] >= 'A' && name[0] <= 'Z')) && name[1] == ':')
        return false;
    // No component may be "..".
    const char* c = name;
    while (*c) {
        const char* end = c;
        while (*end && *end != '/' && *end != '\\')
            ++end;
        // Only a whole component counts, so "a..b" and "..." pass while "alpha/../x" is refused.
        if (end - c == 2 && c[0] == '.' && c[1] == '.')
            return false;
        c = *end ? end + 1 : end;
    }
    return true;
}

bool ZipTool::createArchive(const char* folder, const char* startPath, const char* archivePath) {
    ZipArchiver archiver;
    if (!archiver.createArchive(archivePath, false))
        return false;
    // The start path must be set before the folder is added, since each stored name is formed at
    // that moment.
    archiver.setStartPath(startPath);
    archiver.addFolder(folder, nullptr);
    return archiver.close();
}

bool ZipTool::unzipArchive(const char* archivePath, const char* targetFolder) {
    ZipArchive archive;
    if (!targetFolder || !archive.open(archivePath))
        return false;
    // A member that would land outside the target makes the whole archive bad.
    for (long i = 0; i < archive.getNumFiles(); ++i) {
        // This check has its own loop so that a bad name late in the list is found before the
        // first file is written.
        if (!isSafeMemberName(archive.getFileInfo(i)->memberName))
            return false;
    }
    for (long i = 0; i < archive.getNumFiles(); ++i) {
        const ZipFileInfo* info = archive.getFileInfo(i);
        std::string out = std::string(targetFolder) + "/" + info->memberName;
        if (info->isFolder()) {
            platform::createDirectories(out.c_str());
            continue;
        }
        std::vector<char> folder(out.size() + 1), name(out.size() + 1); // a target of any length
        File::getPath(out.c_str(), folder.data());
        if (folder[0] && !platform::filePathExists(folder.data()))
            platform::createDirectories(folder.data());
        File::getFileName(out.c_str(), name.data());
        if (!name[0])
            continue;
        FILE* f = platform::openFile(out.c_str(), "wb");
        if (!f) {
            char text[700];
            snprintf(text, sizeof text, "Cannot open file : %s, skipping file", out.c_str());
            platform::showMessageBox(text, "ZipTool::createArchive error", MB_ICONERROR);
            continue;
        }
        // The reader gives its stream back to the archive, so it must be gone before the archive
        // is; here it lasts for one pass of the loop.
        std::unique_ptr<ZipFile> member(archive.openFile(info));
        if (member && member->open()) {
            char block[4096];
            for (;;) {
                int n = member->read(block, sizeof block);
                if (n > 0)
                    fwrite(block, 1, (size_t)n, f);
                // A short block marks the end: 10000 bytes come as 4096, 4096 and 1808, and 8192
                // bytes need a third read that returns 0.
                if (n < (int)sizeof block)
                    break;
            }
            member->close();
        }
        fclose(f);
        // The date is set after the file is closed, because flushing the last data would change it
        // again.
        platform::setFileTime(out.c_str(), dosDateToSeconds(info->dosDate));
    }
    archive.close();
    return true;
}
