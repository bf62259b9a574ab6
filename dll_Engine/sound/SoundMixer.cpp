/*
 * Stores four volumes and raises a flag on change; the flag starts raised, so the initial 0.9
 * values get applied too.
 */
#include "sound/SoundMixer.h"

SoundMixer::SoundMixer() : music(0.9f), speech(0.9f), sfx(0.9f), master(0.9f), update(true) {}

// Raises the flag even when no value differs, unlike the single setters.
void SoundMixer::setVolumes(float m, float sp, float sf, float ma) {
    music = m;
    speech = sp;
    sfx = sf;
    master = ma;
    update = true;
}

// Leaves a flag that is already raised alone when the value is the same.
static void setOne(float& slot, float v, bool& update) {
    if (slot != v) {
        slot = v;
        update = true;
    }
}

void SoundMixer::setMusicVolume(float v) {
    setOne(music, v, update);
}
void SoundMixer::setSpeechVolume(float v) {
    setOne(speech, v, update);
}
void SoundMixer::setSfxVolume(float v) {
    setOne(sfx, v, update);
}
void SoundMixer::setMasterVolume(float v) {
    setOne(master, v, update);
}

void SoundMixer::getVolumes(float* m, float* sp, float* sf, float* ma) const {
    if (m)
        *m = music;
    if (sp)
        *sp = speech;
    if (sf)
        *sf = sfx;
    if (ma)
        *ma = master;
}
