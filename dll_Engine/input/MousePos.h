#pragma once

// The mouse movement of a frame: the two axes and the wheel.
struct MousePos {
    int x = 0;
    int y = 0;
    int wheel = 0;
};
