#pragma once

// A fixed buffer of up to N + 1 entries and their count.
template <class T, int N> struct InputBuffer {
    enum { CAPACITY = N + 1 };
    T entries[CAPACITY];
    int count = 0;
};
