// Camera and light instance parameters: whatever the lines hold, reading
// them stays in bounds, the values land within their limits, and what a
// light writes reads back.
#include "foundation/TextBuffer.h"
#include "world/CameraEntity.h"
#include "world/LightEntity.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {
// Aborting is what makes the fuzzer record the input as a failure.
void check(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "entity parameters: %s\n", what);
        std::abort();
    }
}
// A NaN fails both comparisons and so counts as out of range.
bool within(float v, float low, float high) {
    return v >= low && v <= high;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> lines(1);
    // Reading stops when the 40th line is opened: the 39th newline adds it empty and the rest of
    // the input is ignored.
    for (size_t i = 0; i < size && lines.size() < 40; ++i) {
        if (data[i] == '\n')
            lines.emplace_back();
        else
            lines.back() += char(data[i]);
    }
    // The pointers refer into the strings of lines, so they are collected only once that list has
    // stopped growing.
    std::vector<const char*> texts;
    for (const std::string& l : lines)
        texts.push_back(l.c_str());
    TextBuffer params;
    params.setLines(texts.data(), int(texts.size()));

    CameraEntity camera(nullptr);
    // The camera's result is not looked at, so its parameters are written out even after a refused
    // read.
    camera.initInstance(&params);
    TextBuffer cameraOut;
    camera.formInstanceParams(&cameraOut);

    LightEntity light(nullptr);
    // -1 stands for success here; with any other result the light's values are not checked.
    if (light.initInstance(&params) == -1) {
        for (float c : light.color)
            check(within(c, 0, 1), "colour within 0..1");
        check(within(light.diffuseIntensity, 0, 1), "diffuse within 0..1");
        check(within(light.spotSoftness, 0, 128), "softness within 0..128");
        // 180 is accepted as a single value outside the range: 90 and 180 pass, 120 does not.
        check(within(light.spotAngle, 0, 90) || light.spotAngle == 180.0f, "spot angle 0..90 or 180");
        check(light.shadowMapNear >= 1 && light.shadowMapFar >= 1, "shadow map distances at least 1");
        check(light.constantAttenuation >= 0 && light.linearAttenuation >= 0, "attenuations not negative");
        TextBuffer out;
        light.formInstanceParams(&out);
        LightEntity back(nullptr);
        // Only the success of the second read is checked, not that the two lights have equal
        // values.
        check(back.initInstance(&out) == -1, "a written light reads back");
    }
    return 0;
}
