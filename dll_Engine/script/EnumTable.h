#pragma once

#include "script/EnumElement.h"

#include <vector>

// The ordered elements of one script type's enumeration. Values of the type
// hold an element's value; tables kept beside the enumeration refer to an
// element by its index. Every lookup skips placeholders.
class EnumTable {
public:
    enum { NOT_FOUND = -1 };

    // Index of the first element named symbol without regard to case, or -1;
    // with report set a miss shows "EnumTable::findIndex(symbol): ...".
    int findIndex(const char* symbol, bool report) const;
    // Index of the first element with that value, or -1.
    int findIndex(int value, bool report) const;
    // The value of the element named symbol (reported when missing), or -1.
    int getValue(const char* symbol) const;
    // The element with that value, or null.
    const EnumElement* findByValue(int value) const;

    int getSize() const { return int(items.size()); }
    // An element given out for change: the index by value is made again.
    EnumElement& operator[](int i) {
        indexed = false;
        return items[std::size_t(i)];
    }
    const EnumElement& operator[](int i) const { return items[std::size_t(i)]; }
    void add(const EnumElement& e) {
        indexed = false;
        items.push_back(e);
    }
    void insert(int at, const EnumElement& e) {
        indexed = false;
        items.insert(items.begin() + at, e);
    }
    void remove(int at) {
        indexed = false;
        items.erase(items.begin() + at);
    }
    void clear() {
        indexed = false;
        items.clear();
    }
    // A placeholder for a value that has no element.
    void addPlaceholder(int value);

private:
    // The first index of each value (NOT_FOUND for none), made on the first
    // look-up after a change: the rules look effects up by value every tick.
    void makeIndex() const;

    std::vector<EnumElement> items;
    mutable std::vector<int> byValue;
    mutable bool indexed = false;
};
