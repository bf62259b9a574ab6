#pragma once

#include "foundation/math/MQuat.h"
#include "foundation/math/MVector3.h"

struct CollisionTag;
class Entity;
class Handle;

namespace MCore {
namespace MCollision {

class MOcTree;

// What the collision volumes need of the world around them: the body tags a
// volume sits on, the entity that owns a skin, the world's octree and the
// simulation clock. The world and the framework fill these in; until they do
// a volume has no tag pose, a skin no owner and the world no octree; the
// clock is the framework's (tick 0 without one).
struct MCollisionEnv {
    // The world pose of the tag for pose index 0 (previous tick), 1 (current)
    // or 2 (next); false, writing nothing, when the tag is on no bone.
    static bool (*tagPose)(const CollisionTag* tag, int index, MMath::MQuat& orientation,
                           MMath::MVector3& position);
    // Whether the tag's volume takes part in tests.
    static bool (*tagEnabled)(const CollisionTag* tag);
    // The entity of a handle, null once it is gone.
    static Entity* (*resolveOwner)(const Handle& owner);
    // The world's octree, null when there is none.
    static MOcTree* (*worldOcTree)();
    // The framework's tick count and time in tick (0 to 1).
    static int (*tickCount)();
    static float (*timeInTick)();
};

} // namespace MCollision
} // namespace MCore
