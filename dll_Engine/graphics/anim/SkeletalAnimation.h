#pragma once

// Skeletal animation: named movements of a body.
//
// An ".anim" file of a body's folder holds a length in seconds and entries,
// each binding a BoneAnimation (up to three key-frame tracks) to a bone by
// id or to a physics sector by index. play hands the bone animations to
// their bones (optionally cross-fading over one second from what each bone
// played before); every tick Body::move runs update, which moves the
// animation's clock up to its length, and each bone's move adds its bone
// animation's offset to the bone's local pose. The clocks count ticks, so
// every machine poses the same bones at the same tick.

#include "foundation/TRecycled.h"

#include <vector>

class Body;
class BoneAnimInfo;

class SkeletalAnimation : public TRecycled<SkeletalAnimation> {
public:
    enum State { STOPPED = 0, PLAYING = 1, FINISHED = 2 };
    static constexpr int NAME_SIZE = 100;

    // Reads "folder/name.anim"; null when the file cannot be opened.
    static SkeletalAnimation* create(Body* body, const char* folder, const char* name);
    SkeletalAnimation(const SkeletalAnimation&) = delete;
    SkeletalAnimation& operator=(const SkeletalAnimation&) = delete;
    // stop(true, false), then the entries and their bone animations go.
    ~SkeletalAnimation();

    // A copy bound to another body: name, length, time and copies of the entries.
    SkeletalAnimation* clone(Body* body) const;
    void play(bool crossFade);
    // Detaches this animation's bones (ownBones) or all the others.
    void stop(bool ownBones, bool crossFade);
    // Once per tick: the clock runs up to the length.
    void update();
    int getState() const;

    const char* getName() const { return name; }
    float getLength() const { return length; }
    float getTime() const { return time; }
    int getTicks() const { return ticks; }
    // The clock as a saved match had it (a time below 0: stopped); the
    // bones keep what they play.
    void restoreClock(int tickCount, float at) {
        ticks = tickCount;
        time = at;
    }
    Body* getBody() const { return body; }
    int getNumEntries() const { return (int)entries.size(); }
    BoneAnimInfo* getEntry(int i) const { return i >= 0 && i < (int)entries.size() ? entries[i] : nullptr; }

    static const char* getClassName() { return "Physics.SkeletalAnimation"; }

private:
    explicit SkeletalAnimation(Body* body);
    bool ownsBone(int id) const;

    Body* body;
    char name[NAME_SIZE];
    float length = 0.0f;
    std::vector<BoneAnimInfo*> entries;
    float time = -1.0f;
    // Ticks since play; the time derives from it.
    int ticks = 0;
};
