/*
 * A sound back-end that plays nothing and reports success.
 */
#include "framework/SilentSoundManager.h"

// getPrototype() takes buffer 0 as failure, so a running count is returned.
unsigned SilentSoundManager::createBuffer(const char*) { return ++nextBuffer; }
float SilentSoundManager::getBufferDuration(unsigned) { return 0.0f; }
void SilentSoundManager::releaseBuffer(const char*) {}
void SilentSoundManager::muteAllSounds(bool) {}
void SilentSoundManager::muteCategories(int, bool) {}
bool SilentSoundManager::init(bool) { return true; }

bool SilentSoundManager::advance() { return SoundManager::advance(); }
