#pragma once

// One key event in the GUI's key buffer.
struct KeyBufferData {
    unsigned char key;
    bool down;
    int time;
};
