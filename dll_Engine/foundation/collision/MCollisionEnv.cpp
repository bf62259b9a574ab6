/*
 * Gives each environment callback a default, so that collision code can call through the pointers
 * without testing them for null. Whoever replaces one has to keep it non-null.
 */
#include "foundation/collision/MCollisionEnv.h"

#include "foundation/EngineHooks.h"

namespace MCore {
namespace MCollision {

namespace {
bool noTagPose(const CollisionTag*, int, MMath::MQuat&, MMath::MVector3&) {
    return false;
}
bool tagAlwaysEnabled(const CollisionTag*) {
    return true;
}
Entity* noOwner(const Handle&) {
    return nullptr;
}
MOcTree* noOcTree() {
    return nullptr;
}
int frameworkTick() {
    // The hook is looked up at each call, so one installed later takes effect without touching
    // these pointers.
    return engineHooks().tickCount ? engineHooks().tickCount() : 0;
}
float frameworkTimeInTick() {
    return engineHooks().timeInTick ? engineHooks().timeInTick() : 0.0f;
}
} // namespace

// Function addresses are constants, so these pointers are set before any dynamic initialisation
// runs.
bool (*MCollisionEnv::tagPose)(const CollisionTag*, int, MMath::MQuat&, MMath::MVector3&) = noTagPose;
bool (*MCollisionEnv::tagEnabled)(const CollisionTag*) = tagAlwaysEnabled;
Entity* (*MCollisionEnv::resolveOwner)(const Handle&) = noOwner;
MOcTree* (*MCollisionEnv::worldOcTree)() = noOcTree;
int (*MCollisionEnv::tickCount)() = frameworkTick;
float (*MCollisionEnv::timeInTick)() = frameworkTimeInTick;

} // namespace MCollision
} // namespace MCore
