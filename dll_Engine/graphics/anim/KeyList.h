#pragma once

#include <vector>

class File;
class Key;

// The keys of a track as read, owned by the list.
//
// loop closes the list (the last key joins the first) for the tangent rules;
// evenSpacing counts every key interval as one unit instead of its seconds
// (trajectories only). A key list reads itself from text: a key count line,
// a loop line ("true" for a closed list) and one line per key.
class KeyList {
public:
    KeyList() = default;
    // Copies of the other list's keys and flags; a cubic list then computes
    // its tangents afresh.
    KeyList(const KeyList&) = delete;
    KeyList& operator=(const KeyList&) = delete;
    virtual ~KeyList();

    // A new key equal to k (k is of this list's key type).
    virtual Key* cloneKey(const Key& k) const;
    // A key from a key line (the words of the line), or null when the line
    // holds no time.
    virtual Key* parseKey(char* line) const;
    // Runs once the keys are read.
    virtual void finish() {}
    // An empty list of this list's kind.
    virtual KeyList* createEmpty() const { return new KeyList(); }

    // A deep copy of the keys and the flags, finished.
    KeyList* clone() const;
    // Reads the count, loop and key lines from the file and finishes; false
    // (keys unchanged beyond those read) when the count line is missing, the
    // count is negative or a key line is missing or holds no time.
    bool read(File* file);

    void add(Key* k) { keys.push_back(k); }
    // Inserts k before position i (0 = first).
    void insert(int i, Key* k);
    void clear();
    int getNumKeys() const { return (int)keys.size(); }
    Key* getKey(int i) const { return i >= 0 && i < (int)keys.size() ? keys[i] : nullptr; }

    bool loop = false;
    bool evenSpacing = false;
    std::vector<Key*> keys;
};
