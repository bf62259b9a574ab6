/*
 * Turns the key frames of an object's animations into a pair of frames and a blend factor for the
 * current moment. Playing fills a queue ordered by time, update() blends the bounds and then moves
 * the elapsed time, and getKeyFrames() reads the result without changing it. The queue is the
 * source while playing or stopped; a posed animation is read directly from its own keys at the
 * elapsed time. Animations are held by reference from the shared loader, or owned as copies when
 * the loader does not hold them.
 */
#include "graphics/AnimationController.h"

#include "foundation/File.h"
#include "foundation/LineTokens.h"
#include "graphics/GeomDataManager.h"
#include "graphics/GeometryData.h"
#include "graphics/GraphicsObject.h"
#include "graphics/VertexBuffer.h"
#include "graphics/meshanim/MeshAnim.h"
#include "graphics/meshanim/MeshDeformer.h"
#include "graphics/physics/SimClock.h"

#include <algorithm>
#include <cstring>

AnimationLoader AnimationController::loader;

namespace {

// Seconds added to the new keys' times when a pose was captured at time 0: a key at 0.5 then lands
// at 0.85.
const float CROSS_FADE = 0.35f;
// Floats a vertex of a key block the controller blends: position, normal.
const int BLEND_FLOATS = 6;

// Each field is interpolated on its own, centre and radius included; they are not derived from the
// blended box. With g = 0.25, a minimum going from 2 to 4 gives 2.5.
Bounds blend(const Bounds& a, const Bounds& b, float g) {
    Bounds out;
    for (int i = 0; i < 3; ++i) {
        out.min[i] = a.min[i] + (b.min[i] - a.min[i]) * g;
        out.max[i] = a.max[i] + (b.max[i] - a.max[i]) * g;
        out.centre[i] = a.centre[i] + (b.centre[i] - a.centre[i]) * g;
    }
    out.radius = a.radius + (b.radius - a.radius) * g;
    return out;
}

} // namespace

AnimationController* AnimationController::create(GraphicsObject* object, File* file) {
    if (!object || !file)
        return nullptr;
    const GeometryData* g = object->getReadOnlyGeom();
    const bool skinned = g && g->getVertexBuffer(VAREG_WEIGHTS, 4, VATYPE_FLOAT) != nullptr;
    char folder[File::MAX_NAME];
    File::getPath(file->getName(), folder);
    std::list<MeshAnim*> found;
    loader.loadAll(folder, found, object->getName());
    if (found.empty() && !skinned)
        return nullptr;
    // Ids are positions in this list, so sorting makes them independent of the order in which the
    // files were loaded.
    found.sort(
        [](const MeshAnim* a, const MeshAnim* b) { return std::strcmp(a->getName(), b->getName()) < 0; });
    AnimationController* c = new AnimationController(object);
    c->animations.assign(found.begin(), found.end());
    c->skinned = skinned;
    if (skinned)
        c->skin = SkinInfo(object);
    std::strncpy(c->folder, folder, sizeof c->folder - 1);
    // strncpy writes no terminator when the source fills the space it is given.
    c->folder[sizeof c->folder - 1] = 0;
    return c;
}

AnimationController::AnimationController(GraphicsObject* o) : owner(o) {
    folder[0] = 0;
}

// Queue, blend buffer, current id and times are not taken over, so the clone starts with nothing
// selected. The copied skin data is then given the new owner.
AnimationController::AnimationController(const AnimationController& other, GraphicsObject* o)
    : owner(o), bounds(other.bounds), skinned(other.skinned), skin(other.skin), forward(other.forward) {
    skin.setOwner(o);
    std::memcpy(folder, other.folder, sizeof folder);
    // The library's key frames outlive every controller that holds a
    // reference, so a clone takes references rather than bare copies.
    for (MeshAnim* a : other.animations) {
        if (loader.retain(a)) {
            animations.push_back(a);
        } else {
            // The copy goes into both lists: animations for lookup by id, copies to mark it for
            // deletion.
            copies.push_back(new MeshAnim(*a));
            animations.push_back(copies.back());
        }
    }
}

AnimationController::~AnimationController() {
    clearQueue();
    // An animation is either released to the loader or deleted below, never both.
    for (MeshAnim* a : animations)
        if (std::find(copies.begin(), copies.end(), a) == copies.end())
            loader.release(a);
    for (MeshAnim* a : copies)
        delete a;
    if (blendBuffer && GeomDataManager::manager)
        GeomDataManager::manager->freeVertexBuffer(static_cast<VertexBuffer*>(blendBuffer));
}

MeshAnim* AnimationController::getAnimation(int id) const {
    return id >= 0 && id < getNumAnimations() ? animations[(size_t)id] : nullptr;
}

// A missing name gives id -1, which the id overload turns into null.
MeshAnim* AnimationController::getAnimation(const char* name) const {
    return getAnimation(getAnimationId(name));
}

int AnimationController::getAnimationId(const char* name) const {
    for (size_t i = 0; name && i < animations.size(); ++i)
        if (std::strcmp(animations[i]->getName(), name) == 0)
            return (int)i;
    return -1;
}

int AnimationController::loadAnimation(const char* name) const {
    // The first match decides: if it has not been loaded the answer is -1, even when a later
    // animation has the same name.
    for (size_t i = 0; name && i < animations.size(); ++i)
        if (LineTokens::sameNoCase(animations[i]->getName(), name))
            return animations[i]->isLoaded() ? (int)i : -1;
    return -1;
}

void AnimationController::play(int id, bool forwardPlay) {
    if (id < 0 || id >= getNumAnimations())
        return;
    forward = forwardPlay;
    // This must come before the start tick and id change hands: it captures the old pose using the
    // old queue and elapsed time, then resets both.
    queueAnimation(animations[(size_t)id]);
    startTick = SimClock::tickCount();
    current = id;
    state = PLAYING;
}

void AnimationController::play(const char* name, bool forwardPlay) {
    const int id = getAnimationId(name);
    if (id >= 0)
        current = id;
    play(current, forwardPlay);
}

int AnimationController::queuePosition(float t) const {
    int remembered = -1;
    for (size_t i = 0; i < queue.size(); ++i) {
        if (queue[i].time == t)
            remembered = (int)i;
        else if (queue[i].time > t)
            return i == 0 ? 0 : (int)i - 1;
    }
    return remembered;
}

bool AnimationController::capturePose(int at) {
    if (!blendBuffer)
        return false;
    // Six floats a vertex: 100 vertices need 600 floats. Blocks smaller than that are refused
    // before anything is read.
    const int floats = (owner ? owner->numVertices() : 0) * BLEND_FLOATS;
    const size_t bytes = (size_t)floats * sizeof(float);
    // A key block of another layout than position and normal is not blended.
    auto holds = [&](const KeyFrame* k) { return k && k->data && (size_t)k->data->getSize() >= bytes; };
    const KeyFrame* a = queue[(size_t)at].frame;
    const KeyFrame* b = (size_t)at + 1 < queue.size() ? queue[(size_t)at + 1].frame : nullptr;
    if (!holds(a) || (b && !holds(b)) || (size_t)blendBuffer->getSize() < bytes)
        return false;
    std::vector<float> pa((size_t)floats), pb;
    a->data->getData(pa.data(), 0, 0);
    // At the last entry there is nothing to blend with, so its pose is taken unchanged.
    if (!b) {
        blendBuffer->setData(pa.data(), 0, 0);
        return true;
    }
    pb.resize((size_t)floats);
    b->data->getData(pb.data(), 0, 0);
    if (a->data == blendBuffer) {
        blendBuffer->setData(pb.data(), 0, 0);
    } else if (b->data == blendBuffer) {
        blendBuffer->setData(pa.data(), 0, 0);
    } else {
        const float t0 = queue[(size_t)at].time, t1 = queue[(size_t)at + 1].time;
        // Entries with equal times would divide by zero. Between 0.35 and 0.85, an elapsed time of
        // 0.6 gives 0.5.
        const float g = t1 > t0 ? (elapsed - t0) / (t1 - t0) : 0.0f;
        std::vector<float> out((size_t)floats);
        MeshDeformer::lerp(floats, pa.data(), pb.data(), g, out.data());
        blendBuffer->setData(out.data(), 0, 0);
    }
    return true;
}

void AnimationController::queueAnimation(MeshAnim* anim) {
    if (!anim)
        return;
    // Made once, on the first play that can have one, and kept until the destructor. Without it
    // capturePose() fails and the new animation starts with no cross-fade.
    if (!blendBuffer && GeomDataManager::manager && owner && owner->numVertices() > 0) {
        VertexBufferDecl decl(2);
        decl[0] = VertexAttribute{VAREG_POSITION, 3, VATYPE_FLOAT};
        decl[1] = VertexAttribute{VAREG_NORMAL, 3, VATYPE_FLOAT};
        blendBuffer =
            GeomDataManager::manager->createVertexBuffer(1, 2, owner->numVertices(), &decl, nullptr);
        blendFrame.data = blendBuffer;
    }
    const int at = queuePosition(elapsed);
    float offset = 0.0f;
    // The capture reads the queue, so the queue may be cleared only afterwards.
    if (at >= 0 && capturePose(at)) {
        clearQueue();
        // The pose on screen keeps the bounds it was shown with.
        queue.push_back(QueueEntry{0.0f, bounds, &blendFrame, false});
        offset = CROSS_FADE;
    } else {
        clearQueue();
    }
    // Keys without a frame at level 0 are left out. After a capture, keys at 0 and 0.5 give the
    // queue 0, 0.35, 0.85 and a duration of 0.85; without one the times stay as they are.
    for (int k = 0; k < anim->getNumKeys(); ++k)
        if (const KeyFrame* f = anim->getKeyFrame(k, 0))
            queue.push_back(QueueEntry{anim->getKeyTime(k) + offset, anim->getBounds(k), f, false});
    elapsed = 0.0f;
    duration = queue.empty() ? 0.0f : queue.back().time;
}

// Frames not marked as owned belong to an animation or are the blendFrame member, so deleting them
// here would be an error.
void AnimationController::clearQueue() {
    for (QueueEntry& e : queue)
        if (e.owned)
            delete e.frame;
    queue.clear();
}

void AnimationController::update() {
    // Set first, so that the early returns below leave the owner's bounds in place; this also
    // replaces bounds set by setCurrKey() or interpolate().
    if (owner)
        bounds = *owner->getBounds();
    if (current < 0 || current >= getNumAnimations() || state == POSED || state == STOPPED)
        return;
    const int at = queuePosition(elapsed);
    if (at < 0)
        return;
    const QueueEntry& p = queue[(size_t)at];
    if ((size_t)at + 1 < queue.size()) {
        const QueueEntry& n = queue[(size_t)at + 1];
        float g = n.time > p.time ? (elapsed - p.time) / (n.time - p.time) : 0.0f;
        // The factor is negative when the elapsed time lies before the first entry, for which
        // queuePosition() still gives 0.
        g = std::min(1.0f, std::max(0.0f, g));
        bounds = blend(p.bounds, n.bounds, g);
    } else {
        bounds = p.bounds;
    }
    if (state == PLAYING) {
        // Computed from the start tick rather than summed, so repeated calls within a tick change
        // nothing and missed calls are caught up. With ticks of 0.02 seconds, 9 ticks after the
        // start give 0.2.
        elapsed = (float)(SimClock::tickCount() - startTick + 1) * SimClock::tickLength();
        if (elapsed >= duration) {
            // The exact time of the last entry lets queuePosition() find it; any later time would
            // give -1 and the final pose would be lost.
            elapsed = duration;
            state = STOPPED;
        }
    }
}

// Both frames null means nothing to show; a null second means first is shown alone, whatever t
// says. The lod is used only for a posed animation, since the queue was filled from level 0.
void AnimationController::getKeyFrames(int lod, const KeyFrame*& first, const KeyFrame*& second,
                                       float& t) const {
    first = second = nullptr;
    t = 0.0f;
    const MeshAnim* anim = getAnimation(current);
    if (!anim)
        return;
    float time0 = 0.0f, time1 = 0.0f;
    if (state == PLAYING || state == STOPPED) {
        const int at = queuePosition(elapsed);
        if (at < 0)
            return;
        first = queue[(size_t)at].frame;
        time0 = queue[(size_t)at].time;
        if ((size_t)at + 1 < queue.size()) {
            second = queue[(size_t)at + 1].frame;
            time1 = queue[(size_t)at + 1].time;
        }
    } else {
        const int k = anim->getKeyForTime(elapsed);
        if (k < 0)
            return;
        first = anim->getKeyFrame(k, lod);
        second = anim->getKeyFrame(k + 1, lod);
        time0 = anim->getKeyTime(k);
        time1 = anim->getKeyTime(k + 1);
    }
    if (!second)
        return;
    t = time1 > time0 ? (elapsed - time0) / (time1 - time0) : 0.0f;
    if (t <= 0.0f) {
        second = nullptr;
        t = 0.0f;
    } else if (t >= 1.0f) {
        // At the far end only the later frame is needed, so it moves into first while t stays 1.
        first = second;
        second = nullptr;
        t = 1.0f;
    }
}

// An id outside the list deselects, like -1. The queue is left alone, because a posed animation is
// not read from it.
void AnimationController::setCurrAnim(int id) {
    startTick = -1;
    if (current != -1)
        state = STOPPED;
    current = id;
    if (const MeshAnim* anim = getAnimation(id)) {
        state = POSED;
        elapsed = 0.0f;
        duration = anim->getDuration();
    } else if (id != -1) {
        current = -1;
    }
}

// Changes the bounds only, not the elapsed time or the frames shown.
void AnimationController::setCurrKey(int key) {
    const MeshAnim* anim = getAnimation(current);
    if (anim && key >= 0 && key < anim->getNumKeys() && key < (int)anim->getKeyFrames().size())
        bounds = anim->getBounds(key);
}

void AnimationController::interpolate(int keyA, int keyB, float t) {
    state = POSED;
    const MeshAnim* anim = getAnimation(current);
    const int keys = anim ? (int)anim->getKeyFrames().size() : 0;
    if (!anim || keyA < 0 || keyA >= keys || keyB < 0 || keyB >= keys)
        return;
    const float ta = anim->getKeyTime(keyA), tb = anim->getKeyTime(keyB);
    elapsed = ta + (tb - ta) * t;
    // The two keys need not be neighbours. With keys at 0, 0.5 and 1, going from key 0 to key 2
    // with t = 0.75 gives time 0.75, so the bounds are blended between keys 1 and 2.
    const int k = anim->getKeyForTime(elapsed);
    if (k < 0 || k >= keys - 1) {
        setCurrKey(keys - 1);
        return;
    }
    const float t0 = anim->getKeyTime(k), t1 = anim->getKeyTime(k + 1);
    bounds = blend(anim->getBounds(k), anim->getBounds(k + 1), t1 > t0 ? (elapsed - t0) / (t1 - t0) : 0.0f);
}

// Both times are first turned into keys, so t runs between those keys' times and not between timeA
// and timeB.
void AnimationController::interpolate(float timeA, float timeB, float t) {
    if (const MeshAnim* anim = getAnimation(current))
        interpolate(anim->getKeyForTime(timeA), anim->getKeyForTime(timeB), t);
}

// Clearing the id makes getKeyFrames() return no frames, whereas an animation that ran to its end
// keeps its id and its last pose.
void AnimationController::stop() {
    if (current == -1)
        return;
    state = STOPPED;
    elapsed = 0.0f;
    current = -1;
}
