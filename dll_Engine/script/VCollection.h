#pragma once

#include "foundation/Collection.h"
#include "foundation/TRecycled.h"

#include <cstdint>

class File;

// A typed, growable script collection of values of one script type, or of
// collections of it again (nesting > 0). Word values (nesting 0 and a word
// type) sit in the slots themselves, sign-extended; every other element is a
// value the collection owns, its pointer kept in the slot. A collection of
// entities is a set; every other kind allows duplicates.
class VCollection : public TRecycled<VCollection, Collection<int64_t>> {
public:
    VCollection(int typeId, int nesting);
    ~VCollection() override;
    VCollection& operator=(const VCollection& other) {
        set(&other);
        return *this;
    }

    static const char* getClassName() { return "Sequence.VCollection"; }

    // Appends one element value: a word is copied, any other value's pointer
    // is taken over (made with Type::newValue(nesting, null)); false when
    // refused as a duplicate, and then the caller keeps the value.
    bool add(void* value);
    // Appends a copy of every element of other (duplicates refused as usual);
    // nothing when other's elements are laid out otherwise (another nesting,
    // or a type of another size), as a String list is to an Int list.
    void add(const VCollection* other);
    void set(const VCollection* other);
    bool contains(const void* value) const;
    // Every element of other is contained (true for an empty other).
    bool contains(const VCollection* other) const;
    bool operator==(const VCollection& other) const;
    void clear() override;
    // Raw slot values are not served.
    bool remove(int64_t, bool) override { return false; }
    // The slot forms of the collection interface, as the base has them.
    bool add(int64_t slot) override { return Collection<int64_t>::add(slot); }
    bool contains(int64_t slot) const override { return Collection<int64_t>::contains(slot); }
    // Removes element i (freeing a value the collection owns); the later
    // elements move up by one. False when there is no element i.
    bool removeAt(int i);
    // Removes the first entity handle of that unique id (the slot is not
    // compared); whether one went. For a collection of entities.
    bool removeFirstEntity(int32_t id);
    void* get(int64_t) { return nullptr; }

    // A count line, then every element at the same indent.
    void save(File* file, int indent) const;
    // False on a short file; this collection is then left as it was.
    bool load(File* file);
    // "[count]:{ first three... }".
    void toString(char* text, bool full) const;

    int getTypeId() const { return typeId; }
    int getNesting() const { return nesting; }
    // The element value at i: the slot itself for words, else the pointer.
    const void* element(int i) const;

private:
    VCollection(const VCollection& other);
    bool wordElements() const;
    bool sameLayout(const VCollection* other) const;

    int32_t typeId;
    int32_t nesting;
};
