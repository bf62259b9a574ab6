#pragma once

class File;
class GraphicsObject;

// The mesh animation a graphics object may carry.
//
// Least form: a controller without mesh animations, enough for what bodies
// and entities ask of it.
class AnimationController {
public:
    enum { STOPPED = 2, PLAYING = 1, POSED = 0 };

    // The controller for an object's file, or null when the object has no
    // mesh animation.
    static AnimationController* create(GraphicsObject* object, File* file);
    AnimationController() = default;
    // A copy for another object.
    AnimationController(const AnimationController& other, GraphicsObject* owner);
    virtual ~AnimationController() = default;

    // The index of the first animation of that name holding key data, or -1.
    int loadAnimation(const char* name) const;
    // Queues animation index (nothing for -1 or outside the list).
    void play(int index, bool forward);
    // Advances playback; called by the owner every frame.
    void update() {}

    int getState() const { return state; }
    int getCurrent() const { return current; }
    int getNumAnimations() const { return 0; }

private:
    GraphicsObject* owner = nullptr;
    int state = STOPPED;
    int current = -1;
    bool forward = true;
    int startTick = 0;
};
