#pragma once

class Entity;

// One visible entity of the frame, with its pose interpolated for drawing.
struct PVS {
    Entity* entity = nullptr;
    // Its sphere is outside the view.
    bool culled = false;
    float position[3] = {0.0f, 0.0f, 0.0f};
    float orientation[4] = {1.0f, 0.0f, 0.0f, 0.0f};
    float scale = 1.0f;
};
