#pragma once

#include <cstddef>
#include <vector>

class DataBlock;

// An ordered queue of blocks with a read cursor that survives removals and
// late additions. It owns the blocks it holds.
class Channel {
public:
    // 0 participant and order channels, 1 a session's event channel.
    typedef int Type;

    explicit Channel(Type kind);
    ~Channel();
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;

    Type getType() const { return kind; }
    int size() const { return int(entries.size()); }
    bool isEmpty() const { return atStart && cursor >= entries.size(); }
    void resetIterator();
    DataBlock* getNextDataBlock();
    DataBlock* getCurrentDataBlock() const;
    // Takes the block at the cursor out; the caller owns it.
    DataBlock* removeCurrentDataBlock();
    void addDataBlockToEnd(DataBlock* block);
    // Returns every held block to the pool.
    void clear();

private:
    void skipEmptyElements();

    Type kind;
    std::vector<DataBlock*> entries;
    size_t cursor = 0;
    bool atStart = true;
    bool removed = false;
};
