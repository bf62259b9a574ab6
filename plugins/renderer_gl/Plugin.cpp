/*
 * Registers the function that creates the GL renderer with the object factory when initialize is
 * called.
 */
#include "GLRenderer.h"
#include "framework/ObjectFactory.h"

namespace {

void* createRenderer(void* arg) {
    return GLRenderer::create(arg);
}

} // namespace

extern "C" __attribute__((visibility("default"))) void initialize() {
    ObjectFactory::instance()->registerClass("GLRenderer", "IRenderer", createRenderer);
}
