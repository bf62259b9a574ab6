// Opening and reading 4000 small archive members through File against
// minizip alone (one open archive, each member found by its stored place,
// opened, read and closed), in a temporary run tree.
#include "foundation/File.h"
#include "foundation/FileServer.h"

#include "RunTree.h"

#include <benchmark/benchmark.h>
#include <minizip/unzip.h>
#include <minizip/zip.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

const int MEMBERS = 4000;

// Pads to four digits, so 7 gives "data/objects/ship0007.txt". The writer and the File benchmark
// both take their names from here, so the names stored and the names opened agree.
std::string memberName(int i) {
    char name[64];
    std::snprintf(name, sizeof(name), "data/objects/ship%04d.txt", i);
    return name;
}

// Writes "../bench.zip" (seen from bin/) with the small members.
void writeArchive(const RunTree& run) {
    zipFile z = zipOpen64(run.path("bench.zip").c_str(), APPEND_STATUS_CREATE);
    for (int i = 0; i < MEMBERS; ++i) {
        // Member 100 reads "name = ship100" and "speed = 3" (100 % 97), 25 bytes in all. The
        // longest text is 27 bytes, so a single read into the 256-byte buffers below takes a whole
        // member.
        std::string text = "name = ship" + std::to_string(i) + "\nspeed = " + std::to_string(i % 97) + "\n";
        zip_fileinfo info = {};
        zipOpenNewFileInZip64(z, memberName(i).c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                              Z_DEFAULT_COMPRESSION, 0);
        zipWriteInFileInZip(z, text.data(), (unsigned)text.size());
        zipCloseFileInZip(z);
    }
    zipClose(z, nullptr);
}

void ReadMembers_File(benchmark::State& state) {
    RunTree run;
    writeArchive(run);
    FileServer::instance().init();
    // The names are formatted before the loop, so that only opening, reading and closing are
    // timed.
    std::vector<std::string> names;
    for (int i = 0; i < MEMBERS; ++i)
        names.push_back(memberName(i));
    char buffer[256];
    long bytes = 0;
    for (auto _ : state)
        for (const std::string& n : names) {
            // Made anew for each member and destroyed at the end of the pass, so its cleanup
            // belongs to the measured time.
            File f;
            if (f.open(n.c_str(), File::READ, File::BINARY))
                bytes += f.read(buffer, 1, (int)sizeof(buffer));
        }
    benchmark::DoNotOptimize(bytes);
    state.SetItemsProcessed(state.iterations() * MEMBERS);
    // Runs while the run tree still exists, since the local tree is destroyed only when the
    // function returns.
    FileServer::clear();
}

void ReadMembers_Minizip(benchmark::State& state) {
    RunTree run;
    writeArchive(run);
    unzFile z = unzOpen64("../bench.zip");
    std::vector<unz64_file_pos> places;
    // One untimed walk through the archive's directory notes where each member is. The timed loop
    // then jumps straight to these places and does no search by name.
    for (int r = unzGoToFirstFile(z); r == UNZ_OK; r = unzGoToNextFile(z)) {
        unz64_file_pos pos;
        unzGetFilePos64(z, &pos);
        places.push_back(pos);
    }
    char buffer[256];
    long bytes = 0;
    for (auto _ : state)
        for (unz64_file_pos& pos : places) {
            // unzOpenCurrentFile opens whichever member is current, so the jump has to come first;
            // if it fails, the open is not tried.
            if (unzGoToFilePos64(z, &pos) != UNZ_OK || unzOpenCurrentFile(z) != UNZ_OK)
                continue;
            bytes += unzReadCurrentFile(z, buffer, sizeof(buffer));
            // The handle reads one member at a time, so this one is closed before the next is
            // opened.
            unzCloseCurrentFile(z);
        }
    benchmark::DoNotOptimize(bytes);
    unzClose(z);
    state.SetItemsProcessed(state.iterations() * MEMBERS);
}

} // namespace

BENCHMARK(ReadMembers_Minizip)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadMembers_File)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
