#pragma once

// The buffered events of one read of a device. A key event is (key code,
// 1 down or 0 up, time stamp in ms); a mouse event is (kind, value, time):
// kinds 0 x, 1 y, 2 wheel (relative counts, the wheel in units of 120),
// 3 left button, 4 right button, 5 and 6 the further buttons (1 pressed,
// 0 released).
struct InputEventList {
    enum { CAPACITY = 129 };
    struct Entry {
        int code;
        int value;
        int time;
    };
    Entry entries[CAPACITY];
    int count = 0;
    int added = 0;

    void clear() { count = added = 0; }
    bool add(int code, int value, int time) {
        if (count >= CAPACITY)
            return false;
        entries[count++] = Entry{code, value, time};
        ++added;
        return true;
    }
};
