#pragma once

#include "drivers/IInput.h"

#include <cstring>
#include <vector>

// A keyboard and mouse whose events, key states and raw mouse motion the
// test sets frame by frame. Buffered events wait until the next read; the
// raw motion sums until the next immediate read, as the SDL device keeps it.
class FakeInputDevice : public IInput {
public:
    std::vector<InputEventList::Entry> keys, mouse;
    unsigned char live[256] = {0};
    unsigned char current[256] = {0};
    unsigned char previous[256] = {0};
    MouseState raw;

    void key(int code, bool down, int time = 0) {
        keys.push_back({code, down ? 1 : 0, time});
        live[code] = down ? 0x80 : 0;
    }
    // A buffered mouse event: kinds 0 x, 1 y, 2 wheel, 3 left, 4 right.
    void move(int kind, int value, int time = 0) { mouse.push_back({kind, value, time}); }
    // Motion in raw counts, both buffered and for the immediate read.
    void motion(int x, int y, int wheel = 0) {
        if (x)
            move(0, x);
        if (y)
            move(1, y);
        if (wheel)
            move(2, wheel);
        raw.x += x;
        raw.y += y;
        raw.z += wheel;
    }
    void button(int kind, bool down) { move(kind, down ? 1 : 0); }

    char scanCodeToChar(int) override { return 0; }
    void getMouseGranularity(int*, int*, int*) override {}
    bool getKeyboardState(unsigned char* k) override {
        std::memcpy(k, live, 256);
        return true;
    }
    bool getMouseState(MouseState& state) override {
        state = raw;
        raw = MouseState();
        return true;
    }
    void updateKeyboard() override {
        std::memcpy(previous, current, 256);
        std::memcpy(current, live, 256);
    }
    int readBuffered(InputEventList& k, InputEventList& m) override {
        k.clear();
        m.clear();
        for (auto& e : keys)
            k.add(e.code, e.value, e.time);
        for (auto& e : mouse)
            m.add(e.code, e.value, e.time);
        keys.clear();
        mouse.clear();
        return m.count;
    }
    bool keyPressed(int k) override { return (current[k] & 0x80) && !(previous[k] & 0x80); }
    bool isKeyDown(int k) override { return (current[k] & 0x80) != 0; }
    bool keyReleased(int k) override { return !(current[k] & 0x80) && (previous[k] & 0x80); }
    void acquire() override {}
};
