#pragma once

// The engine's small collection interface.
template <class T> class ICollection {
public:
    virtual ~ICollection() {}
    virtual int getSize() const = 0;
    virtual bool isEmpty() const = 0;
    virtual bool contains(T item) const = 0;
    virtual void clear() = 0;
    // False when the item was refused.
    virtual bool add(T item) = 0;
    // Removes the first item equal to item, or every one when all is set and
    // duplicates are allowed; true when anything was removed.
    virtual bool remove(T item, bool all) = 0;
};
