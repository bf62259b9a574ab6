/*
 * Describes a playing sound by going from the handle to its slot and from the slot to the
 * prototype that holds the name. If any step gives null, the text is "not playing"; otherwise it
 * reads like "bell 12", name and id.
 */
#include "script/values/TPlayingSound.h"

#include "foundation/Handle.h"
#include "framework/Framework.h"
#include "sound/SoundManager.h"

#include <cstdio>

void TPlayingSound::toString(const void* value, char* text, bool) {
    const Handle& h = *static_cast<const Handle*>(value);
    SoundManager* sounds = Framework::framework ? Framework::framework->soundManager : nullptr;
    PlayingSound* playing = sounds ? sounds->getPlayingSound(h) : nullptr;
    ProtoSound* proto = playing ? sounds->getPrototype(playing->prototype) : nullptr;
    if (proto)
        std::snprintf(text, TEXT_SIZE, "%s %d", proto->name, h.getId());
    else
        std::snprintf(text, TEXT_SIZE, "not playing");
}
