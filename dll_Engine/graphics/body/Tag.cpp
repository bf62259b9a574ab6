/*
 * Turns a tag's fixed local pose into a world pose by composing it with its bone's position,
 * orientation and scale. Tick records go through a cache keyed by update phase, record and tick
 * number, while poses for drawing are computed afresh on each call. The bone is borrowed, and
 * without one both queries fail and leave their outputs alone.
 */
#include "graphics/body/Tag.h"

#include "graphics/body/Bone.h"
#include "graphics/physics/SimClock.h"

#include <cstring>

namespace {

// bone record (position, orientation, scale) composed with the tag's local pose.
void compose(const float* bonePosition, const Quaternion& boneOrientation, const float* boneScale,
             const float* tagPosition, const Quaternion& tagOrientation, float* position,
             Quaternion* orientation) {
    float offset[3];
    for (int i = 0; i < 3; ++i)
        offset[i] = boneScale[i] * tagPosition[i];
    boneOrientation.rotateVector(offset);
    for (int i = 0; i < 3; ++i)
        position[i] = bonePosition[i] + offset[i];
    *orientation = boneOrientation;
    // Normalising here stops rounding in the product from leaving a quaternion that is not of unit
    // length.
    orientation->mul(tagOrientation).normalize();
}

} // namespace

Tag::Tag(int index, Bone* bone, const float* p, const float* q, const char* text) : index(index), bone(bone) {
    for (int i = 0; i < 3; ++i)
        position[i] = p ? p[i] : 0.0f;
    if (q)
        orientation.setValue(q[0], q[1], q[2], q[3]);
    orientation.normalize();
    const char* open = text ? std::strchr(text, '"') : nullptr;
    const char* close = open ? std::strchr(open + 1, '"') : nullptr;
    // A lone quote leaves the description empty. For "mount" and "other" the first pair yields
    // mount, 5 characters; longer texts are cut at 299.
    if (close) {
        const std::size_t length = std::size_t(close - open - 1);
        description.setPart(open + 1, length < DESCRIPTION_SIZE - 1 ? length : DESCRIPTION_SIZE - 1);
    }
}

// The stamps are copied too, so within the same tick and phase the copy still answers with poses
// computed on the source's bone.
Tag::Tag(const Tag& source, Bone* bone) : Tag(source) {
    this->bone = bone;
}

Tag::~Tag() {
    bone = nullptr;
}

void Tag::getPosition(float* out) const {
    for (int i = 0; i < 3; ++i)
        out[i] = position[i];
}

bool Tag::transform(float* outPosition, Quaternion* outOrientation, int record) {
    if (!bone || record < 0 || record > 2)
        return false;
    // A bone that moves after its pose was cached is not noticed until the tick or phase changes,
    // or forgetTransforms clears the stamps.
    TagTransform& cache = caches[SimClock::worldUpdating()];
    const int tick = SimClock::tickCount();
    if (cache.stamps[record] != tick) {
        float bonePosition[3], boneScale[3];
        bone->getPosition(bonePosition, record);
        bone->getScaling(boneScale, record);
        compose(bonePosition, bone->getOrientation(record), boneScale, position, orientation,
                cache.positions[record], &cache.orientations[record]);
        cache.stamps[record] = tick;
    }
    if (outPosition)
        for (int i = 0; i < 3; ++i)
            outPosition[i] = cache.positions[record][i];
    if (outOrientation)
        *outOrientation = cache.orientations[record];
    return true;
}

bool Tag::interpTransform(float* outPosition, Quaternion* outOrientation) const {
    if (!bone)
        return false;
    float bonePosition[3], boneScale[3], p[3];
    Quaternion q;
    bone->interpPosition(bonePosition);
    bone->interpScaling(boneScale);
    compose(bonePosition, bone->interpOrientation(), boneScale, position, orientation, p, &q);
    if (outPosition)
        for (int i = 0; i < 3; ++i)
            outPosition[i] = p[i];
    if (outOrientation)
        *outOrientation = q;
    return true;
}
