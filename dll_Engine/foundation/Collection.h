#pragma once

#include "foundation/ICollection.h"

#include <vector>

// ICollection over a growable array, in insertion order. Items compare with
// their own equality (handles by id, pointers by address). With duplicates
// not allowed, add refuses an item that is already contained.
template <class T> class Collection : public ICollection<T> {
public:
    Collection() : allowDuplicates(true) {}
    explicit Collection(bool allowDuplicates) : allowDuplicates(allowDuplicates) {}
    Collection(const Collection& other)
        : ICollection<T>(), allowDuplicates(other.allowDuplicates), items(other.items) {}
    Collection& operator=(const Collection& other) {
        set(&other);
        return *this;
    }
    ~Collection() override {}

    int getSize() const override { return int(items.size()); }
    bool isEmpty() const override { return items.empty(); }

    bool contains(T item) const override {
        for (const T& x : items)
            if (x == item)
                return true;
        return false;
    }

    bool add(T item) override {
        if (!allowDuplicates && contains(item))
            return false;
        items.push_back(item);
        return true;
    }

    bool remove(T item, bool all) override {
        bool removed = false;
        for (std::size_t i = 0; i < items.size();) {
            if (items[i] == item) {
                items.erase(items.begin() + i);
                removed = true;
                if (!(allowDuplicates && all))
                    break;
            } else {
                ++i;
            }
        }
        return removed;
    }

    void clear() override {
        items.clear();
        items.shrink_to_fit();
    }

    // The first item equal to x, or null.
    T* get(T& x) {
        for (T& item : items)
            if (item == x)
                return &item;
        return nullptr;
    }

    // The i-th item, unchecked.
    const T& operator[](int i) const { return items[std::size_t(i)]; }

    // Adds each item of other in order (the duplicate rule applies).
    void add(const Collection* other) {
        if (!other)
            return;
        if (other == this) {
            Collection copy(*this);
            add(&copy);
            return;
        }
        for (const T& x : other->items)
            add(x);
    }

    // Removes the first match of each item of other.
    void remove(const Collection* other) {
        if (!other)
            return;
        if (other == this) {
            Collection copy(*this);
            remove(&copy);
            return;
        }
        for (const T& x : other->items)
            remove(x, false);
    }

    // Becomes a copy of other's items (the own duplicate rule applies).
    void set(const Collection* other) {
        if (!other || other == this)
            return;
        clear();
        add(other);
    }

    bool getAllowDuplicates() const { return allowDuplicates; }

protected:
    bool allowDuplicates;
    std::vector<T> items;
};
