#pragma once

#include "foundation/TextBuffer.h"

class IRecycler;

// The registry of every per-class pool: prints their statistics as a table
// and frees the memory they keep. Pools of one folder stand together, the one
// registered last first.
class RecycleStats {
public:
    // Created on first use (by the first pool that registers), destroyed at process exit.
    static RecycleStats* instance();

    void add(IRecycler* recycler);
    // Fills the table: a header, each folder's name ("Uncategorized" when
    // empty) over its pools' rows, then a blank line and, in bytes, a total.
    const TextBuffer* print(bool inBytes);
    // freeMemory of every pool, in list order.
    void freeMemory();
    // Nothing: leaks are not tracked.
    void dumpLeaks();

    int getCount() const { return count; }
    IRecycler* get(int i) const { return i >= 0 && i < count ? list[i] : nullptr; }

    RecycleStats(const RecycleStats&) = delete;
    RecycleStats& operator=(const RecycleStats&) = delete;

private:
    RecycleStats();
    ~RecycleStats();

    IRecycler** list;
    int count;
    int capacity;
    // Lines the table needs: header, blank and total, one a pool, one a folder.
    int reservedLines;
    TextBuffer table;
};
