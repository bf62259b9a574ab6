/*
 * Stands in for an audible back-end with running buffer numbers and no output, and frees each
 * sound at the second advance after its start at the latest.
 */
#include "sound/SilentSoundManager.h"

#include "sound/PlayingSound.h"

unsigned SilentSoundManager::createBuffer(const char*) {
    return ++nextBuffer;
}
float SilentSoundManager::getBufferDuration(unsigned) {
    return 0.0f;
}
void SilentSoundManager::releaseBuffer(const char*) {}
void SilentSoundManager::muteAllSounds(bool) {}
void SilentSoundManager::muteCategories(int, bool) {}
bool SilentSoundManager::init(bool) {
    return true;
}

bool SilentSoundManager::advance() {
    // The base runs first, so a recorded frame still lists the sounds freed below.
    bool result = SoundManager::advance();
    for (int slot = 0; slot < getSlotCount(); ++slot) {
        if (getSlotId(slot) == -1)
            continue;
        PlayingSound* s = getSlot(slot);
        if (s->newSound && s->state != PlayingSound::STOP_REQUESTED)
            s->newSound = false;
        else
            deleteSound(slot);
    }
    return result;
}
