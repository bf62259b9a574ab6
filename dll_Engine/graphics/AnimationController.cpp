#include "graphics/AnimationController.h"

#include "graphics/physics/SimClock.h"

AnimationController* AnimationController::create(GraphicsObject*, File*) {
    return nullptr;
}

AnimationController::AnimationController(const AnimationController& other, GraphicsObject* o)
    : owner(o), forward(other.forward) {}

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
