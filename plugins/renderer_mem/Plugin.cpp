/*
 * Registers a factory function with the object factory so that a MemoryRenderer can be created by
 * name.
 */
#include "graphics/memory/MemoryRenderer.h"
#include "framework/ObjectFactory.h"

namespace {

void* createRenderer(void*) {
    return new MemoryRenderer();
}

} // namespace

extern "C" __attribute__((visibility("default"))) void initialize() {
    ObjectFactory::instance()->registerClass("MemoryRenderer", "IRenderer", createRenderer);
}
