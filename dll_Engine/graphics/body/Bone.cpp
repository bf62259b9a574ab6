/*
 * Places a skeleton node in the world tick by tick, chaining the parent's fresh pose with the
 * bone's own rest pose or animation. Construction links the bone to its parent, joining a sector
 * fixes the absolute rest pose, and after that move writes the next record and advance shifts the
 * records. The scale ring has an index of its own, which has to step together with the pose
 * records of the base class. A bone deletes its tags, but only borrows its parent, sector pose and
 * animations.
 */
#include "graphics/body/Bone.h"

#include "graphics/anim/BoneAnimation.h"
#include "graphics/body/Body.h"
#include "graphics/body/Tag.h"
#include "graphics/physics/PhysicsObject.h"
#include "graphics/physics/SimClock.h"

namespace {

void copy3(float* dst, const float* src, float fallback) {
    for (int i = 0; i < 3; ++i)
        dst[i] = src ? src[i] : fallback;
}

const float ONES[3] = {1.0f, 1.0f, 1.0f};

} // namespace

Bone::Bone(Body* body, int id, int parentId, int parentTagIndex, const float* p, const float* q,
           const float* s)
    : TRecycled(p, nullptr, q, nullptr, 1.0f), id(id) {
    copy3(relPosition, p, 0.0f);
    if (q)
        relOrientation.setValue(q[0], q[1], q[2], q[3]);
    copy3(relScale, s, 0.0f);
    for (float* slot : scaleRing)
        copy3(slot, ONES, 1.0f);
    if (parentId >= 0 && body) {
        // The parent has to be in the body before its children. An unknown tag index leaves
        // parentTag null, and move then hangs the bone directly from the parent's position.
        parent = body->getBone(parentId);
        parentTag = parent ? parent->getTag(parentTagIndex) : nullptr;
    }
}

// Links are looked up again in newBody, so a parent must be copied, tags included, before its
// children; otherwise parent or parentTag stays null. Tags are cloned because each bone deletes
// its own.
Bone::Bone(const Body*, Body* newBody, const Bone& source) : id(source.id) {
    set(&source);
    copy3(nextScale, source.nextScale, 1.0f);
    if (source.parent) {
        parent = newBody->getBone(source.parent->id);
        if (parent && source.parentTag)
            parentTag = parent->getTag(source.parentTag->getIndex());
    }
    for (const Tag* tag : source.tags)
        addTag(new Tag(*tag, this));
    copy3(relPosition, source.relPosition, 0.0f);
    relOrientation = source.relOrientation;
    copy3(relScale, source.relScale, 1.0f);
    for (int i = 0; i < 3; ++i)
        copy3(scaleRing[i], source.scaleRing[i], 1.0f);
    // The ring rows were copied by position, so the index must match for record numbers to reach
    // the same rows.
    ringIndex = source.ringIndex;
    sectorIndex = source.sectorIndex;
    sectorPose = newBody->getPhysicsObject(sectorIndex);
}

Bone::~Bone() {
    for (Tag* tag : tags)
        delete tag;
}

void Bone::addTag(Tag* tag) {
    tags.push_back(tag);
    ++tagCount;
}

Tag* Bone::getTag(int index) const {
    for (Tag* tag : tags)
        if (tag->getIndex() == index)
            return tag;
    return nullptr;
}

void Bone::setPhysicsSector(int index, TickPhysicsObject* pose) {
    sectorIndex = index;
    sectorPose = pose;
    float basePosition[3] = {0.0f, 0.0f, 0.0f};
    Quaternion baseOrientation;
    float baseScale[3] = {1.0f, 1.0f, 1.0f};
    if (parent) {
        parent->getAbsInitialTransform(basePosition, &baseOrientation, baseScale);
    } else if (pose) {
        pose->getPosition(basePosition, PREVIOUS);
        baseOrientation = pose->getOrientation(PREVIOUS);
    }
    float offset[3] = {relPosition[0], relPosition[1], relPosition[2]};
    // The parent's scale multiplies the child's scale but not this offset, unlike in move. A
    // parent at (1, 0, 0) with scale 2 and a child offset of (0, 1, 0) give (1, 1, 0), not (1, 2,
    // 0).
    baseOrientation.rotateVector(offset);
    for (int i = 0; i < 3; ++i) {
        absPosition[i] = basePosition[i] + offset[i];
        absScale[i] = baseScale[i] * relScale[i];
    }
    absOrientation = baseOrientation;
    absOrientation.mul(relOrientation);
}

void Bone::leavePhysicsSector() {
    sectorIndex = -1;
    sectorPose = nullptr;
}

void Bone::setScaling(const float* scale, int record) {
    if (record >= 0 && record <= 2)
        copy3(scaleOf(record), scale, 0.0f);
}

// A record outside 0 to 2 leaves out untouched, so the caller's earlier values remain.
void Bone::getScaling(float* out, int record) const {
    if (record >= 0 && record <= 2)
        copy3(out, scaleOf(record), 1.0f);
}

void Bone::setNextScale(const float* scale) {
    copy3(nextScale, scale, 0.0f);
}

void Bone::getNextScale(float* out) const {
    copy3(out, nextScale, 1.0f);
}

void Bone::interpScaling(float* out) const {
    const float t = SimClock::timeInTick();
    const float* a = scaleOf(PREVIOUS);
    const float* b = scaleOf(CURRENT);
    for (int i = 0; i < 3; ++i)
        out[i] = a[i] + (b[i] - a[i]) * t;
}

void Bone::getRelInitialTransform(float* p, Quaternion* q, float* s) const {
    if (p)
        copy3(p, relPosition, 0.0f);
    if (q)
        *q = relOrientation;
    if (s)
        copy3(s, relScale, 1.0f);
}

void Bone::getAbsInitialTransform(float* p, Quaternion* q, float* s) const {
    if (p)
        copy3(p, absPosition, 0.0f);
    if (q)
        *q = absOrientation;
    if (s)
        copy3(s, absScale, 1.0f);
}

void Bone::setAnimation(BoneAnimation* a, bool crossFade) {
    if (!a) {
        animation = nullptr;
        crossFadeSource = nullptr;
        return;
    }
    crossFadeTicks = 0;
    crossFadeTime = 0.0f;
    // Must be read before animation is replaced below. If nothing was playing, the source is null
    // and move evaluates the new animation at full weight.
    crossFadeSource = crossFade ? animation : nullptr;
    a->reset();
    animation = a;
    animation->resetTime();
}

void Bone::move() {
    // The base: the parent's next record, or the sector's for a root bone.
    const TickPhysicsObject* base = parent ? parent : sectorPose;
    float basePosition[3] = {0.0f, 0.0f, 0.0f};
    Quaternion baseOrientation;
    if (base) {
        base->getPosition(basePosition, NEXT);
        baseOrientation = base->getOrientation(NEXT);
    }
    float baseScale[3] = {1.0f, 1.0f, 1.0f};
    if (parent)
        parent->getScaling(baseScale, NEXT);
    if (parentTag) {
        float tagPosition[3];
        parentTag->getPosition(tagPosition);
        for (int i = 0; i < 3; ++i)
            tagPosition[i] *= baseScale[i];
        baseOrientation.rotateVector(tagPosition);
        for (int i = 0; i < 3; ++i)
            basePosition[i] += tagPosition[i];
        baseOrientation.mul(parentTag->getOrientation());
    }

    float p[3] = {relPosition[0], relPosition[1], relPosition[2]};
    Quaternion q = relOrientation;
    float s[3] = {relScale[0], relScale[1], relScale[2]};
    if (crossFadeSource && animation) {
        if (animation->crossFade(crossFadeSource, crossFadeTime, p, &q, s)) {
            crossFadeSource = nullptr;
        } else {
            ++crossFadeTicks;
            // Multiplying the tick count, instead of summing tick lengths, keeps rounding errors
            // from piling up.
            crossFadeTime = (float)((double)crossFadeTicks * SimClock::tickLength());
        }
    } else if (animation) {
        animation->evaluate(p, &q, s);
    }

    float offset[3];
    // The tag's position was already stretched by the parent's scale, and the offset from a tag is
    // not. With a parent of scale 2 at (1, 2, 0), an untagged child at (0, 1, 0) lands on (1, 4,
    // 0); hung from a tag at the parent's origin it would land on (1, 3, 0).
    for (int i = 0; i < 3; ++i)
        offset[i] = parentTag ? p[i] : p[i] * baseScale[i];
    baseOrientation.rotateVector(offset);
    PhysicsObject* next = getRecord(NEXT);
    for (int i = 0; i < 3; ++i)
        next->position[i] = basePosition[i] + offset[i];
    next->orientation = baseOrientation;
    next->orientation.mul(q);
    float* nextRecordScale = scaleOf(NEXT);
    for (int i = 0; i < 3; ++i)
        nextRecordScale[i] = s[i] * baseScale[i] * nextScale[i];
}

void Bone::advance() {
    TickPhysicsObject::advance();
    // With ringIndex 0, record 2 is row 2; with ringIndex 1, row 2 is record 1. The scale move
    // wrote thus becomes current without copying, and the oldest row, 0, becomes record 2 for the
    // next move to overwrite.
    ringIndex = (ringIndex + 1) % 3;
}
