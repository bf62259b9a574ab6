// The physics-state text in both forms, saved again in both forms.
#include "graphics/physics/TickPhysicsObject.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (bool integerForm : {false, true}) {
        TickPhysicsObject o(text.c_str(), integerForm);
        char out[TickPhysicsObject::SAVE_SIZE];
        o.save(out, true, true);
        o.save(out, false, true);
        const float v[3] = {1, 2, 3};
        o.velocityUpdate(v);
        o.rotationUpdate(v);
        o.advance();
        float p[4]; // the angle-and-axis form writes four
        o.interpPosition(p);
        o.interpOrientation(p);
    }
    return 0;
}
