/*
 * Keeps a growing array of pool pointers, grouped by folder, and formats their counters into a
 * text table. Pools add themselves through add, which also counts the lines the table will need;
 * print later takes that many lines and fills them by index. The two must agree on the layout, so
 * a new kind of line in print needs a matching change to reservedLines.
 */
#include "foundation/RecycleStats.h"

#include "foundation/IRecycler.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

RecycleStats* RecycleStats::instance() {
    static RecycleStats stats;
    return &stats;
}

// The list lives in plain C memory: pools register during static
// initialisation, before anything else of the engine may be ready.
RecycleStats::RecycleStats() : list(nullptr), count(0), capacity(0), reservedLines(3), table(0) {}

// Frees only the array; the pools are static objects that are not owned here.
RecycleStats::~RecycleStats() {
    std::free(list);
}

// The folder name is read during the call, so a pool must have set it before. Duplicates are not
// detected; TRecycler::registerPool guards against them with its own flag.
void RecycleStats::add(IRecycler* recycler) {
    if (!recycler)
        return;
    if (count == capacity) {
        int grown = capacity ? capacity * 2 : 32;
        IRecycler** bigger = static_cast<IRecycler**>(std::realloc(list, sizeof(IRecycler*) * grown));
        // The old array is still valid when realloc fails, so the list stays as it was and this
        // pool is left out.
        if (!bigger)
            return;
        list = bigger;
        capacity = grown;
    }
    ++reservedLines;
    int at = count;
    for (int i = 0; i < count; ++i) {
        if (std::strcmp(list[i]->getFolderName(), recycler->getFolderName()) == 0) {
            at = i;
            break;
        }
    }
    if (at == count)
        ++reservedLines; // the folder's heading
    // Inserting before the first pool of the same folder keeps folders contiguous: A1, B1 plus A2
    // becomes A2, A1, B1. For a new folder, at equals count and nothing moves.
    std::memmove(list + at + 1, list + at, sizeof(IRecycler*) * (count - at));
    list[at] = recycler;
    ++count;
}

namespace {

void writeLine(TextBuffer& table, int index, const char* format, ...) __attribute__((format(printf, 3, 4)));

void writeLine(TextBuffer& table, int index, const char* format, ...) {
    char* line = table.getLine(index);
    if (!line)
        return;
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, TextBuffer::LINE_CHARS, format, args);
    va_end(args);
}

const char* const ROW = "   %-20s %12d %12d %12d %12d %12d %12d";

} // namespace

const TextBuffer* RecycleStats::print(bool inBytes) {
    // The lines are taken here rather than at registration, so that pools
    // register without touching the text buffer's own pool.
    table.init();
    // Three pools in two folders reserve 3 + 3 + 2 = 8 lines: header 0, headings and rows 1 to 5,
    // blank 6, total 7.
    for (int i = 0; i < reservedLines; ++i) {
        char* line = table.allocateLine();
        if (line)
            line[0] = 0;
    }
    writeLine(table, 0, "   %20s %12s %12s %12s %12s %12s %12s", "", "object size", "alive", "dead",
              "max alive", "max dead", "recycled");
    int line = 1;
    long long total[6] = {0, 0, 0, 0, 0, 0};
    const char* previousFolder = nullptr;
    for (int i = 0; i < count; ++i) {
        IRecycler* r = list[i];
        const char* folder = r->getFolderName();
        // Comparing with the previous row is enough because add keeps each folder's pools
        // together.
        if (!previousFolder || std::strcmp(previousFolder, folder) != 0)
            writeLine(table, line++, "%s", *folder ? folder : "Uncategorized");
        previousFolder = folder;
        int size = r->getObjectSize();
        int values[6] = {
            size, r->getAlive(), r->getDead(), r->getMaxAlive(), r->getMaxDead(), r->getRecycled()};
        if (inBytes)
            for (int k = 1; k < 6; ++k)
                values[k] *= size;
        for (int k = 0; k < 6; ++k)
            total[k] += values[k];
        writeLine(table, line++, ROW, r->getClassName(), values[0], values[1], values[2], values[3],
                  values[4], values[5]);
    }
    ++line; // one blank line before the total
    if (inBytes)
        writeLine(table, line, ROW, "Total", int(total[0]), int(total[1]), int(total[2]), int(total[3]),
                  int(total[4]), int(total[5]));
    else
        writeLine(table, line, "%s", "");
    return &table;
}

void RecycleStats::freeMemory() {
    // For a TRecycler this frees the blocks on its free list and restarts its maxima; living
    // objects keep their blocks.
    for (int i = 0; i < count; ++i)
        list[i]->freeMemory();
}

void RecycleStats::dumpLeaks() {}
