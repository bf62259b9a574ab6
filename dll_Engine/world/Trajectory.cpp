/*
 * Plays a key-framed path and writes the resulting pose into the physics records of the entities
 * that follow it. create builds the object from its creation record, loads the path and installs
 * follow as the hook for travellers. Each call to moveTraveler first runs update, which evaluates
 * the tracks once per tick, so travellers in the same tick share one path pose and differ only by
 * their own offset and orientation. The pose has two stages: evaluateAt fills the raw track pose,
 * then update combines it with the reference entity's pose.
 */
#include "world/Trajectory.h"

#include "foundation/File.h"
#include "foundation/NamedValueLine.h"
#include "graphics/anim/CubicKey.h"
#include "graphics/anim/CubicKeyList.h"
#include "graphics/anim/CubicKeyTrack.h"
#include "graphics/body/Body.h"
#include "graphics/physics/PhysicsObject.h"
#include "graphics/physics/SimClock.h"
#include "graphics/physics/TickPhysicsObject.h"
#include "world/Entity.h"
#include "world/EntityType.h"
#include "world/OrientationTrack.h"
#include "world/SpecificParams.h"
#include "world/TrajectoryParams.h"
#include "world/World.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

namespace {
void copy3(float* out, const float* in) {
    std::memcpy(out, in, 3 * sizeof(float));
}

Entity* resolve(Handle& h) {
    World* w = World::current();
    return w ? w->getEntity(h) : nullptr;
}

// Tests a case-sensitive prefix, so "yes" followed by anything counts. A null line reads as no,
// which lets read call this before it checks for missing lines.
bool saysYes(const char* line) {
    return line && std::strncmp(line, "yes", 3) == 0;
}

// The hook Entity::move calls for an entity whose trajectory link resolves.
void follow(Entity* path, Entity* traveller, const float* offset, const Quaternion& orientation) {
    // A dead path, or a link to an entity that is not a trajectory, leaves the traveller where it
    // is.
    Trajectory* t =
        path && path->getState() != Entity::DEAD ? dynamic_cast<Trajectory*>(path->getSpecific()) : nullptr;
    if (t)
        t->moveTraveler(traveller, offset, orientation);
}
} // namespace

void* Trajectory::create(void* specificParams) {
    SpecificParams* sp = static_cast<SpecificParams*>(specificParams);
    if (!sp || !sp->extra)
        return nullptr;
    const TrajectoryParams& params = *static_cast<const TrajectoryParams*>(sp->extra);
    Trajectory* t = new (std::nothrow) Trajectory(sp->entity, params);
    if (!t)
        return nullptr;
    t->readRelativePose();
    if (!t->read(params.path)) {
        delete t;
        return nullptr;
    }
    Entity::followTrajectory = &follow;
    return t;
}

// startTick fixes the path's zero at the tick of creation. lastTick starts at -1, which no tick
// count from zero up equals, so the first update evaluates.
Trajectory::Trajectory(Entity* owner, const TrajectoryParams& params)
    : SpecificEntity(owner), loop(false), startTick(SimClock::tickCount()), startTime(0), endTime(0),
      duration(0), singleTraveler(params.singleTraveler), travelPosition(params.travelPosition),
      travelOrientation(params.travelOrientation), relativeLocation(params.relativeLocation),
      lookTarget(params.lookTarget), positionTrack(nullptr), orientationTrack(nullptr), valueTrack(nullptr),
      lastTick(-1) {
    for (int i = 0; i < 3; ++i)
        relativePosition[i] = trackPosition[i] = position[i] = endPosition[i] = 0.0f;
    if (owner) {
        char name[File::MAX_NAME + 1];
        File::getFileName(params.path, name);
        owner->setInstanceName(name);
    }
}

Trajectory::~Trajectory() {
    delete positionTrack;
    delete orientationTrack;
    delete valueTrack;
    relativeLocation.setDummy();
    lookTarget.setDummy();
}

bool Trajectory::read(const char* path) {
    File f;
    if (!path || !f.open(path, File::READ, File::TEXT))
        return false;
    // Each line is taken as it is read: the file reuses its line buffer.
    const char* line = f.getLine();
    loop = saysYes(line);
    // Once a line is missing, the later header reads are skipped and line stays null, so the
    // single check after the fourth line covers all four.
    line = line ? f.getLine() : nullptr;
    const float timeScale = line ? float(std::atof(line)) : 0.0f;
    line = line ? f.getLine() : nullptr;
    const bool uniform = saysYes(line);
    line = line ? f.getLine() : nullptr;
    if (!line)
        return false;
    const long count = std::strtol(line, nullptr, 10);
    if (count < 2)
        return false;

    std::unique_ptr<CubicKeyList> positions(new CubicKeyList());
    std::unique_ptr<CubicKeyList> values(new CubicKeyList());
    std::unique_ptr<OrientationTrack> orientations(
        new OrientationTrack(travelOrientation == SMOOTH_INTERPOLATION, loop));
    for (CubicKeyList* list : {positions.get(), values.get()}) {
        list->loop = loop;
        list->evenSpacing = uniform;
    }
    for (long k = 0; k < count; ++k) {
        const char* timeLine = f.getLine();
        if (!timeLine)
            return false;
        const float time = float(std::atof(timeLine));
        // Keys run forward in time; a path of no duration has all at one time.
        if (!std::isfinite(time) || (k > 0 && time < positions->keys.back()->time))
            return false;
        float p[3];
        char* text = f.getLine();
        if (!text || !parseVector3(p, text, false))
            return false;
        Quaternion q;
        text = f.getLine();
        if (!text)
            return false;
        q.fromString(text, false);
        text = f.getLine();
        if (!text)
            return false;
        // The key's single number travels in the first component of a three-component key, so it
        // can use the same track class as positions.
        const float number[3] = {float(std::atof(text)), 0.0f, 0.0f};
        positions->add(new CubicKey(time, p, AS_OTHER, AS_OTHER));
        values->add(new CubicKey(time, number, AS_OTHER, AS_OTHER));
        orientations->add(time, q);
        copy3(endPosition, p);
        endOrientation = q;
    }
    startTime = positions->keys.front()->time;
    endTime = positions->keys.back()->time;
    duration = endTime - startTime;
    // Keys at one time leave no segment to interpolate in.
    if (duration > 0) {
        // The loop above refuses only times that run backwards; equal neighbours are refused here.
        // Times 0, 0, 5 fail because 0 > 0 is false, while 3, 3, 3 have no duration, skip this
        // block and are accepted without position or value tracks.
        for (std::size_t k = 1; k < positions->keys.size(); ++k)
            if (!(positions->keys[k]->time > positions->keys[k - 1]->time))
                return false;
        positions->computeTangents();
        values->computeTangents();
        positionTrack =
            new CubicKeyTrack(*positions, 0.0f, EXTRAPOLATE_HOLD, EXTRAPOLATE_HOLD, timeScale, uniform);
        valueTrack = new CubicKeyTrack(*values, 0.0f, EXTRAPOLATE_HOLD, EXTRAPOLATE_HOLD, timeScale, uniform);
    }
    // Only the interpolating modes keep the orientations. In the others the pointer stays null,
    // which evaluateAt takes as the identity turn; with no duration it serves merely as the sign
    // that endOrientation applies.
    if (travelOrientation == LINEAR_INTERPOLATION || travelOrientation == SMOOTH_INTERPOLATION)
        orientationTrack = orientations.release();
    return true;
}

SpecificEntity* Trajectory::clone(Entity*) {
    return nullptr;
}

int Trajectory::initInstance(const TextBuffer*) {
    return 0;
}

bool Trajectory::saveState(File*) {
    return false;
}

void Trajectory::formInstanceParams(TextBuffer*) {}

// Refreshes the reference pose for the two relative modes. If the reference entity no longer
// resolves or has no body, the last pose read stays in force, so the path does not jump to the
// origin.
void Trajectory::readRelativePose() {
    if (travelPosition != KEEP_RELATIVE_TO_ENTITY && travelPosition != KEEP_RELATIVE_TO_ENTITY_POSITION)
        return;
    Entity* e = resolve(relativeLocation);
    if (!e || !e->hasBody())
        return;
    e->getPosition(relativePosition, 1);
    if (const Quaternion* q = e->getOrientation(1))
        relativeOrientation = *q;
}

void Trajectory::evaluateAt(float pathTime) {
    if (positionTrack && duration > 0) {
        positionTrack->evaluate(pathTime, trackPosition);
        trackOrientation = orientationTrack ? orientationTrack->evaluate(pathTime) : Quaternion();
    } else {
        // No duration: the path is its end from the start.
        copy3(trackPosition, endPosition);
        trackOrientation = orientationTrack ? endOrientation : Quaternion();
    }
}

void Trajectory::update() {
    const int32_t now = SimClock::tickCount();
    if (now == lastTick)
        return;
    lastTick = now;
    float t = float(now - startTick) * SimClock::tickLength();
    // With a duration of 4, an elapsed 9.5 on a looping path becomes 9.5 - 2 * 4 = 1.5; without
    // looping it is held at 4. An elapsed time of exactly 4 is not wrapped and shows the last key.
    if (t > duration) {
        if (loop && duration > 0)
            t = t - std::trunc(t / duration) * duration;
        else
            t = duration;
    }
    readRelativePose();
    evaluateAt(t + startTime);
    switch (travelPosition) {
    case ABSOLUTE_LOCATION:
        copy3(position, trackPosition);
        orientation = trackOrientation;
        break;
    case KEEP_RELATIVE_TO_ENTITY:
        copy3(position, trackPosition);
        // The track point is turned about the origin before the shift; the other way round, the
        // reference entity's own position would be turned too.
        relativeOrientation.rotateVector(position);
        for (int i = 0; i < 3; ++i)
            position[i] += relativePosition[i];
        orientation = relativeOrientation;
        orientation.mul(trackOrientation);
        break;
    case KEEP_RELATIVE_TO_ENTITY_POSITION:
        for (int i = 0; i < 3; ++i)
            position[i] = relativePosition[i] + trackPosition[i];
        orientation = trackOrientation;
        break;
    // START_AT_EACH_TRAVELER has no shared pose, so position and orientation stay untouched and
    // moveTraveler works from the track pose.
    default:
        break;
    }
}

void Trajectory::moveTraveler(Entity* traveller, const float* trajectoryOffset,
                              const Quaternion& trajectoryOrientation) {
    if (!traveller)
        return;
    // Evaluating on demand makes the result independent of whether the path or its traveller is
    // processed first in the tick.
    update();
    const float zero[3] = {0.0f, 0.0f, 0.0f};
    const float* offset = trajectoryOffset ? trajectoryOffset : zero;
    float p[3];
    Quaternion q;
    if (travelPosition == START_AT_EACH_TRAVELER) {
        copy3(p, trackPosition);
        trajectoryOrientation.rotateVector(p);
        for (int i = 0; i < 3; ++i)
            p[i] += offset[i];
        q = trajectoryOrientation;
        q.mul(trackOrientation);
    } else {
        if (singleTraveler) {
            copy3(p, position);
        } else {
            // The offset turns with the path, so a group keeps its formation. With no turn, offset
            // (2,0,0) on a path at (10,0,0) gives (12,0,0). A single traveller sits on the path
            // itself and its offset is ignored.
            copy3(p, offset);
            orientation.rotateVector(p);
            for (int i = 0; i < 3; ++i)
                p[i] += position[i];
        }
        q = orientation;
        if (!singleTraveler)
            q.mul(trajectoryOrientation);
    }
    if (travelOrientation == LOOK_AT_TARGET) {
        q = Quaternion();
        if (Entity* target = resolve(lookTarget)) {
            float at[3] = {0.0f, 0.0f, 0.0f};
            target->getPosition(at, 1);
            float dir[3];
            // A camera takes the opposite direction from other entities. At (0,0,10) with the
            // target at the origin, a camera gets (0,0,10) and another entity (0,0,-10). An
            // unresolved target leaves the identity turn.
            const bool camera = traveller->getType() == EntityType::CAMERA;
            for (int i = 0; i < 3; ++i)
                dir[i] = camera ? p[i] - at[i] : at[i] - p[i];
            const float up[3] = {0.0f, 1.0f, 0.0f};
            q.fromDirection(dir, up);
        }
    }
    // The current record places the traveller for this tick; the next one
    // too, so that the pose is still there once the tick has ended.
    Body* body = traveller->getBody();
    TickPhysicsObject* object = body ? body->getPhysicsObject(0) : nullptr;
    for (int r : {int(TickPhysicsObject::CURRENT), int(TickPhysicsObject::NEXT)}) {
        if (PhysicsObject* record = object ? object->getRecord(r) : nullptr) {
            copy3(record->position, p);
            record->orientation = q;
        }
    }
}
