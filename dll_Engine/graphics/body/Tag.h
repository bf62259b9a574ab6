#pragma once

#include "foundation/SharedText.h"
#include "foundation/TRecycled.h"
#include "foundation/math/Quaternion.h"
#include "graphics/body/TagTransform.h"

class Bone;

// A named attachment point fixed on a bone: a local position and orientation
// and a free description text (weapon mounts, effect carriers, collision
// surfaces, eye points). transform gives its world pose at a tick record,
// computed at most once per tick and phase; interpTransform the pose for
// drawing.
class Tag : public TRecycled<Tag> {
public:
    static constexpr int DESCRIPTION_SIZE = 300;

    // position null = origin; orientation w, x, y, z (null = identity) is
    // normalised; the description is the text between the first pair of
    // double quotes of text (empty without one).
    Tag(int index, Bone* bone, const float* position, const float* orientation, const char* text);
    // A copy (caches included) on another bone.
    Tag(const Tag& source, Bone* bone);
    Tag(const Tag&) = default;
    Tag& operator=(const Tag&) = default;
    ~Tag();

    // World pose at tick record 0, 1 or 2; false without a bone or for
    // another record number.
    // Either output may be null.
    bool transform(float* position, Quaternion* orientation, int record);
    // Forgets the poses computed so far (a loaded match moved the bone).
    void forgetTransforms() { caches[0] = caches[1] = TagTransform(); }
    // World pose between the previous and the current tick for drawing.
    bool interpTransform(float* position, Quaternion* orientation) const;

    int getIndex() const { return index; }
    Bone* getBone() const { return bone; }
    void getPosition(float* out) const;
    const Quaternion& getOrientation() const { return orientation; }
    const char* getDescription() const { return description; }
    void dump() const {}

    static const char* getClassName() { return "Physics.Tag"; }

private:
    int index;
    Bone* bone;
    // Every body of a kind carries the same texts: one copy serves them all.
    SharedText description;
    float position[3];
    Quaternion orientation;
    // [0] outside, [1] during the world's update.
    TagTransform caches[2];
};
