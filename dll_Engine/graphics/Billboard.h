#pragma once

// A quad of the distant sky read from "billboards.txt": position,
// orientation (w, x, y, z), height and width, scaled by the scene's distance
// factor when drawn.
struct Billboard {
    float position[3] = {0.0f, 0.0f, 0.0f};
    float orientation[4] = {1.0f, 0.0f, 0.0f, 0.0f};
    float height = 0.0f;
    float width = 0.0f;
};
