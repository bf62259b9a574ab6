#pragma once

#include <cstddef>
#include <cstdint>

// The version record that the launcher owns and hands to the game module's
// entry, and the entry's one declaration, shared by both sides.
//
// The record is a fixed byte layout with no padding (so the table starts at
// byte 74): the tag, the version text and the installation table of 100
// entries of a path relative to the installation's root (with "\"
// separators) and its expected checksum, little-endian. The table ends at the
// first empty path; a checksum of 0 is not checked.
#pragma pack(push, 1)
struct VersionInfo {
    enum { TAG_SIZE = 10, VERSION_SIZE = 64, PATH_SIZE = 256, MAX_FILES = 100 };

    struct File {
        char path[PATH_SIZE];
        uint32_t checksum;
    };

    char tag[TAG_SIZE];
    char version[VERSION_SIZE];
    File files[MAX_FILES];
};
#pragma pack(pop)

static_assert(sizeof(VersionInfo::File) == 260, "an installation entry is 260 bytes");
static_assert(offsetof(VersionInfo, version) == 10, "the version text follows the tag");
static_assert(offsetof(VersionInfo, files) == 74, "the table follows the version text");
static_assert(sizeof(VersionInfo) == 26074, "the version record is 26,074 bytes");

// The game's version text as the launcher ships it.
#define VX_VERSION_TEXT " DEMO1.03"

// What the entry wants in its first and third arguments.
const int DEMO_MAIN_MAGIC = 999;

extern "C" {
// The game module's entry: first must be 0.0 and magic 999, else nothing
// happens. Runs the whole game; returns 0 in every case.
typedef int (*DemoMainProcedureFn)(float first, const VersionInfo* info, int magic);
int DemoMainProcedure(float first, const VersionInfo* info, int magic);
// The build number of the game module: 1.
int gameGetBuildNo();
}
