/*
 * Keeps a queue of owned blocks that can be walked while blocks are taken out or appended. The
 * cursor marks the current entry; atStart means it has not been handed out yet, and removed means
 * a successor has slid into its place, so getNextDataBlock checks both before it steps.
 */
#include "net/Channel.h"

#include "net/DataBlock.h"

Channel::Channel(Type kind) : kind(kind) {}

Channel::~Channel() {
    clear();
}

void Channel::resetIterator() {
    cursor = 0;
    atStart = true;
    removed = false;
    skipEmptyElements();
}

DataBlock* Channel::getNextDataBlock() {
    if (atStart) {
        if (cursor < entries.size())
            atStart = false;
    } else if (removed) {
        // Taking B out of A, B, C moves C to B's index, so C is returned here without a step that
        // would skip it.
        removed = false;
        return getCurrentDataBlock();
    } else if (cursor < entries.size()) {
        ++cursor;
        skipEmptyElements();
    }
    return getCurrentDataBlock();
}

DataBlock* Channel::getCurrentDataBlock() const {
    return cursor < entries.size() ? entries[cursor] : nullptr;
}

DataBlock* Channel::removeCurrentDataBlock() {
    if (cursor >= entries.size())
        return nullptr;
    DataBlock* block = entries[cursor];
    entries.erase(entries.begin() + std::ptrdiff_t(cursor));
    // The entry that moved into the cursor, or the first one after the empty
    // entries behind it, is the next of the walk.
    skipEmptyElements();
    removed = true;
    return block;
}

void Channel::addDataBlockToEnd(DataBlock* block) {
    const bool wasEmpty = entries.empty();
    const bool pastEnd = cursor >= entries.size();
    entries.push_back(block);
    if (wasEmpty) {
        resetIterator();
    } else if (pastEnd) {
        // The walk had run out: with atStart set, the next call hands out the new block instead of
        // stepping over it.
        cursor = entries.size() - 1;
        atStart = true;
        removed = false;
    }
}

void Channel::clear() {
    for (DataBlock* block : entries)
        delete block;
    entries.clear();
    cursor = 0;
    atStart = true;
    removed = false;
}

void Channel::skipEmptyElements() {
    while (cursor < entries.size() && !entries[cursor]) {
        ++cursor;
        removed = false;
    }
}
