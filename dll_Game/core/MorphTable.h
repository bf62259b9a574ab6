#pragma once

#include "foundation/Handle.h"

#include <map>

// Which morpher belongs to which cut-scene character, and whether the
// character's morph has finished (the interface says so once the forward
// effect shows the character). One table for the whole program.
class MorphTable {
public:
    struct Entry {
        Handle morpher;
        bool finished = false;
    };

    static MorphTable* instance();

    // A previous morpher of the character is marked for deletion.
    void add(const Handle& character, const Handle& morpher);
    // The null handle without an entry.
    Handle getMorpher(const Handle& character) const;
    // The first character in key order whose entry names the morpher.
    Handle getMorphedShip(const Handle& morpher) const;
    void setFinished(const Handle& character);
    // True without an entry.
    bool isFinished(const Handle& character) const;
    void remove(const Handle& character);
    // A new match starts without the morphs of the last one.
    void clear() { entries.clear(); }
    int size() const { return int(entries.size()); }

private:
    struct ByIndexThenId {
        bool operator()(const Handle& a, const Handle& b) const {
            if (a.getIndex() != b.getIndex())
                return a.getIndex() < b.getIndex();
            return a.getId() < b.getId();
        }
    };
    std::map<Handle, Entry, ByIndexThenId> entries;
};
