#pragma once

// The mesh animation a graphics object may carry.
//
// Least form: a controller without mesh animations, enough for what bodies
// and entities ask of it; the mesh-animation work fills it in.
class AnimationController {
public:
    enum { STOPPED = 0, PLAYING = 1 };

    // The index of the first animation of that name holding key data, or -1.
    int loadAnimation(const char* name) const;
    // Queues animation index (nothing for -1 or outside the list).
    void play(int index, bool forward);

    int getState() const { return state; }
    int getCurrent() const { return current; }
    int getNumAnimations() const { return 0; }

private:
    int state = STOPPED;
    int current = -1;
    bool forward = true;
    int startTick = 0;
};
