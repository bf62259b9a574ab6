#pragma once

#include "foundation/math/MQuat.h"
#include "foundation/math/MVector3.h"

namespace MCore {
namespace MCollision {

// The poses of a volume at the previous, current and next tick. Tests use the
// next pose; drawing blends the previous and current ones.
struct MVolumeTickFrame {
    struct Pose {
        MMath::MQuat orientation;
        MMath::MVector3 position;
    };
    enum { PREVIOUS = 0, CURRENT = 1, NEXT = 2 };
    Pose pose[3];
};

} // namespace MCollision
} // namespace MCore
