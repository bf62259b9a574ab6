// The sound replay file: replayed frame by frame through the silent manager.
#include "FuzzSupport.h"
#include "sound/SilentSoundManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::write("soundrec.txt", data, size);
    SilentSoundManager sound;
    sound.setMode(SoundManager::REPLAY);
    for (int frame = 0; frame < 1000 && sound.advance(); ++frame) {
    }
    return 0;
}
