/*
 * Enters the engine's entity kinds in the class registry and takes them out again, walking one
 * table both times so the two stay in step.
 */
#include "world/EngineClasses.h"

#include "framework/ObjectFactory.h"
#include "world/CameraEntity.h"
#include "world/LightEntity.h"
#include "world/Trajectory.h"

void* (*createSequenceEntity)(void*) = nullptr;

namespace {
// Reads the hook at each call, so it may be installed after the classes are registered; the table
// entry stays the same.
void* createSequence(void* params) {
    return createSequenceEntity ? createSequenceEntity(params) : nullptr;
}

struct EngineClass {
    const char* name;
    void* (*create)(void*);
};
const EngineClass ENGINE_CLASSES[] = {
    {"CameraEntity", &CameraEntity::create},
    {"LightEntity", &LightEntity::create},
    {"Sequence", &createSequence},
    {"Trajectory", &Trajectory::create},
};
} // namespace

void registerEngineClasses() {
    ObjectFactory* f = ObjectFactory::instance();
    for (const EngineClass& c : ENGINE_CLASSES)
        f->registerClass(c.name, "SpecificEntity", c.create);
}

void unregisterEngineClasses() {
    ObjectFactory* f = ObjectFactory::instance();
    for (const EngineClass& c : ENGINE_CLASSES)
        f->unregisterClass(c.name);
}
