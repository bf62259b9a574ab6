// A background's "lights.txt": the lights and the fog keys.
#include "graphics/SkyLights.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

// Parses the input as a background's light file and traps unless the light count lies in 0 to
// MAX_LIGHTS. The volatile sum forces the parsed floats to be really read.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SkyLights sky;
    sky.parse(std::string(reinterpret_cast<const char*>(data), size));
    if (sky.numLights < 0 || sky.numLights > SkyLights::MAX_LIGHTS)
        __builtin_trap();
    volatile float sink = sky.fogStart + sky.fogEnd + sky.fogColor[3];
    for (int i = 0; i < sky.numLights; ++i)
        sink = sink + sky.lights[i].position[0];
    (void)sink;
    return 0;
}
