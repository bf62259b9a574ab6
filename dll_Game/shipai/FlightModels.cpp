/*
 * Computes a ship's NEXT physics record from its earlier ones, by one of four models: thrust and
 * heading, riding on a carrier, turning at angular rates, or gliding between two poses. A model is
 * built through createModel and reads its saved block in its constructor. Setters then leave
 * requests in its fields, and advance turns them into velocity, position and orientation. The text
 * save and the checksum both go through eachLine, with keys that match those the constructor
 * reads. Thrust_Heading has two regimes with separate heading fields, and asks the World which one
 * applies on each call.
 */
#include "shipai/FlightModels.h"

#include "shipai/BehaviourLines.h"

#include "foundation/File.h"
#include "foundation/NamedValueLine.h"
#include "foundation/math/MMatrix.h"
#include "graphics/body/Body.h"
#include "graphics/body/Bone.h"
#include "graphics/body/Tag.h"
#include "graphics/physics/SimClock.h"
#include "graphics/physics/TickPhysicsObject.h"
#include "core/VectorHelpers.h"
#include "world/Entity.h"
#include "world/SpecificParams.h"
#include "world/World.h"
#include "foundation/math/Transcendental.h"
#include "foundation/FloatBits.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cctype>
#include <cstring>
#include <new>

using MMath::MQuat;
using MMath::MVector3;

// Zero gives 0, and so does a NaN, since both comparisons fail.
float floatSign(float x) {
    return x < 0.0f ? -1.0f : (x > 0.0f ? 1.0f : 0.0f);
}

// The integer in the text is the float's bit pattern, not its value: "1065353216" gives 1.0. A
// null text reads as an empty one and gives 0.
float atoiAsFloat(const char* text) {
    // atoi's value, without its undefined overflow: the low 32 bits.
    return FloatBits::toFloat(uint32_t(std::strtoll(text ? text : "", nullptr, 10)));
}

// Fills out with up to n floats, each written as the integer of its bits, and returns how many it
// got. Callers compare that with the count they need; the entries after it are left untouched.
int readFloatBits(float* out, int n, const char* text) {
    int read = 0;
    const char* at = text;
    while (at && read < n) {
        char* end = nullptr;
        const long long value = std::strtoll(at, &end, 10);
        // strtoll leaves end at its start when it finds no number, so this ends the loop at the
        // end of the line or at a stray word.
        if (end == at)
            break;
        out[read++] = FloatBits::toFloat(uint32_t(value));
        at = end;
    }
    return read;
}

namespace {

constexpr float PI_F = 3.14159265f;
constexpr float DEGREES = 180.0f / 3.1415927f;
const MVector3 FORWARD(0.0f, 0.0f, 1.0f);

float tickLength() {
    return SimClock::tickLength();
}

// Asked anew each time, so the regime can change between a setter and the next advance. Without a
// world it is the plain one.
bool collisionRegime() {
    World* w = World::current();
    return w && w->IsCollisionInfoAvailable();
}

// State 1, or state 2 when state 1 is absent.
PhysicsObject* baseState(TickPhysicsObject* object) {
    if (!object)
        return nullptr;
    PhysicsObject* current = object->getRecord(TickPhysicsObject::CURRENT);
    return current ? current : object->getRecord(TickPhysicsObject::NEXT);
}

// Null for a missing object as well as for a missing record, so callers need a single test.
PhysicsObject* state(TickPhysicsObject* object, int record) {
    return object ? object->getRecord(record) : nullptr;
}

MVector3 rotated(const Quaternion& q, const MVector3& v) {
    // rotateVector works in place, hence the copy; the caller's vector stays as it was.
    MVector3 out(v);
    q.rotateVector(out.Ptr());
    return out;
}

float angleBetween(const MVector3& a, const MVector3& b) {
    return vectorAngle(a.Ptr(), b.Ptr());
}

// The rotation by the angle |v| about v, then the orientation below it.
Quaternion turned(const MVector3& v, const Quaternion& below) {
    Quaternion r(v.x, v.y, v.z);
    return r.mul(below);
}

// The orientation that turns +Z onto the unit direction d about their
// common normal; along the Z axis itself there is no normal: +Z needs no
// turn and -Z the half turn about +Y.
Quaternion facing(const MVector3& d) {
    float axis[3];
    // For a unit d the length of this product is the sine of the angle, so it vanishes both
    // straight ahead and straight behind; the sign of d.z tells the two apart.
    vectorCross(axis, FORWARD.Ptr(), d.Ptr());
    if (vectorLength(axis) <= VECTOR_TOLERANCE)
        return d.z >= 0.0f ? Quaternion() : Quaternion(0.0f, 0.0f, 1.0f, 0.0f);
    vectorNormalize(axis, axis);
    float dot = FORWARD.Dot(d);
    // Rounding can carry the dot product of two unit vectors just past 1, where an arc cosine has
    // no value.
    dot = dot > 1.0f ? 1.0f : (dot < -1.0f ? -1.0f : dot);
    const float angleAndAxis[4] = {MMath::acos(dot), axis[0], axis[1], axis[2]};
    Quaternion q;
    q.fromAngleAndAxis(angleAndAxis);
    return q;
}

// Compares without regard to case. The loop stops at the shorter key, and the last test then
// demands that both have ended, so "yaw" does not match "yawPid". The casts keep tolower from
// getting a negative char, which is undefined.
bool sameKey(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (std::tolower((unsigned char)*a) != std::tolower((unsigned char)*b))
            return false;
    return *a == *b;
}

// One saved line: its key and the 32-bit words it writes.
struct SavedField {
    const char* key;
    // Points straight at a model's member or a caller's array: fieldLines reads through it and
    // readBlock writes through it, so a table must not outlive what it points to.
    void* data;
    // Counted in 32-bit words, not bytes: 3 for a vector, 4 for an orientation.
    int words;
};

void fieldLines(BehaviourLines& out, const SavedField* fields, int n) {
    for (int i = 0; i < n; ++i) {
        out.start(fields[i].key);
        out.copy(fields[i].data, std::size_t(fields[i].words));
        out.end();
    }
}

// The first token of line into key (cut to its size); the text after it,
// or null for a line without a token.
const char* splitKey(const char* line, char* key, int size) {
    while (*line == ' ' || *line == '\t' || *line == '\n' || *line == '\r')
        ++line;
    if (!*line)
        return nullptr;
    int n = 0;
    while (*line && *line != ' ' && *line != '\t' && *line != '\n' && *line != '\r') {
        // One place is kept for the closing zero. The rest of an overlong token is still skipped,
        // so its tail is not taken for the first value.
        if (n < size - 1)
            key[n++] = *line;
        ++line;
    }
    key[n] = 0;
    return line;
}

// Reads a block's lines up to its closing "}" (left for the entity reader)
// or the end of the file. take(key, rest) handles the keys it knows;
// fields fills the listed ones, a field only when all its words are there.
template <class Take> void readBlock(File* file, const SavedField* fields, int n, Take take) {
    // A model made without a state file passes null here and keeps the defaults it already has.
    if (!file)
        return;
    while (const char* line = file->getLine()) {
        char key[64];
        const char* rest = splitKey(line, key, sizeof key);
        if (!rest)
            continue;
        if (std::strcmp(key, "}") == 0) {
            // The brace is handed back so that the reader of the enclosing entity sees its own end
            // of block.
            file->ungetLine();
            return;
        }
        bool known = false;
        for (int i = 0; i < n && !known; ++i) {
            if (!sameKey(key, fields[i].key))
                continue;
            // Set before the words are checked: a listed key with too few words is dropped here
            // and does not reach take.
            known = true;
            // Room for the widest listed field, the six flags; a field of more than eight words
            // would never be loaded. The words go through this buffer so that a short line cannot
            // leave a member half overwritten.
            float words[8];
            const int want = fields[i].words;
            if (want <= 8 && readFloatBits(words, want, rest) == want)
                std::memcpy(fields[i].data, words, 4 * std::size_t(want));
        }
        if (!known)
            take(key, rest);
    }
}

// For models whose whole block is in their table: unknown keys are passed over.
void ignoreKey(const char*, const char*) {}

template <class Model> void* createModel(void* physicsScriptParams) {
    PhysicsScriptParams* p = static_cast<PhysicsScriptParams*>(physicsScriptParams);
    if (!p || !p->entity)
        return nullptr;
    // The cast to PhysicsScript comes before the pointer turns into void*, as the models have a
    // second base and the addresses need not agree. Whoever takes the result must cast it back to
    // PhysicsScript*, not to the model. A failed allocation gives null.
    return static_cast<PhysicsScript*>(new (std::nothrow) Model(p->entity, p->physicsObject, p->stateFile));
}

} // namespace

// ---- Thrust_Heading ----

void* Thrust_Heading::create(void* physicsScriptParams) {
    return createModel<Thrust_Heading>(physicsScriptParams);
}

Thrust_Heading::Thrust_Heading(Entity* owner, TickPhysicsObject* object, File* file)
    : PhysicsScript(owner, object) {
    kinds |= KIND;
    yawPid.reset();
    getHeading(&currentHeading);
    targetHeading = currentHeading;
    attached = 0;
    // The order matters: reset needs the physics object for its heading, and it must run before
    // read, or its defaults would wipe out the loaded values.
    reset();
    read(file);
    attached = 0;
}

Thrust_Heading::Thrust_Heading(const ThrustHeadingFields& source, Entity* owner, TickPhysicsObject* object)
    : PhysicsScript(owner, object), ThrustHeadingFields(source) {
    kinds |= KIND;
}

// The copy keeps settings such as throttle and agility, but takes its headings from its own
// physics object and starts with no target, no spin and fresh tuning values.
PhysicsScript* Thrust_Heading::clone(Entity* newEntity, TickPhysicsObject* object) {
    Thrust_Heading* copy =
        new Thrust_Heading(static_cast<const ThrustHeadingFields&>(*this), newEntity, object);
    copy->attached = 0;
    copy->thrustDirectionSet = false;
    copy->targetHeadingSet = false;
    copy->getHeading(&copy->currentHeading);
    copy->targetHeading = copy->currentHeading;
    copy->angularVelocity = copy->lastAngularVelocity = copy->thrustDirection = MVector3();
    // Also returns topSpeed and turnFactor to their defaults, so a source's changed values do not
    // pass to the copy.
    copy->reset();
    copy->firstTick = 1;
    return copy;
}

namespace {

// The fields a Thrust_Heading block saves: first the plain-regime four in
// their keys, then the rest of the state a later tick reads.
int thrustHeadingFields(ThrustHeadingFields& m, int32_t* flags, SavedField* out) {
    // Saving and loading share this table, so a field added here goes both ways. The drags and
    // yawDamping are not in it, and after a load they have the values reset gave them.
    const SavedField fields[] = {
        {"throttle", &m.throttle, 1},
        {"currentHeading", &m.currentHeading, 3},
        {"targetHeading", &m.targetHeading, 3},
        {"agility", &m.agility, 1},
        {"flightFlags", flags, 6},
        {"requestedPosition", &m.requestedPosition, 3},
        {"requestedOrientation", &m.requestedOrientation, 4},
        {"thrustDirection", &m.thrustDirection, 3},
        {"angularVelocity", &m.angularVelocity, 3},
        {"lastAngularVelocity", &m.lastAngularVelocity, 3},
        {"thrustAccumulator", &m.thrustAccumulator, 3},
        {"heading", &m.heading, 3},
        {"targetPoint", &m.targetPoint, 3},
        {"targetDirection", &m.targetDirection, 3},
        {"topSpeed", &m.topSpeed, 1},
        {"maxTurnRate", &m.maxTurnRate, 1},
        {"turnFactor", &m.turnFactor, 1},
        {"yawAcceleration", &m.yawAcceleration, 1},
        {"maxYawAcceleration", &m.maxYawAcceleration, 1},
        {"matchedVelocity", &m.matchedVelocity, 3},
        {"speedKick", &m.speedKick, 1},
    };
    const int n = int(sizeof fields / sizeof fields[0]);
    for (int i = 0; i < n; ++i)
        out[i] = fields[i];
    return n;
}

// Must equal the number of rows above: both callers size their arrays with it, and
// thrustHeadingFields copies all its rows without a check.
enum { THRUST_HEADING_FIELDS = 21 };

} // namespace

bool Thrust_Heading::save(File* file) {
    if (!file)
        return false;
    TextLines out(file);
    eachLine(out);
    return true;
}

void Thrust_Heading::eachLine(BehaviourLines& out) {
    // The flags are widened to whole words for the one "flightFlags" line. Their order is the
    // saved format, and read unpacks them by the same positions.
    int32_t flags[6] = {poseRequested,    firstTick,      thrustDirectionSet,
                        targetHeadingSet, hasTargetPoint, velocityMatchPending};
    SavedField fields[THRUST_HEADING_FIELDS];
    const int n = thrustHeadingFields(*this, flags, fields);
    fieldLines(out, fields, n);
    pidLine(out, "yawPid", yawPid);
}

void Thrust_Heading::read(File* file) {
    if (!file)
        return;
    // A block without our lines (an older save) keeps what reset made.
    int32_t flags[6] = {0, 1, 0, 0, hasTargetPoint, 0};
    SavedField fields[THRUST_HEADING_FIELDS];
    const int n = thrustHeadingFields(*this, flags, fields);
    readBlock(file, fields, n, [this](const char* key, const char* rest) {
        if (sameKey(key, "yawPid")) {
            // Parsed into a copy first, so a broken line leaves the controller as reset made it.
            PidController window(yawPid);
            if (window.readText(rest))
                yawPid = window;
        }
    });
    // Keeps the lower limit that setAgility keeps. The second test catches a NaN, the one value
    // that differs from itself.
    if (agility < 1.0f || agility != agility)
        agility = 1.0f;
    // Only now do the flags reach the members: the table pointed at the local array, which
    // readBlock has filled or left at its defaults.
    poseRequested = flags[0] != 0;
    firstTick = flags[1] != 0;
    thrustDirectionSet = flags[2] != 0;
    targetHeadingSet = flags[3] != 0;
    hasTargetPoint = flags[4] != 0;
    velocityMatchPending = flags[5] != 0;
}

void Thrust_Heading::reset() {
    thrustAccumulator = MVector3();
    // Drags are negative because advanceCollision adds them as shares of the velocity along each
    // ship axis. They apply per tick, not per unit of time: -0.5 takes half of a sideways slide
    // each tick, while -0.01 hardly slows forward flight.
    lateralDrag = -0.5f;
    verticalDrag = -0.25f;
    forwardDrag = -0.01f;
    getHeading(&heading);
    targetPoint = MVector3();
    // Aiming where the ship already points makes the heading error zero, so a ship without orders
    // does not turn.
    targetDirection = heading;
    yawAcceleration = 0.0f;
    yawDamping = -0.05f;
    maxYawAcceleration = 0.2f;
    topSpeed = 80.0f;
    maxTurnRate = PI_F;
    yawPid.kP = 2.7f;
    yawPid.kI = 0.5f;
    yawPid.kD = 2.9f;
    yawPid.reset();
    velocityMatchPending = false;
    matchedVelocity = MVector3();
    hasTargetPoint = 0;
    speedKick = 0.0f;
    turnFactor = 1.0f;
}

// In the collision regime the target is a level direction from the NEXT position; in the plain one
// it is a full 3D heading from the CURRENT position. Null drops the target in both.
void Thrust_Heading::setTargetPoint(const MVector3* point) {
    if (collisionRegime()) {
        if (point) {
            targetPoint = *point;
            MVector3 at;
            if (PhysicsObject* next = state(physicsObject, TickPhysicsObject::NEXT))
                at = MVector3(next->position);
            MVector3 d = *point - at;
            // This regime only yaws, so height is ignored. A point straight above or below the
            // ship leaves no direction and falls through to the code that clears the target.
            d.y = 0.0f;
            if (d.Normalize()) {
                targetDirection = d;
                hasTargetPoint = 1;
                return;
            }
        }
        getHeading(&heading);
        targetDirection = heading;
        hasTargetPoint = 0;
        return;
    }
    if (!point) {
        targetHeadingSet = false;
        return;
    }
    MVector3 at;
    if (PhysicsObject* current = state(physicsObject, TickPhysicsObject::CURRENT))
        at = MVector3(current->position);
    vectorNormalize(targetHeading.Ptr(), (*point - at).Ptr());
    targetHeadingSet = true;
}

void Thrust_Heading::setAvoidPoint(const MVector3* point) {
    setTargetPoint(point);
    // Only the direction is reversed. targetPoint still holds the point to avoid, and
    // getThrustFactor goes on measuring the distance to it.
    if (collisionRegime())
        targetDirection = -targetDirection;
    else
        targetHeading = -targetHeading;
}

// Calls add up in the collision regime until the next advance clears the sum; in the plain regime
// the last call replaces the ones before it and stays in force from tick to tick.
void Thrust_Heading::thrust(float amount, const MVector3* direction) {
    if (collisionRegime()) {
        MVector3 d;
        if (direction) {
            d = *direction;
            // With the direction brought to unit length, amount alone sets the strength. The plain
            // regime stores the direction as given and divides by its length in advancePlain.
            d.Normalize();
        } else {
            getHeading(&heading);
            d = heading;
        }
        thrustAccumulator += d * amount;
        return;
    }
    throttle = amount;
    // Without a direction the thrust follows the ship's heading as it stands at each tick, not as
    // it was at this call.
    thrustDirectionSet = direction != nullptr;
    if (direction)
        thrustDirection = *direction;
}

void Thrust_Heading::setAgility(int value) {
    agility = value < 1 ? 1.0f : float(value);
}

// An unsigned angle. The headings compared are the stored ones, which lag behind the physics
// record until something refreshes them.
float Thrust_Heading::getHeadingErrorDegrees() {
    if (collisionRegime())
        return angleBetween(heading, targetDirection) * DEGREES;
    return angleBetween(currentHeading, targetHeading) * DEGREES;
}

void Thrust_Heading::getHeading(MVector3* out) {
    if (!out)
        return;
    const PhysicsObject* current = state(physicsObject, TickPhysicsObject::CURRENT);
    MVector3 h = current ? rotated(current->orientation, FORWARD) : FORWARD;
    // Flattened before it is normalized, so the result is a level unit vector. A ship pointing
    // straight up or down has none and gets +Z.
    if (collisionRegime())
        h.y = 0.0f;
    *out = h.Normalize() ? h : FORWARD;
}

// In radians, positive when the target lies to the side that a positive yaw turns to. With heading
// +Z and target +X the dot product is 0 and the sign term 1 * 1 - 0 * 0 = 1, giving +1.57. A
// target exactly behind gives +3.14, so the turn has a definite side.
float Thrust_Heading::getSignedHeadingError() {
    const MVector3& h = heading;
    const MVector3& t = targetDirection;
    float dot = h.Dot(t);
    dot = dot > 1.0f ? 1.0f : (dot < -1.0f ? -1.0f : dot);
    const float a = MMath::acos(dot);
    return h.z * t.x - t.z * h.x >= 0.0f ? a : -a;
}

// A share of thrust that falls with speed, with spin and with a poor heading. At speed 20 of
// topSpeed 80, aligned, not spinning and far from the target, slack is 0.75, aligned and turning
// are both cut to 1, and the factor is 0.75 with a turnFactor of 1.
float Thrust_Heading::getThrustFactor() {
    if (!hasTargetPoint)
        return 1.0f;
    // topSpeed is a divisor below.
    if (std::fabs(topSpeed) <= VECTOR_TOLERANCE)
        return 0.0f;
    const PhysicsObject* current = state(physicsObject, TickPhysicsObject::CURRENT);
    MVector3 velocity, position, spin;
    if (current) {
        velocity = MVector3(current->velocity);
        position = MVector3(current->position);
        spin = MVector3(current->rotation);
    }
    const float speed = velocity.Length();
    const float slack = 1.0f - speed / topSpeed;
    MVector3 away = targetPoint - position;
    away.y = 0.0f;
    // Despite its name this is non-zero when the target is far: more than three time units away at
    // the present speed. There it makes up for part of the loss through spin.
    const float near = away.Length() > 3.0f * speed ? slack : 0.0f;
    float turning = 1.0f - spin.Length() / maxTurnRate + near / 2.0f;
    turning = turning < 1.0f ? turning : 1.0f;
    float aligned = (heading.Dot(targetDirection) + 1.0f) / 2.0f + slack;
    aligned = aligned < 1.0f ? aligned : 1.0f;
    return aligned * turning * slack / turnFactor;
}

// Takes the target's velocity at the time of the call; advanceCollision uses it for one tick. If
// the target is not found, an earlier request stays.
void Thrust_Heading::matchVelocity(Handle target) {
    World* w = World::current();
    Entity* e = w ? w->getEntity(target) : nullptr;
    if (!e)
        return;
    // Zeroed first, so the request never carries over the velocity of an earlier match.
    matchedVelocity = MVector3();
    e->getVelocity(matchedVelocity.Ptr(), TickPhysicsObject::NEXT);
    velocityMatchPending = true;
}

// Only records the request; advanceCollision carries it out on its next run, in place of that
// tick's normal movement.
void Thrust_Heading::setPose(MVector3 position, MQuat orientation) {
    poseRequested = true;
    requestedPosition = position;
    requestedOrientation = orientation;
}

void Thrust_Heading::advance() {
    if (!physicsObject || !baseState(physicsObject))
        return;
    if (collisionRegime())
        advanceCollision();
    else
        advancePlain();
}

void Thrust_Heading::advanceCollision() {
    TickPhysicsObject* body = physicsObject;
    const float dt = tickLength();
    if (poseRequested) {
        const Quaternion q = requestedOrientation;
        // The pose goes in twice with body->advance() between, so it fills two successive steps at
        // zero velocity. NEXT is fetched again in each pass because the records have moved on.
        for (int shift = 0; shift < 2; ++shift) {
            PhysicsObject* next = body->getRecord(TickPhysicsObject::NEXT);
            vectorCopyOrZero(next->velocity, nullptr);
            vectorCopyOrZero(next->position, requestedPosition.Ptr());
            next->orientation = q;
            body->advance();
        }
        poseRequested = false;
        // Thrust gathered before the jump would otherwise push the ship off its new place on the
        // following tick.
        thrustAccumulator = MVector3();
        return;
    }
    PhysicsObject* next = body->getRecord(TickPhysicsObject::NEXT);
    const PhysicsObject* base = baseState(body);
    const PhysicsObject* current = body->getRecord(TickPhysicsObject::CURRENT);
    const PhysicsObject* previous = body->getRecord(TickPhysicsObject::PREVIOUS);

    // Must come before the yaw sample, which measures the error from this stored heading.
    getHeading(&heading);
    // The ship may have been turned since it was built; without a target it should hold the
    // heading it has now instead of swinging back to the earlier one.
    if (firstTick && !hasTargetPoint)
        targetDirection = heading;
    firstTick = 0;

    yawPid.addSample(getSignedHeadingError(), dt);

    float r = entity ? entity->getRadius() : 1.0f;
    // Limited to 1 to 45, so a huge ship still has some turn left.
    r = r < 1.0f ? 1.0f : (r > 45.0f ? 45.0f : r);
    // Bigger ships turn more slowly. With turnFactor 1, radius 1 gives about 3.09, radius 30 about
    // 1.60 and radius 45 about 0.82 radians per time unit. The one value then limits both the yaw
    // acceleration and the yaw rate, replacing what reset or a load put there.
    const float turn =
        float((3.141592653589793 - (double(r) / 60.0) * 3.0915926535897933) * double(turnFactor));
    maxYawAcceleration = turn;
    maxTurnRate = turn;

    const float pid = yawPid.output();
    yawAcceleration = pid < -turn ? -turn : (pid > turn ? turn : pid);

    // With yawDamping at -0.05, 95 percent of the last yaw rate survives the tick. A rate of 1.0
    // with an acceleration of 0.5 and a tick of 0.1 gives 0.95 + 0.05 = 1.0, so it holds steady.
    float wy = (1.0f + yawDamping) * current->rotation[1] + yawAcceleration * dt;
    wy = wy < -maxTurnRate ? -maxTurnRate : (wy > maxTurnRate ? maxTurnRate : wy);
    const MVector3 spin(0.0f, wy, 0.0f);
    vectorCopyOrZero(next->rotation, spin.Ptr());
    next->orientation = turned(spin * dt, base->orientation);

    // Replaces the linear motion for this one tick; the turn above has been applied already.
    // Thrust is dropped, while a pending speedKick waits for a normal tick.
    if (velocityMatchPending) {
        vectorCopyOrZero(next->velocity, matchedVelocity.Ptr());
        vectorAddScaled(next->position, base->position, matchedVelocity.Ptr(), dt);
        velocityMatchPending = false;
        thrustAccumulator = MVector3();
        return;
    }

    MVector3 v(current->velocity);
    const MVector3 p(previous->velocity);
    const float speed = v.Length();
    // At rest there is no direction of travel, so kick and drag are skipped, and the division
    // below never sees a zero speed.
    const bool moving = speed > VECTOR_TOLERANCE;
    MVector3 d;
    if (moving)
        d = v / speed;
    // Spent once, along the direction of travel. If the ship is not moving, the kick is kept until
    // it does.
    if (moving && speedKick != 0.0f) {
        v += d * speedKick;
        speedKick = 0.0f;
    }
    v += thrustAccumulator * dt;
    if (moving) {
        MMath::MMatrix axes;
        MQuat(current->orientation).ToMatrix(axes);
        const MVector3 right(axes.m[0].x, axes.m[0].y, axes.m[0].z);
        const MVector3 up(axes.m[1].x, axes.m[1].y, axes.m[1].z);
        const MVector3 forward(axes.m[2].x, axes.m[2].y, axes.m[2].z);
        // Taken once, after kick and thrust, so the three drags work from the same speed. A pure
        // sideways slide at 10 without thrust gets 10 * -0.5 * 1 = -5 and ends at 5.
        const float s = v.Length();
        v += right * (s * lateralDrag * d.Dot(right));
        v += forward * (s * forwardDrag * d.Dot(forward));
        v += up * (s * verticalDrag * d.Dot(up));
    }
    const float n = v.Length();
    // Brings a slow ship to a full stop unless it is gaining speed. At 0.5 after 0.8 it stops; at
    // 0.5 after 0.2 it is just starting and keeps its velocity, or it could never leave rest under
    // weak thrust.
    if (n < 1.0f && p.Length() >= n) {
        v = MVector3();
    } else {
        // The limit holds for level speed only, and climbing or sinking is left alone. At 100 with
        // topSpeed 80 both x and z are scaled by 0.8, which keeps the direction.
        const float horizontal = std::sqrt(v.x * v.x + v.z * v.z);
        if (horizontal > topSpeed) {
            const float scale = topSpeed / horizontal;
            v.x *= scale;
            v.z *= scale;
        }
    }
    vectorCopyOrZero(next->velocity, v.Ptr());
    // Uses the velocity just computed, not the old one, so thrust moves the ship within the same
    // tick.
    vectorAddScaled(next->position, base->position, v.Ptr(), dt);
    thrustAccumulator = MVector3();
}

void Thrust_Heading::advancePlain() {
    TickPhysicsObject* body = physicsObject;
    const float dt = tickLength();
    PhysicsObject* next = body->getRecord(TickPhysicsObject::NEXT);
    const PhysicsObject* base = baseState(body);
    const PhysicsObject* current = body->getRecord(TickPhysicsObject::CURRENT);
    // The turn rate at full deflection: agility 1 gives 0.6.
    const float k = agility * 0.6f;

    getHeading(&currentHeading);
    const MVector3 h = currentHeading, t = targetHeading;
    MVector3 c;
    // The axis that turns the heading to the target. Its length is the sine of the angle, so it
    // nears zero both when aligned and when opposite.
    vectorCross(c.Ptr(), h.Ptr(), t.Ptr());
    float a = angleBetween(h, t) * DEGREES;
    if (c.LengthSqr() <= 1e-6f && targetHeadingSet && h.Dot(t) < 0.0f) {
        // Straight behind: the cross product has no axis; turn about the
        // ship's own up axis instead of never turning.
        c = rotated(current->orientation, MVector3(0.0f, 1.0f, 0.0f));
        a = 180.0f;
    }
    if (c.LengthSqr() > 1e-6f) {
        c.Normalize();
        if (a < 90.0f) {
            // Eases the turn out as the heading nears the target: full rate from 90 degrees up,
            // 0.75 of it at 45 degrees and 0.19 at 9.
            const float f = 1.0f - a / 90.0f;
            c *= 1.0f - f * f;
        }
        MVector3 w = targetHeadingSet ? c * k : MVector3();
        // A pure yaw of the same strength, on the side w already turns to. Blending half of it in
        // trades pitch for yaw: w = (0.6, 0, 0) becomes (0.3, 0.3, 0).
        const MVector3 y(0.0f, (w.y < 0.0f ? -1.0f : 1.0f) * w.Length(), 0.0f);
        w = w + (y - w) * 0.5f;
        const MVector3 u = rotated(current->orientation, MVector3(0.0f, 1.0f, 0.0f));
        // The level direction to the side of the heading: heading +Z gives +X. It vanishes when
        // the ship points straight up or down, where there is no level to roll to.
        MVector3 across(h.z, 0.0f, -h.x);
        MVector3 roll;
        if (across.LengthSqr() > 1e-6f) {
            across.Normalize();
            const float q = across.Dot(u);
            // Rolls the ship upright: q tells how far its up axis leans to the side. The square
            // root keeps small leans from lingering, as a q of 0.04 still gives 0.2.
            roll = h * (floatSign(q) * std::sqrt(std::fabs(q)));
        }
        angularVelocity = w + (roll - w) * 0.5f;
        // Only a tenth of the new rate enters per tick, so turns build up and die away gradually.
        angularVelocity = angularVelocity + (lastAngularVelocity - angularVelocity) * 0.9f;
        vectorCopyOrZero(next->rotation, angularVelocity.Ptr());
        next->orientation = turned(angularVelocity * dt, base->orientation);
    } else {
        angularVelocity = MVector3();
    }
    // Stored on both paths, so after a tick without a turn the smoothing starts again from zero.
    lastAngularVelocity = angularVelocity;

    MVector3 acc;
    // Dividing by the length makes throttle alone the acceleration; the check keeps a zero
    // direction from reaching the division.
    if (thrustDirectionSet && thrustDirection.LengthSqr() > 1e-6f)
        acc = thrustDirection * (throttle / thrustDirection.Length());
    else
        acc = h.Normalized() * throttle;
    MVector3 v;
    vectorAddScaled(v.Ptr(), base->velocity, acc.Ptr(), dt);
    // Loses 0.2 percent per tick, and this is what bounds the speed: under steady thrust it levels
    // off near 499 times the gain of one tick.
    v *= 0.998f;
    // Ends the decay at a true zero instead of letting ever smaller remainders drift on.
    for (int i = 0; i < 3; ++i)
        if (std::fabs(v[i]) <= 1e-6f)
            v[i] = 0.0f;
    vectorCopyOrZero(next->velocity, v.Ptr());
    vectorAddScaled(next->position, base->position, v.Ptr(), dt);
}

// ---- Attached_Detached ----

void* Attached_Detached::create(void* physicsScriptParams) {
    return createModel<Attached_Detached>(physicsScriptParams);
}

Attached_Detached::Attached_Detached(Entity* owner, TickPhysicsObject* object, File* file)
    : PhysicsScript(owner, object) {
    kinds |= KIND;
    carrier = Handle::dummy();
    int32_t carrierId = -1;
    bool carrierRead = false;
    const SavedField fields[] = {
        {"vDir", &launchDirection, 3},
        {"mode", &mode, 1},
        {"localOrientation", &localOrientation, 4},
    };
    readBlock(file, fields, 3, [&](const char* key, const char* rest) {
        if (sameKey(key, "carrierTag")) {
            long long bone = -1, index = -1;
            // The numbers are read wide and checked before they are narrowed, and both must be
            // good; otherwise the tag stays unset.
            if (std::sscanf(rest, "%lld %lld", &bone, &index) == 2 && bone >= 0 && bone <= INT32_MAX &&
                index >= 0 && index <= INT32_MAX) {
                carrierTagBone = int32_t(bone);
                carrierTagIndex = int32_t(index);
            }
            return;
        }
        if (!sameKey(key, "hCarrier"))
            return;
        const long long id = std::strtoll(rest, nullptr, 10);
        // An id that does not fit becomes -1 instead of wrapping round to some other entity's id.
        carrierId = id < -1 || id > INT32_MAX ? -1 : int32_t(id);
        carrierRead = true;
    });
    // Found by its id on first use, once every entity of the load is there.
    if (carrierRead)
        carrier.set(-1, carrierId);
    // The word comes from the file as raw bits. In advance, 2 faces the launch direction, and 0
    // and 1 both take the carrier's pose with localOrientation.
    if (mode < 0 || mode > 2)
        mode = 0;
    attached = 1;
}

Attached_Detached::Attached_Detached(const AttachedDetachedFields& source, Entity* owner,
                                     TickPhysicsObject* object)
    : PhysicsScript(owner, object), AttachedDetachedFields(source) {
    kinds |= KIND;
}

// The copy rides on the same carrier and tag with the same localOrientation, but a launch is not
// passed on.
PhysicsScript* Attached_Detached::clone(Entity* newEntity, TickPhysicsObject* object) {
    Attached_Detached* copy =
        new Attached_Detached(static_cast<const AttachedDetachedFields&>(*this), newEntity, object);
    copy->attached = 1;
    copy->launchDirection = FORWARD;
    copy->mode = 0;
    return copy;
}

bool Attached_Detached::save(File* file) {
    if (!file)
        return false;
    TextLines out(file);
    eachLine(out);
    return true;
}

void Attached_Detached::eachLine(BehaviourLines& out) {
    out.start("hCarrier");
    out.ints({carrier.getId()});
    out.end();
    // A tag is saved as its bone's id and its index, since a pointer means nothing after a load. A
    // pair that was loaded but not yet looked up is written back as it is, so saving before the
    // first advance loses nothing.
    if (carrierTag && carrierTag->getBone()) {
        out.start("carrierTag");
        out.ints({carrierTag->getBone()->getId(), carrierTag->getIndex()});
        out.end();
    } else if (carrierTagBone >= 0) {
        out.start("carrierTag");
        out.ints({carrierTagBone, carrierTagIndex});
        out.end();
    }
    const SavedField fields[] = {
        {"vDir", &launchDirection, 3},
        {"mode", &mode, 1},
        {"localOrientation", &localOrientation, 4},
    };
    fieldLines(out, fields, 3);
}

void Attached_Detached::attach(Handle newCarrier, Tag* tag) {
    carrier = newCarrier;
    carrierTag = tag;
    // Drops a tag still waiting from a load. With a null tag here, advance would otherwise look up
    // the old pair on the new carrier.
    carrierTagBone = carrierTagIndex = -1;
}

void Attached_Detached::detach() {
    carrier = Handle::dummy();
    carrierTag = nullptr;
    carrierTagBone = carrierTagIndex = -1;
}

bool Attached_Detached::isCarrierAlive() {
    World* w = World::current();
    return w && w->getEntity(carrier);
}

void Attached_Detached::launch(const MVector3* direction) {
    // Set even when the direction is null or too short; the ship then faces the launchDirection it
    // already had.
    mode = 2;
    if (direction && direction->Length() > VECTOR_TOLERANCE)
        launchDirection = direction->Normalized();
}

void Attached_Detached::setLocalOrientation(const Quaternion* q) {
    // Takes effect even with a null q, which ends a launch and keeps the former localOrientation.
    mode = 1;
    if (q)
        localOrientation = *q;
}

void Attached_Detached::advance() {
    if (!physicsObject || !baseState(physicsObject))
        return;
    PhysicsObject* next = physicsObject->getRecord(TickPhysicsObject::NEXT);
    const PhysicsObject* base = baseState(physicsObject);
    World* w = World::current();
    // Looked up on each tick instead of being held as a pointer, because the carrier may be gone
    // by now.
    Entity* host = w ? w->getEntity(carrier) : nullptr;
    Quaternion pose;
    if (host) {
        float position[3] = {0.0f, 0.0f, 0.0f};
        bool onTag = false;
        // The loaded pair is turned into a tag on the first tick that finds the carrier. It is
        // cleared whatever comes of it, so a missing bone or tag is not searched for again.
        if (!carrierTag && carrierTagBone >= 0) {
            const Body* b = host->getBody();
            const Bone* bone = b ? b->getBone(carrierTagBone) : nullptr;
            carrierTag = bone ? bone->getTag(carrierTagIndex) : nullptr;
            carrierTagBone = carrierTagIndex = -1;
        }
        if (carrierTag)
            onTag = carrierTag->transform(position, &pose, TickPhysicsObject::NEXT);
        // Without a usable tag the ship sits at the carrier's own position and orientation.
        if (!onTag) {
            host->getPosition(position, TickPhysicsObject::NEXT);
            const Quaternion* q = host->getOrientation(TickPhysicsObject::NEXT);
            pose = q ? *q : Quaternion();
        }
        vectorCopyOrZero(next->velocity, nullptr);
        // The carrier's NEXT record is used, so the rider follows this tick's movement only if the
        // carrier has advanced before it.
        host->getVelocity(next->velocity, TickPhysicsObject::NEXT);
        vectorCopyOrZero(next->position, position);
    } else {
        // With no carrier the ship drifts on in a straight line at its last velocity, and forgets
        // the handle so that it does not attach again by itself.
        float velocity[3];
        vectorCopyOrZero(velocity, base->velocity);
        vectorCopyOrZero(next->velocity, velocity);
        vectorAddScaled(next->position, base->position, velocity, tickLength());
        carrier = Handle::dummy();
    }
    if (mode == 2) {
        // facing needs a unit vector, and a direction loaded from a block may have any length.
        next->orientation = facing(launchDirection.Normalized());
    } else {
        // Mode 0 lasts only until the first advance and is saved as 1 after that.
        mode = 1;
        next->orientation = pose.mul(localOrientation);
    }
}

// ---- RollPitchYaw ----

void* RollPitchYaw::create(void* physicsScriptParams) {
    return createModel<RollPitchYaw>(physicsScriptParams);
}

namespace {
int rollPitchYawFields(RollPitchYawFields& m, SavedField* out) {
    const SavedField fields[] = {
        {"throttle", &m.throttle, 1}, {"roll", &m.roll, 1},         {"pitch", &m.pitch, 1},
        {"yaw", &m.yaw, 1},           {"fullRoll", &m.fullRoll, 1}, {"fullPitch", &m.fullPitch, 1},
        {"fullYaw", &m.fullYaw, 1},
    };
    for (int i = 0; i < 7; ++i)
        out[i] = fields[i];
    return 7;
}
} // namespace

RollPitchYaw::RollPitchYaw(Entity* owner, TickPhysicsObject* object, File* file)
    : PhysicsScript(owner, object) {
    kinds |= KIND;
    SavedField fields[7];
    // The table is filled while the arguments are evaluated, hence before readBlock looks at the
    // array, in whatever order the arguments are taken.
    readBlock(file, fields, rollPitchYawFields(*this, fields), ignoreKey);
    attached = 0;
}

RollPitchYaw::RollPitchYaw(const RollPitchYawFields& source, Entity* owner, TickPhysicsObject* object)
    : PhysicsScript(owner, object), RollPitchYawFields(source) {
    kinds |= KIND;
}

PhysicsScript* RollPitchYaw::clone(Entity* newEntity, TickPhysicsObject* object) {
    // Nothing is reset: the copy goes on with the same throttle and rates.
    return new RollPitchYaw(static_cast<const RollPitchYawFields&>(*this), newEntity, object);
}

bool RollPitchYaw::save(File* file) {
    if (!file)
        return false;
    TextLines out(file);
    eachLine(out);
    return true;
}

void RollPitchYaw::eachLine(BehaviourLines& out) {
    SavedField fields[7];
    fieldLines(out, fields, rollPitchYawFields(*this, fields));
}

void RollPitchYaw::advance() {
    if (!physicsObject || !baseState(physicsObject))
        return;
    PhysicsObject* next = physicsObject->getRecord(TickPhysicsObject::NEXT);
    const PhysicsObject* base = baseState(physicsObject);
    const PhysicsObject* current = physicsObject->getRecord(TickPhysicsObject::CURRENT);
    // Each rate goes half of the way to its full value per tick: from 0 towards 1 it runs 0.5,
    // 0.75, 0.875.
    pitch = float((double(fullPitch) + double(pitch)) * 0.5);
    roll = float((double(fullRoll) + double(roll)) * 0.5);
    yaw = float((double(fullYaw) + double(yaw)) * 0.5);
    // The rates are angles per tick; unlike the thrust below, they are not scaled by the tick's
    // length.
    Quaternion p(pitch, 0.0f, 0.0f), y(0.0f, yaw, 0.0f), r(0.0f, 0.0f, roll);
    Quaternion turn = y.mul(p.mul(r));
    Quaternion orientation = current->orientation;
    // The order is the reverse of the one in turned(): the orientation comes first and the turn
    // second. Swapping them gives a different rotation.
    orientation.mul(turn);
    next->orientation = orientation;
    // Taken from the new orientation, so the thrust already follows this tick's turn.
    const MVector3 forward = rotated(orientation, FORWARD);
    const float dt = tickLength();
    vectorAddScaled(next->velocity, base->velocity, forward.Ptr(), dt * throttle);
    // Reads the velocity written on the line before, so these two lines cannot be swapped.
    vectorAddScaled(next->position, base->position, next->velocity, dt);
}

// ---- Speed_Heading ----

void* Speed_Heading::create(void* physicsScriptParams) {
    return createModel<Speed_Heading>(physicsScriptParams);
}

namespace {
enum { SPEED_HEADING_FIELDS = 10 };
// The "glide" row covers two members with one pointer: two words from elapsed on, which takes in
// duration. That is why the assertion below ties their places in the struct together.
int speedHeadingFields(SpeedHeadingFields& m, SavedField* out) {
    const SavedField fields[] = {
        {"speed", &m.speed, 1},
        {"currentHeading", &m.currentHeading, 3},
        {"targetHeading", &m.targetHeading, 3},
        {"agility", &m.agility, 1},
        {"travelSpeed", &m.travelSpeed, 1},
        {"glide", &m.elapsed, 2},
        {"startPosition", &m.startPosition, 3},
        {"targetPosition", &m.targetPosition, 3},
        {"startOrientation", &m.startOrientation, 4},
        {"targetOrientation", &m.targetOrientation, 4},
    };
    for (int i = 0; i < SPEED_HEADING_FIELDS; ++i)
        out[i] = fields[i];
    return SPEED_HEADING_FIELDS;
}
} // namespace

static_assert(offsetof(SpeedHeadingFields, duration) == offsetof(SpeedHeadingFields, elapsed) + 4,
              "the glide line writes elapsed, then duration");

Speed_Heading::Speed_Heading(Entity* owner, TickPhysicsObject* object, File* file)
    : PhysicsScript(owner, object) {
    kinds |= KIND;
    if (const PhysicsObject* current = state(object, TickPhysicsObject::CURRENT)) {
        currentHeading = rotated(current->orientation, FORWARD);
        // Start and target coincide, so until glideTo or a saved block says otherwise there is
        // nowhere to go.
        startPosition = targetPosition = MVector3(current->position);
        startOrientation = targetOrientation = MQuat(current->orientation);
    } else {
        currentHeading = FORWARD;
    }
    targetHeading = currentHeading;
    SavedField fields[SPEED_HEADING_FIELDS];
    // The words may hold any bits, so the test after this uses negated comparisons: a NaN in
    // duration or elapsed fails them too and ends the glide.
    readBlock(file, fields, speedHeadingFields(*this, fields), ignoreKey);
    // A broken glide line is no glide.
    if (!(duration > 0.0f) || !(elapsed >= 0.0f) || elapsed > duration)
        elapsed = duration = 0.0f;
    attached = 0;
}

Speed_Heading::Speed_Heading(const SpeedHeadingFields& source, Entity* owner, TickPhysicsObject* object)
    : PhysicsScript(owner, object), SpeedHeadingFields(source) {
    kinds |= KIND;
}

PhysicsScript* Speed_Heading::clone(Entity* newEntity, TickPhysicsObject* object) {
    // A glide under way is copied whole, so the copy travels the same path from the same moment.
    return new Speed_Heading(static_cast<const SpeedHeadingFields&>(*this), newEntity, object);
}

bool Speed_Heading::save(File* file) {
    if (!file)
        return false;
    TextLines out(file);
    eachLine(out);
    return true;
}

void Speed_Heading::eachLine(BehaviourLines& out) {
    SavedField fields[SPEED_HEADING_FIELDS];
    fieldLines(out, fields, speedHeadingFields(*this, fields));
}

// Writes the same lines as the model's own save, but to any kind of BehaviourLines, so the digest
// takes the words the text has. A model of none of these kinds writes nothing.
void flightModelLines(PhysicsScript* model, BehaviourLines& out) {
    if (Thrust_Heading* t = Thrust_Heading::of(model))
        t->eachLine(out);
    else if (Attached_Detached* a = Attached_Detached::of(model))
        a->eachLine(out);
    else if (RollPitchYaw* r = RollPitchYaw::of(model))
        r->eachLine(out);
    else if (Speed_Heading* s = Speed_Heading::of(model))
        s->eachLine(out);
}

// Only sets targetHeading. The glide in advance does not use it, and without a point or a CURRENT
// record the former heading stays.
void Speed_Heading::setTargetPoint(const MVector3* point) {
    const PhysicsObject* current = state(physicsObject, TickPhysicsObject::CURRENT);
    if (!point || !current)
        return;
    vectorNormalize(targetHeading.Ptr(), (*point - MVector3(current->position)).Ptr());
}

void Speed_Heading::setAvoidPoint(const MVector3* point) {
    setTargetPoint(point);
    targetHeading = -targetHeading;
}

float Speed_Heading::getHeadingErrorDegrees() {
    return angleBetween(currentHeading, targetHeading) * 180.0f / 3.1415927f;
}

void Speed_Heading::getHeading(MVector3* out) {
    const PhysicsObject* current = state(physicsObject, TickPhysicsObject::CURRENT);
    if (out)
        *out = current ? rotated(current->orientation, FORWARD) : FORWARD;
}

void Speed_Heading::glideTo(const MVector3* point, const MVector3* finalHeading, float progress) {
    // A repeated call with the same point returns at once, so a caller may ask on each tick
    // without starting the glide over; a new finalHeading alone changes nothing.
    if (!point || *point == targetPosition)
        return;
    targetPosition = *point;
    MVector3 d = finalHeading ? *finalHeading : MVector3();
    // The final pose is level. A missing or vertical heading ends up facing +Z.
    d.y = 0.0f;
    if (!d.Normalize())
        d = FORWARD;
    targetOrientation.FromDirection(d, MVector3(0.0f, 1.0f, 0.0f));
    // Starts from the latest pose, so a new target given in mid-glide causes no jump.
    if (const PhysicsObject* next = state(physicsObject, TickPhysicsObject::NEXT)) {
        startPosition = MVector3(next->position);
        startOrientation = MQuat(next->orientation);
    }
    duration = (targetPosition - startPosition).Length() / travelSpeed;
    // The time is at least this measure of the turn, so turning on the spot is not instant: 0 for
    // equal orientations, about 0.29 for a quarter turn, 1 for a half turn. Moving 10 at
    // travelSpeed 20 takes 0.5, but with a half turn it takes 1.
    const float turn = std::fabs(targetOrientation.Dot(startOrientation) - 1.0f);
    if (turn > duration)
        duration = turn;
    // progress lets a glide start part of the way along: 0.25 of a duration of 2 gives 0.5. A
    // value outside 0 to 1, or a NaN, starts at the beginning.
    elapsed = progress >= 0.0f && progress <= 1.0f ? progress * duration : 0.0f;
}

void Speed_Heading::advance() {
    // Zero means that no glide was set, and it would also be a division by zero below.
    if (duration == 0.0f || !physicsObject || !baseState(physicsObject))
        return;
    PhysicsObject* next = physicsObject->getRecord(TickPhysicsObject::NEXT);
    const PhysicsObject* current = physicsObject->getRecord(TickPhysicsObject::CURRENT);
    const float dt = tickLength();
    // Held at duration, so c ends at exactly 1: 1.9 plus a tick of 0.2 out of 2 gives 2. Later
    // ticks keep writing the target pose.
    elapsed = elapsed + dt < duration ? elapsed + dt : duration;
    const float c = elapsed / duration;
    const MVector3 p = startPosition + (targetPosition - startPosition) * c;
    MQuat q;
    q.Slerp(startOrientation, targetOrientation, c);
    // Derived from the distance covered, so velocity and position agree, and it falls to zero once
    // the CURRENT record has reached the target.
    const MVector3 v = (p - MVector3(current->position)) / dt;
    vectorCopyOrZero(next->velocity, v.Ptr());
    vectorCopyOrZero(next->rotation, nullptr);
    vectorCopyOrZero(next->position, p.Ptr());
    next->orientation = q;
}
