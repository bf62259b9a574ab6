#pragma once

#include "sound/SoundManager.h"

// The sound manager the game runs on when no back-end "FModSoundManager" is
// registered: it keeps prototypes, slots and volumes like any back-end but
// makes no output, and every sound ends in the frame after it started.
class SilentSoundManager : public SoundManager {
public:
    SilentSoundManager() = default;

    unsigned createBuffer(const char* name) override;
    float getBufferDuration(unsigned buffer) override;
    void releaseBuffer(const char* name) override;
    void muteAllSounds(bool mute) override;
    void muteCategories(int mask, bool mute) override;
    bool init(bool firstTry) override;
    bool advance() override;

private:
    unsigned nextBuffer = 0;
};
