#pragma once

#include "foundation/TRecycled.h"
#include "graphics/Bounds.h"
#include "graphics/meshanim/AnimationLoader.h"
#include "graphics/meshanim/KeyFrame.h"
#include "graphics/meshanim/SkinInfo.h"

#include <list>
#include <vector>

class File;
class GeomDataBuffer;
class GraphicsObject;
class MeshAnim;

// Mesh (vertex) animation of one graphics object.
//
// The animations are the ".manim" files of the object's folder that belong
// to its mesh, shared through the library (loader) and sorted by name; the
// index is the animation id. Playing an animation queues its key frames by
// time behind the pose now on screen, captured into the controller's blend
// buffer, so a new animation cross-fades in 0.35 seconds; playback time
// comes from the tick count; while it plays, the bounds follow the keys'
// bounds. The renderer asks getKeyFrames for the two key
// frames to blend. A skinned mesh (one with bone weights) also keeps its
// body's bind pose for MeshDeformer.
class AnimationController : public TRecycled<AnimationController> {
public:
    // Posed by hand (setCurrAnim, interpolate), playing, stopped.
    enum AnimPlayState { POSED = 0, PLAYING = 1, STOPPED = 2 };

    static AnimationLoader loader;

    // The controller of an object read from file, or null when its folder
    // has no animation of its mesh and the mesh has no bone weights.
    static AnimationController* create(GraphicsObject* object, File* file);
    explicit AnimationController(GraphicsObject* owner);
    // A controller for a clone: its own copies of the animations, stopped.
    AnimationController(const AnimationController& other, GraphicsObject* owner);
    virtual ~AnimationController();
    AnimationController(const AnimationController&) = delete;
    AnimationController& operator=(const AnimationController&) = delete;

    static const char* getClassName() { return "Graphics.AnimationController"; }

    int getNumAnimations() const { return (int)animations.size(); }
    MeshAnim* getAnimation(int id) const;
    // Exact names; null and -1 when missing.
    MeshAnim* getAnimation(const char* name) const;
    int getAnimationId(const char* name) const;
    // The first animation of that name in any letter case, when it has key
    // frames; else -1.
    int loadAnimation(const char* name) const;

    // Nothing for an id outside the list.
    void play(int id, bool forward);
    // A name no animation has restarts the current animation.
    void play(const char* name, bool forward);
    void stop();
    void setCurrAnim(int id);
    void setCurrKey(int key);
    void interpolate(int keyA, int keyB, float t);
    void interpolate(float timeA, float timeB, float t);
    void interpolate(float) {}
    void setMorphTarget(int, float) {}
    void setMorphTarget(int, float*) {}
    void prepareMorphTargets(int, float, float) {}
    void prepareMorphTargets(int, float*, float*) {}

    // Bounds from the owner, blended over the queue; moves playback on.
    void update();
    // The key frames to show and the blend factor between them.
    void getKeyFrames(int lod, const KeyFrame*& first, const KeyFrame*& second, float& t) const;

    int getCurrAnimId() const { return current; }
    float getDuration() const { return duration; }
    float getElapsedTime() const { return elapsed; }
    const Bounds& getBounds() const { return bounds; }
    int getState() const { return state; }
    bool isPlayingForward() const { return forward; }
    bool isSkinned() const { return skinned; }
    SkinInfo& getSkinInfo() { return skin; }
    const char* getFolder() const { return folder; }
    // Queue entries, for inspection.
    int getQueueSize() const { return (int)queue.size(); }
    float getQueueTime(int i) const { return queue[(size_t)i].time; }

protected:
    void queueAnimation(MeshAnim* anim);
    void clearQueue();

private:
    struct QueueEntry {
        float time;
        Bounds bounds;
        const KeyFrame* frame;
        bool owned;
    };
    // The queue entry for time t, or -1.
    int queuePosition(float t) const;
    // Copies the pose on screen into the blend buffer; false when it cannot.
    bool capturePose(int at);

    GraphicsObject* owner;
    char folder[256];
    std::vector<MeshAnim*> animations;
    // Animations the library does not hold, owned by this controller.
    std::vector<MeshAnim*> copies;
    Bounds bounds;
    bool skinned = false;
    SkinInfo skin;
    int startTick = -1;
    int current = -1;
    int state = STOPPED;
    bool forward = true;
    float elapsed = 0.0f;
    float duration = 0.0f;
    std::vector<QueueEntry> queue;
    GeomDataBuffer* blendBuffer = nullptr;
    KeyFrame blendFrame;
};
