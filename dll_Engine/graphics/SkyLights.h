#pragma once

#include "graphics/Light.h"

#include <string>

// A background's "lights.txt": the count, one light a record of six numbers
// (x, y, z, r, g, b; blanks, tabs and line ends all separate them), then
// key-tab-value lines for the fog ("fogColor", "fogStart", "fogEnd";
// "fogFalloff" and other keys have no effect).
struct SkyLights {
    static const int MAX_LIGHTS = 3;

    // The first three complete light records; a record with missing
    // numbers ends the lights.
    int numLights = 0;
    Light lights[MAX_LIGHTS];
    float fogColor[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    float fogStart = 400.0f;
    float fogEnd = 3000.0f;

    // Reads the whole text; what it cannot read keeps its default.
    void parse(const std::string& text);
    // The file's text, lines joined by '\n'; false when it does not open.
    static bool readText(const char* path, std::string& out);
};
