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

    static void* operator new(std::size_t size) { return pool().allocate(size); }
    // Placement form: p itself when not null, else a pooled block.
    static void* operator new(std::size_t size, void* p) { return p ? p : pool().allocate(size); }
    // The form with a block kind, file name and line: pooled.
    static void* operator new(std::size_t size, int, const char*, int) { return pool().allocate(size); }

    static void operator delete(void* p, std::size_t size) { recycler.release(p, size); }
    static void operator delete(void*, void*) {}
    static void operator delete(void* p, int, const char*, int) { recycler.release(p, sizeof(T)); }

    static TRecycler<T> recycler;

private:
    // Registers the pool as a static initialiser of the program or library.
    struct Registrar {
        Registrar() { recycler.registerPool(); }
    };
    static Registrar registrar;
    static TRecycler<T>& pool() {
        (void)&registrar; // makes sure the registrar exists for every pool in use
        return recycler;
    }
};

#if defined(__GNUC__) && !defined(__clang__)
// Checked: the pool must be constant-initialised (see TRecycler).
template <class T, class Base> __constinit TRecycler<T> TRecycled<T, Base>::recycler;
#else
template <class T, class Base> TRecycler<T> TRecycled<T, Base>::recycler;
#endif
template <class T, class Base> typename TRecycled<T, Base>::Registrar TRecycled<T, Base>::registrar;
