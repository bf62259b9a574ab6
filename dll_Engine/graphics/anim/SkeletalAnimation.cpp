/*
 * Loads an animation made of per-bone and per-sector entries, hands these to a body and keeps the
 * overall clock. Entries name their targets by number, which are looked up on the body only when
 * needed, so a clone can serve another body. The animation owns its entries while bones and
 * sectors are merely given them, so they must be detached before the entries are deleted. The
 * clock here only tracks progress and state; update does not touch the entries.
 */
#include "graphics/anim/SkeletalAnimation.h"

#include "foundation/File.h"
#include "foundation/LineTokens.h"
#include "graphics/anim/AnimTrack.h"
#include "graphics/anim/BoneAnimInfo.h"
#include "graphics/anim/BoneAnimation.h"
#include "graphics/body/Body.h"
#include "graphics/body/Bone.h"
#include "graphics/body/PhysicsSector.h"
#include "graphics/physics/SimClock.h"

#include <cstdio>
#include <cstdlib>

namespace {

// The first word of a line compared without regard to case.
bool firstWordIs(const char* line, const char* word) {
    LineTokens words(line, File::LINE_SIZE);
    return LineTokens::sameNoCase(words.next(), word);
}

// One entry: kind line, target line and its tracks; null at the end of the file.
BoneAnimInfo* readEntry(File& file) {
    const char* line = file.getLine();
    if (!line)
        return nullptr;
    // Any other first word makes this a physics entry.
    const int kind = firstWordIs(line, "boneAnim") ? BoneAnimInfo::BONE : BoneAnimInfo::PHYSICS;
    if (!(line = file.getLine()))
        return nullptr;
    const int target = std::atoi(line);
    AnimTrack* tracks[3] = {nullptr, nullptr, nullptr};
    // Each track is optional, but those present must come in keyword order. A line that does not
    // match is tried against the next keyword: with only a rotTrack it fails the first test,
    // passes the second, and the line after the track is tried as scaleTrack. One line beyond the
    // tracks is thus consumed in each case.
    line = file.getLine();
    static const char* const KEYWORDS[3] = {"translTrack", "rotTrack", "scaleTrack"};
    for (int i = 0; i < 3 && line; ++i) {
        if (!firstWordIs(line, KEYWORDS[i]))
            continue;
        tracks[i] = i == 1 ? AnimTrack::readRotationTrack(&file) : AnimTrack::readVectorTrack(&file);
        file.getLine(); // the track's closing line
        line = file.getLine();
    }
    return new BoneAnimInfo(kind, target, new BoneAnimation(tracks[0], tracks[1], tracks[2]));
}

} // namespace

SkeletalAnimation::SkeletalAnimation(Body* body) : body(body) {
    name[0] = 0;
}

SkeletalAnimation* SkeletalAnimation::create(Body* body, const char* folder, const char* name) {
    char path[2 * File::MAX_NAME];
    std::snprintf(path, sizeof path, "%s/%s.anim", folder, name);
    File file;
    if (!file.open(path, File::READ, File::TEXT))
        return nullptr;
    SkeletalAnimation* anim = new SkeletalAnimation(body);
    std::snprintf(anim->name, sizeof anim->name, "%s", name);
    if (const char* line = file.getLine())
        anim->length = (float)std::strtod(line, nullptr);
    const char* line = file.getLine();
    const int count = line ? std::atoi(line) : 0;
    for (int i = 0; i < count; ++i) {
        BoneAnimInfo* entry = readEntry(file);
        // A file that ends early still yields an animation, with the entries read so far.
        if (!entry)
            break;
        anim->entries.push_back(entry);
    }
    return anim;
}

SkeletalAnimation::~SkeletalAnimation() {
    // Bones must let go of the entries' animations before the loop below deletes them.
    stop(true, false);
    // A sector keeps the physics animation it was given; it must not outlive it.
    for (BoneAnimInfo* e : entries) {
        PhysicsSector* sector =
            e->kind == BoneAnimInfo::PHYSICS && body ? body->getPhysicsSector(e->target) : nullptr;
        // The sector may have been given another animation since, which must stay.
        if (sector && sector->getAnimation() == e->animation)
            sector->clearAnimation();
        delete e;
    }
}

SkeletalAnimation* SkeletalAnimation::clone(Body* other) const {
    SkeletalAnimation* copy = new SkeletalAnimation(other);
    std::snprintf(copy->name, sizeof copy->name, "%s", name);
    copy->length = length;
    copy->time = time;
    copy->ticks = ticks;
    // The tracks are copied too, so both animations can run independently. The other body's bones
    // get nothing until play is called on the copy.
    for (const BoneAnimInfo* e : entries)
        copy->entries.push_back(new BoneAnimInfo(e->kind, e->target, new BoneAnimation(*e->animation)));
    return copy;
}

void SkeletalAnimation::play(bool crossFade) {
    // The clock restarts even without a body, so state and progress still work. Time 0 already
    // counts as playing, unless the length is 0.
    time = 0.0f;
    ticks = 0;
    if (!body)
        return;
    for (BoneAnimInfo* e : entries) {
        if (e->kind == BoneAnimInfo::PHYSICS) {
            // Sectors take the animation without the crossFade flag, which goes to bones only.
            if (PhysicsSector* sector = body->getPhysicsSector(e->target))
                sector->setAnimation(e->animation);
        } else if (Bone* bone = body->getBone(e->target)) {
            bone->setAnimation(e->animation, crossFade);
        }
    }
}

bool SkeletalAnimation::ownsBone(int id) const {
    for (const BoneAnimInfo* e : entries)
        if (e->kind == BoneAnimInfo::BONE && e->target == id)
            return true;
    return false;
}

void SkeletalAnimation::stop(bool ownBones, bool crossFade) {
    // A negative time marks the stopped state, and update leaves it alone until play sets it to 0.
    time = -1.0f;
    if (!body)
        return;
    // With ownBones true the bones that have an entry here are cleared, with false all the others.
    // Sectors are not affected.
    for (Bone* bone : body->getBones())
        if (ownsBone(bone->getId()) == ownBones)
            bone->setAnimation(nullptr, crossFade);
}

void SkeletalAnimation::update() {
    if (time >= 0.0f && time < length) {
        ++ticks;
        // Multiplying the tick count avoids the rounding error that repeated adding would build
        // up. For a tick of 0.02 and a length of 0.05, the third tick gives 0.06, which is cut to
        // 0.05 below and reads as finished.
        time = (float)((double)ticks * SimClock::tickLength());
    }
    if (time > length)
        time = length;
}

int SkeletalAnimation::getState() const {
    if (time < 0.0f)
        return STOPPED;
    return time < length ? PLAYING : FINISHED;
}
