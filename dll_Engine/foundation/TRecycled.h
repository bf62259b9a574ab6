#pragma once

#include "foundation/DummyClass.h"
#include "foundation/TRecycler.h"

#include <cstddef>

// Mixin between a pooled class T and its ordinary base: gives T a class-wide
// operator new and delete over the static pool TRecycled<T, Base>::recycler,
// named by RecyclerName<T> ("folder.Class"). It adds no data to the object.
//
//     class Handle : public TRecycled<Handle, DummyClass> { ... };
//
// A class derived from a pooled class should declare its own pool; one that
// does not is served by engineAlloc, never by a block of its base's size.
// Deleting through a base pointer needs a virtual destructor, as always.
template <class T, class Base = DummyClass> class TRecycled : public Base {
public:
    using Base::Base;
    TRecycled() = default;
    ~TRecycled() = default;

    static void* operator new(std::size_t size) { return recycler.allocate(size); }
    // Placement form: p itself when not null, else a pooled block.
    static void* operator new(std::size_t size, void* p) { return p ? p : recycler.allocate(size); }
    // The form with a block kind, file name and line: pooled.
    static void* operator new(std::size_t size, int, const char*, int) { return recycler.allocate(size); }

    static void operator delete(void* p, std::size_t size) { recycler.release(p, size); }
    static void operator delete(void*, void*) {}
    static void operator delete(void* p, int, const char*, int) { recycler.release(p, sizeof(T)); }

    static TRecycler<T> recycler;
};

template <class T, class Base> TRecycler<T> TRecycled<T, Base>::recycler;
