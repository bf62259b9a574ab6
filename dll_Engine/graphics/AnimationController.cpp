#include "graphics/AnimationController.h"

#include "graphics/physics/SimClock.h"

int AnimationController::loadAnimation(const char*) const {
    return -1;
}

void AnimationController::play(int index, bool forwardPlay) {
    if (index < 0 || index >= getNumAnimations())
        return;
    forward = forwardPlay;
    startTick = SimClock::tickCount();
    current = index;
    state = PLAYING;
}
