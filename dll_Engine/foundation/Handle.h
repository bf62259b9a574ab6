#pragma once

#include "foundation/TRecycled.h"

#include <cstdint>

// The name of a world object (or a playing sound) across ticks: the world
// slot that holds it and its unique id. Slots are reused, ids are not, so a
// stale handle simply resolves to nothing. Equality compares the id alone;
// the order is by index, then id.
class Handle : public TRecycled<Handle, DummyClass> {
public:
    Handle() : index(-1), id(-1) {}
    Handle(int index, int id) : index(index), id(id) {}
    Handle(const Handle& other) : TRecycled<Handle, DummyClass>(), index(other.index), id(other.id) {}
    Handle& operator=(const Handle& other) {
        index = other.index;
        id = other.id;
        return *this;
    }
    // A destroyed handle names nothing.
    ~Handle() {
        index = -1;
        id = -1;
    }

    void set(int newIndex, int newId) {
        index = newIndex;
        id = newId;
    }
    void set(const Handle& other) {
        index = other.index;
        id = other.id;
    }
    int getIndex() const { return index; }
    int getId() const { return id; }

    static Handle dummy() { return Handle(-1, -1); }
    void setDummy() { set(-1, -1); }
    bool isDummy() const { return index == -1 && id == -1; }

    bool operator==(const Handle& other) const { return id == other.id; }
    bool operator!=(const Handle& other) const { return id != other.id; }
    bool equalTo(Handle other) const { return id == other.id; }
    bool equalTo(int otherIndex, int otherId) const { return index == otherIndex && id == otherId; }
    bool operator<(const Handle& other) const {
        if (index != other.index)
            return index < other.index;
        return id < other.id;
    }

    // "(index, id)" in one static buffer that the next call overwrites.
    const char* toString() const;

    // The pool name.
    static const char* getClassName() { return "World.Handle"; }

private:
    int32_t index;
    int32_t id;
};

static_assert(sizeof(Handle) == 8, "a handle is two 32-bit words");
