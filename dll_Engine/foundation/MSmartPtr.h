/*
 * Pairs each upcount with one downcount, so the object lives as long as some pointer holds it.
 * Constructors add a count, the destructor returns it through reset, and both assignments go
 * through assign.
 */
#pragma once

#include "foundation/MRefCount.h"

namespace MCore {

// A pointer that holds one count of an MRefCount-derived object.
template <class T> class MSmartPtr {
public:
    MSmartPtr() : p(nullptr) {}
    MSmartPtr(T* object) : p(object) {
        if (p)
            p->upcount();
    }
    MSmartPtr(const MSmartPtr& other) : p(other.p) {
        if (p)
            p->upcount();
    }
    // Takes a pointer to another class, such as a derived one, through get, because p is private
    // to each instantiation.
    template <class U> MSmartPtr(const MSmartPtr<U>& other) : p(other.get()) {
        if (p)
            p->upcount();
    }
    ~MSmartPtr() { reset(); }

    MSmartPtr& operator=(const MSmartPtr& other) {
        assign(other.p);
        return *this;
    }
    MSmartPtr& operator=(T* object) {
        assign(object);
        return *this;
    }

    // Gives the held count back and holds nothing.
    void reset() {
        T* old = p;
        // Cleared before the downcount, which may delete the object; code run by its destructor
        // then finds this pointer already empty.
        p = nullptr;
        if (old)
            old->downcount();
    }

    T* get() const { return p; }
    T* operator->() const { return p; }
    T& operator*() const { return *p; }
    explicit operator bool() const { return p != nullptr; }
    bool operator==(const MSmartPtr& other) const { return p == other.p; }
    bool operator!=(const MSmartPtr& other) const { return p != other.p; }
    bool operator==(const T* other) const { return p == other; }
    bool operator!=(const T* other) const { return p != other; }
    bool operator==(decltype(nullptr)) const { return p == nullptr; }
    bool operator!=(decltype(nullptr)) const { return p != nullptr; }

private:
    void assign(T* object) {
        if (object == p)
            return;
        T* old = p;
        p = object;
        // The new object is counted before the old one is released, as the old one may hold the
        // last other count on it.
        if (p)
            p->upcount();
        if (old)
            old->downcount();
    }

    T* p;
};

} // namespace MCore
