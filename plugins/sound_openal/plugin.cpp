/*
 * Registers the OpenAL manager by name; its factory converts to SoundManager before the type is
 * lost in void*.
 */
#include "OpenALSoundManager.h"
#include "framework/ObjectFactory.h"

static void* createSoundManager(void*) {
    return static_cast<SoundManager*>(new OpenALSoundManager());
}

extern "C" __attribute__((visibility("default"))) void initialize() {
    ObjectFactory::instance()->registerClass("FModSoundManager", "SoundManager", createSoundManager);
}
