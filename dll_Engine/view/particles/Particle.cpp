/*
 * Builds one particle from a burst's parameters, then works out its movement, size, spin, texture
 * and opacity tick by tick. Three state records take turns as previous, current and next: the
 * owner calls advance() to rotate them, then update(), whose steps read current and write next.
 * Size, texture and opacity follow from the age and the spawn values, while straight and homing
 * movement and the spin build on the tick before. A step that loses its source or a direction, or
 * reaches a size of zero or less, clears alive and leaves removal to the caller. The random draws
 * made here all happen while spawning, and their order matters.
 */
#include "view/particles/Particle.h"

#include "foundation/Random.h"
#include "foundation/math/GeomRoutines.h"
#include "foundation/math/MathConst.h"
#include "framework/Framework.h"
#include "graphics/Bounds.h"
#include "view/particles/Burst.h"

#include <cmath>
#include <cstring>

namespace {

// Compared with plain lengths and with squared ones: against a squared length it stands for a
// length of 0.001, not 0.000001.
const float EPS = 0.000001f;
const float TWO_PI = 2.0f * MMath::PI_F;
// The start and fire angles are given in degrees and converted with this at spawn. rotSpeed and
// orbitSpeed are not converted; they are added to angles in radians.
const float DEG = MMath::PI_F / 180.0f;

float tick() {
    return Framework::framework->getTickLength();
}
// Asked for at each draw and never kept, so that a RandomScope in force decides where the number
// comes from.
Random& generator() {
    return Burst::random();
}

void copy3(float* out, const float* in) {
    std::memcpy(out, in, 3 * sizeof(float));
}

float dot3(const float* a, const float* b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// v / |v|, or zero for a vector of length at most EPS.
void unitOrZero(float* out, const float* v) {
    // Callers pass the same array as out and v, so the length is taken before anything is written.
    const float len = vectorLength(v);
    if (len <= EPS) {
        out[0] = out[1] = out[2] = 0.0f;
        return;
    }
    scaleVector3(out, v, 1.0f / len);
}

Quaternion aboutZ(float angle) {
    // The angle comes first, in radians, then the axis.
    const float aa[4] = {angle, 0, 0, 1};
    Quaternion q;
    q.fromAngleAndAxis(aa);
    return q;
}

// Back into 0 to 2 pi by one step.
float wrapOnce(float a) {
    // One step is enough only while a tick turns by less than a full circle: 6.5 becomes about
    // 0.217 and -0.5 about 5.783.
    if (a >= TWO_PI)
        return a - TWO_PI;
    if (a < 0.0f)
        return a + TWO_PI;
    return a;
}

// For these kinds no direction is looked up: facing and up keep the fixed vectors that spawn()
// gave them.
bool usesOwnDirection(int kind) {
    return kind == Burst::TO_CAMERA || kind == Burst::NO_DIRECTION;
}

// A shape of r in 0..1 by the fading exponent: r^(1 / fading), r for 1, 1 for 0.
float shaped(float r, float fading) {
    if (fading == 0.0f)
        return 1.0f;
    if (fading == 1.0f)
        return r;
    // With r = 0.25, a fading of 2 gives 0.5 and a fading of 0.5 gives 0.0625. The tests above
    // keep a fading of 0 from being divided by.
    return std::pow(r, 1.0f / fading);
}

} // namespace

Particle::Particle() : previous(&states[0]), current(&states[1]), next(&states[2]) {}

// The assignment copies the fields and sets the record pointers, so nothing else needs
// initialising first.
Particle::Particle(const Particle& other) : TRecycled<Particle>() {
    *this = other;
}

Particle& Particle::operator=(const Particle& other) {
    if (this == &other)
        return *this;
    // The whole object is copied byte by byte. A member that owned memory would end up shared by
    // both particles, so none may be added without changing this.
    std::memcpy(static_cast<void*>(this), static_cast<const void*>(&other), sizeof(Particle));
    pointStatesAtOwnRecords(other);
    return *this;
}

void Particle::pointStatesAtOwnRecords(const Particle& other) {
    // After the byte copy the pointers still lead into the other particle's records. Their index
    // there is carried over to this particle's array; otherwise updating the copy would write into
    // the original.
    previous = &states[other.previous - other.states];
    current = &states[other.current - other.states];
    next = &states[other.next - other.states];
}

int Particle::destinationKind() const {
    // A target tag in the carried context, -1 meaning none, overrides the destination from the
    // definition.
    return params.targetTag != -1 ? Burst::TARGET_TAG : dstLocation;
}

int Particle::fireDirectionFunctionKind() const {
    return params.targetTag != -1 ? Burst::TO_TARGET_TAG : fireDirectionKind;
}

float Particle::speedFactor() const {
    return Burst::getScalingFactor((int)fireSpeedRelative, fireSpeedRelPower, params);
}

float Particle::sizeFactor() const {
    return Burst::getScalingFactor(sizeRelative, sizeRelPower, params);
}

// The opening of a spawn: the fixed parameters, then their samples in their
// fixed order.
void Particle::spawnOpening(Burst& b, int source) {
    params = b.params;
    sourceIndex = source;
    geometry = b.flagsValue(Burst::GEOMETRY);
    srcLocation = b.flagsValue(Burst::SRC_LOCATION);
    dstLocation = b.flagsValue(Burst::DST_LOCATION);
    fireDirectionKind = b.flagsValue(Burst::FIRE_DIRECTION);
    translationMethod = b.flagsValue(Burst::TRANSLATION_METHOD);
    fireSpeedRelative = (float)b.flagsValue(Burst::FIRE_SPEED_RELATIVE);
    fireSpeedRelPower = b.floatValue(Burst::FIRE_SPEED_REL_POWER);
    zOffset = b.floatValue(Burst::Z_OFFSET);
    facingKind = b.flagsValue(Burst::FACING);
    invertFacing = b.yesNo(Burst::INVERT_FACING);
    upKind = b.flagsValue(Burst::UP_VECTOR);
    invertUp = b.yesNo(Burst::INVERT_UP_VECTOR);
    sizeRelative = b.flagsValue(Burst::SIZE_RELATIVE);
    sizeRelPower = b.floatValue(Burst::SIZE_REL_POWER);
    stretch = b.flagsValue(Burst::STRETCH);
    distanceScaling = b.floatValue(Burst::DISTANCE_SCALING);
    color = b.flagsValue(Burst::COLOR);
    texNumFrames = b.intValue(Burst::TEX_NUM_FRAMES);
    texNumVariants = b.intValue(Burst::TEX_NUM_VARIANTS);
    orbitAxisType = b.flagsValue(Burst::ORBIT_AXIS_TYPE);
    // These are read only while homing, so for other methods the fields are left unset here.
    if (translationMethod == HOMING) {
        homingDistanceRange = b.floatValue(Burst::HOMING_DISTANCE_RANGE);
        homingAngleRange = b.floatValue(Burst::HOMING_ANGLE_RANGE);
        homingAccuracy = b.floatValue(Burst::HOMING_ACCURACY);
    }
    // From here on the order of the lines is part of the simulation: moving, adding or dropping a
    // sample shifts the random numbers of everything spawned afterwards. The conditional samples
    // depend only on the definition.
    dietime = b.sampleOf(Burst::DIETIME);
    acceleration = b.sampleOf(Burst::ACCELERATION);
    if (translationMethod == POINT_BOUND)
        orbitSpeed = b.sampleOf(Burst::ORBIT_SPEED);
    rotSpeed = b.sampleOf(Burst::ROT_SPEED);
    rotAcceleration = b.sampleOf(Burst::ROT_ACCELERATION);
    scaling = b.sampleOf(Burst::SCALING);
    lengthenSpeed = b.sampleOf(Burst::LENGTHEN_SPEED);
    fullOpacity = b.sampleOf(Burst::FULL_OPACITY);
    fadeInMoment = b.sampleOf(Burst::FADE_IN_MOMENT);
    fullOpacityMoment = b.sampleOf(Burst::FULL_OPACITY_MOMENT);
    fadeOutMoment = b.sampleOf(Burst::FADE_OUT_MOMENT);
    fading = b.sampleOf(Burst::FADING);
    if (color == 2) {
        colorR = b.sampleOf(Burst::COLOR_R);
        colorG = b.sampleOf(Burst::COLOR_G);
        colorB = b.sampleOf(Burst::COLOR_B);
    }
    texSpeed = b.sampleOf(Burst::TEX_SPEED);
    texSize = b.sampleOf(Burst::TEX_SIZE);
    // No variants counts as one, so the step stays defined.
    if (texNumVariants > 0) {
        // The counter lives in the burst, so successive particles take the variants in turn: with
        // 4 variants they get 0, 0.25, 0.5, 0.75 and then 0 again.
        texVariant = (float)b.variantCounter / (float)texNumVariants;
        b.variantCounter = (b.variantCounter + 1) % texNumVariants;
    } else {
        texVariant = 0.0f;
        b.variantCounter = 0;
    }
}

// The steps build on each other: the fire direction needs the position, and facing and up need
// both position and velocity.
void Particle::spawn(Burst& b, int source, float speedFac, float distanceFac, float sizeFac) {
    // 1. Fixed parameters; the samples in their fixed order.
    spawnOpening(b, source);

    // 2. Position.
    float sourcePos[3] = {0, 0, 0};
    Burst::getPosition(srcLocation, 0, params, sourcePos, sourceIndex);
    float u[3];
    generator().genVec(-1.0f, u);
    unitOrZero(u, u);
    scaleVector3(spawnOffset, u, b.sampleOf(Burst::SPAWN_DISTANCE) * distanceFac);
    // Elevation goes into the third component alone, whatever the random direction: a distance of
    // 0 and an elevation of 2 at factor 1 give the offset (0, 0, 2).
    spawnOffset[2] += b.sampleOf(Burst::ELEVATION) * distanceFac;
    copy3(orbitOffset, spawnOffset);
    addVector3(spawnState.position, sourcePos, spawnOffset);

    // 3. Velocity.
    float sourceVelocity[3];
    // Without a parent entity the velocity carried for the parent point stands in.
    if (Burst::getEntity(Burst::PARENT_ENTITY, params))
        Burst::getVelocity(Burst::PARENT_ENTITY, 0, params, sourceVelocity);
    else
        copy3(sourceVelocity, params.parentPointVelocity);
    float dir[3] = {0, 0, 0};
    Burst::getDirection(fireDirectionFunctionKind(), b.yesNo(Burst::INVERT_FIRE_DIRECTION), 0, params,
                        spawnState.position, sourceVelocity, dir, sourceIndex);
    Quaternion q;
    q.fromDirection(dir, nullptr);
    const float angleBase = b.rangeBase(Burst::FIRE_ANGLE), angleSpread = b.rangeSpread(Burst::FIRE_ANGLE);
    // The tilt leans the shot away from the fire direction, and the random turn about z picks the
    // side it leans to, so shots scatter in a cone. With no angle set, neither number is drawn.
    if (angleBase > 0.0f || angleSpread > 0.0f) {
        q.mul(aboutZ(generator().genFloat(TWO_PI)));
        const float tilt = (angleBase + generator().genFloat(-angleSpread)) * DEG;
        const float aa[4] = {tilt, 1, 0, 0};
        Quaternion aboutX;
        aboutX.fromAngleAndAxis(aa);
        q.mul(aboutX);
    }
    // The shot is laid along z, then q turns it to the fire direction.
    localVelocity[0] = 0;
    localVelocity[1] = 0;
    localVelocity[2] = b.sampleOf(Burst::FIRE_SPEED) * speedFac;
    q.rotateVector(localVelocity);
    float* v = spawnState.velocity;
    if (translationMethod == POINT_BOUND) {
        addVector3(v, sourceVelocity, localVelocity);
        Quaternion so;
        // The spawn velocity is already stored in world terms. localVelocity is then turned into
        // the source's own frame, because the point-bound update rotates the offset by the
        // source's orientation every tick.
        if (Burst::getOrientation(srcLocation, 0, params, &so, sourceIndex)) {
            so.conjugate();
            so.rotateVector(localVelocity);
        }
    } else {
        // Three decimal digits are three weights: hundreds for the parent, tens for the target,
        // units for inheriting nothing. 211 gives (2 * parent + target) / 4.
        const int weights = b.intValue(Burst::INHERIT_VELOCITY);
        const float h = (float)(weights / 100 % 10), t = (float)(weights / 10 % 10),
                    w = (float)(weights % 10);
        float parentV[3], targetV[3];
        Burst::getVelocity(Burst::PARENT_ENTITY, 0, params, parentV);
        Burst::getVelocity(Burst::TARGET_ENTITY, 0, params, targetV);
        // All three weights 0 inherits nothing rather than dividing by zero.
        const float sum = h + t + w;
        for (int i = 0; i < 3; ++i)
            v[i] = (sum != 0.0f ? (h * parentV[i] + t * targetV[i]) / sum : 0.0f) + localVelocity[i];
        // Homing steers from the velocity itself, and sets speed and fireDirection only if it
        // loses its destination.
        if (translationMethod != HOMING) {
            speed = vectorLength(v);
            scaleVector3(fireDirection, v, 1.0f / (speed != 0.0f ? speed : 1.0f));
            // Stored without the factor, because the straight update multiplies by speedFactor()
            // again on every tick.
            speed /= speedFac;
        }
    }

    // 4. Orientation.
    spinAngle = b.sampleOf(Burst::START_ANGLE) * DEG;
    spawnState.spin = aboutZ(spinAngle);
    // Drawn for every particle, orbiting or not, so it always takes its place in the sequence.
    orbitPhase = generator().genFloat(TWO_PI);
    if (usesOwnDirection(facingKind)) {
        const float f[3] = {0, 0, 1};
        copy3(spawnState.facing, f);
    } else {
        Burst::getDirection(facingKind, invertFacing, 0, params, spawnState.position, v, facingDirection,
                            sourceIndex);
        copy3(spawnState.facing, facingDirection);
    }
    if (usesOwnDirection(upKind)) {
        const float up[3] = {0, 1, 0};
        copy3(spawnState.up, up);
    } else {
        Burst::getDirection(upKind, invertUp, 0, params, spawnState.position, v, upDirection, sourceIndex);
        copy3(spawnState.up, upDirection);
    }
    spawnState.orientation.reset();
    // Needs two real directions; otherwise the orientation stays as reset() leaves it.
    if (!usesOwnDirection(facingKind) && !usesOwnDirection(upKind))
        spawnState.orientation.fromDirection(spawnState.facing, spawnState.up);
    orbitAxis[0] = 0;
    orbitAxis[1] = 1;
    orbitAxis[2] = 0;
    if (translationMethod == POINT_BOUND && std::fabs(orbitSpeed) > EPS) {
        float r[3];
        generator().genVec(-1.0f, r);
        const float n2 = dot3(spawnOffset, spawnOffset);
        if (spawnOffset[0] != 0.0f || spawnOffset[1] != 0.0f || spawnOffset[2] != 0.0f) {
            // r is the point relative to the source; its part in the plane
            // through the source with normal spawnOffset.
            const float k = dot3(r, spawnOffset) / n2;
            for (int i = 0; i < 3; ++i)
                orbitAxis[i] = r[i] - spawnOffset[i] * k;
        }
    }

    // 5. Size.
    spawnState.size = b.sampleOf(Burst::SIZE) * sizeFac;
    lengthReached = false;
    spawnState.length = b.sampleOf(Burst::LENGTH) * sizeFac;

    // 6. Opacity.
    if (b.rangeSpread(Burst::LIFETIME) != 0.0f)
        (void)generator().genFloat(1.0f);
    // The number is thrown away on purpose of order: without this draw all later ones would shift.
    spawnState.opacity = 0.0f;
    spawnState.texOffset = 0.0f;
    alive = true;
}

void Particle::update(int state, bool skipLooks, ParticleInfo& info) {
    // Movement and size run even when looks are skipped, since either can end the particle's life.
    translate(state, info);
    updateSize(info);
    if (skipLooks)
        return;
    if (geometry != 1)
        updateOrientation(state);
    updateTexCoords(info);
    updateOpacity(info);
}

void Particle::advance() {
    // The oldest record is reused as next and starts as a copy of current, so whatever an update
    // leaves untouched keeps its last value. Must run before update().
    ParticleState* oldPrevious = previous;
    previous = current;
    current = next;
    next = oldPrevious;
    *next = *current;
}

void Particle::addToBounds(Bounds* bounds) const {
    // Length counts only for stretched particles: size 1 and length 3 reach 3 each way when
    // stretched, otherwise 1. The box only grows, so the caller must set it up first.
    const float r = (stretch != 0 && current->length > current->size) ? current->length : current->size;
    for (int i = 0; i < 3; ++i) {
        bounds->min[i] = std::fmin(bounds->min[i], current->position[i] - r);
        bounds->max[i] = std::fmax(bounds->max[i], current->position[i] + r);
    }
}

void Particle::translate(int state, const ParticleInfo& info) {
    switch (translationMethod) {
    case HOMING:
        updateTranslation_HOMING(state, info);
        break;
    case POINT_BOUND:
        updateTranslation_POINT_BOUND(state, info);
        break;
    default:
        updateTranslation_STRAIGHT(state, info);
        break;
    }
}

void Particle::updateTranslation_STRAIGHT(int, const ParticleInfo&) {
    // Once the speed has fallen below zero the particle stands still for good, as acceleration is
    // no longer added.
    if (speed < 0.0f) {
        next->velocity[0] = next->velocity[1] = next->velocity[2] = 0.0f;
        copy3(next->position, current->position);
        return;
    }
    // Added once per tick without the tick length, unlike in follow().
    speed += acceleration;
    scaleVector3(next->velocity, fireDirection, speed * speedFactor());
    vectorAddScaled(next->position, current->position, next->velocity, tick());
}

void Particle::updateTranslation_HOMING(int state, const ParticleInfo& info) {
    const int kind = destinationKind();
    float target[3], targetVelocity[3];
    if (kind != Burst::NO_LOCATION && Burst::getPosition(kind, state, params, target, sourceIndex)) {
        Burst::getVelocity(kind, state, params, targetVelocity);
        if (homingDistanceRange > 0.0f &&
            pointToPointDistance(target, current->position) >= homingDistanceRange)
            return;
        follow(target, targetVelocity);
        return;
    }
    // The destination is gone: straight on at the last speed, for good.
    translationMethod = STRAIGHT;
    // next still holds the last velocity, copied there by advance().
    speed = vectorLength(next->velocity);
    unitOrZero(fireDirection, next->velocity);
    acceleration = speed < 1.0f ? 1.0f : 0.0f;
    updateTranslation_STRAIGHT(state, info);
}

void Particle::follow(const float* target, const float* targetVelocity) {
    float rel[3], to[3];
    for (int i = 0; i < 3; ++i) {
        rel[i] = current->velocity[i] - targetVelocity[i];
        to[i] = target[i] - current->position[i];
    }
    // For accuracies from 0 up, k runs from 0.001 towards 0.201; an accuracy of 10 gives 0.101.
    const float k = homingAccuracy * 0.02f / (homingAccuracy * 0.1f + 1.0f) + 0.001f;
    float a[3], p[3] = {0, 0, 0}, b[3];
    unitOrZero(a, to);
    if (lengthSquared3(rel) > EPS) {
        // Splits the velocity relative to the target: p is the sideways part, which would make the
        // particle miss, and b points against it.
        const float along = dot3(rel, a);
        for (int i = 0; i < 3; ++i)
            p[i] = rel[i] - a[i] * along;
    }
    unitOrZero(b, p);
    scaleVector3(b, b, -1.0f);
    // f stays below 1 and grows with the sideways speed: k = 0.101 and a sideways speed of 10 give
    // m = 1.01 and f of about 0.5, so steering is split evenly between closing in and cancelling
    // drift.
    const float m = vectorLength(p) * k, f = m / (m + 1.0f);
    float steer[3];
    for (int i = 0; i < 3; ++i)
        steer[i] = a[i] + (b[i] - a[i]) * f;
    // A steer of no length (on the target itself) stays zero.
    unitOrZero(steer, steer);
    scaleVector3(steer, steer, acceleration);
    const float dt = tick();
    // Velocity first: the position moves by the new velocity, so swapping these lines changes the
    // path.
    vectorAddScaled(next->velocity, current->velocity, steer, dt);
    vectorAddScaled(next->position, current->position, next->velocity, dt);
}

void Particle::updateTranslation_POINT_BOUND(int state, const ParticleInfo& info) {
    float sourcePos[3];
    Quaternion sourceOrientation;
    if (!Burst::getPosition(srcLocation, state, params, sourcePos, sourceIndex) ||
        !Burst::getOrientation(srcLocation, state, params, &sourceOrientation, sourceIndex)) {
        alive = false;
        return;
    }
    float o[3];
    // Uses the offset stored by the call before, at first the spawn offset; the line after the
    // rotation stores the one for the next call.
    copy3(o, orbitOffset);
    sourceOrientation.rotateVector(o);
    vectorAddScaled(orbitOffset, spawnOffset, localVelocity, info.age);
    const float dt = tick();
    if (std::fabs(orbitSpeed) > EPS) {
        orbitPhase = wrapOnce(orbitPhase + dt * orbitSpeed);
        float axis[3];
        // Type 1 uses the axis drawn at spawn, so the orbit keeps its plane; other types look
        // their axis up on each tick.
        if (orbitAxisType == 1) {
            copy3(axis, orbitAxis);
        } else if (!Burst::getDirection(orbitAxisType, false, state, params, current->position,
                                        current->velocity, axis, sourceIndex)) {
            alive = false;
            return;
        }
        float aa[4] = {orbitPhase, 0, 0, 0};
        unitOrZero(aa + 1, axis);
        Quaternion turn;
        turn.fromAngleAndAxis(aa);
        turn.rotateVector(o);
    }
    addVector3(next->position, sourcePos, o);
    // A displacement shorter than 0.001 keeps the old velocity, so directions taken from it do not
    // vanish when the particle rests.
    float d[3];
    for (int i = 0; i < 3; ++i)
        d[i] = next->position[i] - current->position[i];
    // The displacement over one tick is the velocity: divided by the tick.
    if (lengthSquared3(d) > EPS)
        scaleVector3(next->velocity, d, 1.0f / dt);
    else
        copy3(next->velocity, current->velocity);
}

void Particle::updateSize(const ParticleInfo& info) {
    const float factor = sizeFactor();
    // Computed from the age rather than added up, so no rounding error builds up over the ticks.
    next->size = scaling * info.age * factor + spawnState.size;
    if (next->size <= 0.0f)
        alive = false;
    if (stretch != 2) {
        next->length = lengthenSpeed * info.age * factor + spawnState.length;
        return;
    }
    float v[3];
    // Kind 1 is the random direction: the one stored at spawn is used again, so it stays the same.
    if (facingKind == 1) {
        copy3(v, facingDirection);
    } else if (!Burst::getDirection(facingKind, invertFacing, 2, params, current->position, current->velocity,
                                    v, sourceIndex)) {
        alive = false;
        return;
    }
    const float d = vectorLength(v);
    // The length grows until it spans the facing vector, then follows it for good. With d = 10 and
    // 4 per unit of age from 0, ages 1, 2 and 3 give 4, 8 and 10.
    if (!lengthReached && lengthenSpeed != 0.0f) {
        next->length = lengthenSpeed * info.age * factor + spawnState.length;
        if (next->length >= d) {
            next->length = d;
            lengthReached = true;
        }
    } else {
        next->length = d;
    }
}

void Particle::updateTexCoords(const ParticleInfo& info) {
    const int n = texNumFrames;
    if (n < 2) {
        next->texOffset = spawnState.texOffset - texSpeed * info.age;
        return;
    }
    // Without a speed the frames are spread over the lifetime: 4 frames at half the lifetime give
    // frame 2, offset 0.5. The cap below matters at the very end, where the division would give
    // frame 4.
    if (texSpeed == 0.0f && info.lifetime > 0.0f) {
        int frame = (int)(info.age / info.lifetime * (float)n);
        if (frame > n - 1)
            frame = n - 1;
        next->texOffset = (float)frame / (float)n;
    } else {
        // The cast drops the fraction, so the offset jumps by whole frames: 4 frames at age 1 and
        // speed 0.6 give 2.4, hence 2 / 4.
        next->texOffset = (float)(int)((float)n * info.age * texSpeed) / (float)n;
    }
}

void Particle::updateOpacity(const ParticleInfo& info) {
    const bool hasLifetime = info.lifetime > 0.0f;
    // Without a lifetime the moments are compared with the age itself, and the particle never
    // fades out.
    const float t = hasLifetime ? std::fmin(info.age / info.lifetime, 1.0f) : info.age;
    const float o = fullOpacity;
    float opacity;
    if (t <= fadeInMoment) {
        opacity = fullOpacityMoment != 0.0f ? 0.0f : o;
    } else if (t < fullOpacityMoment) {
        // Reached only when the full moment lies after the fade-in moment, so the divisor is
        // positive. Opacity 0.8 with moments 0 and 0.4 gives 0.2 at t = 0.1 and fading 1.
        opacity = o * shaped((t - fadeInMoment) / (fullOpacityMoment - fadeInMoment), fading);
    } else if (hasLifetime && t > fadeOutMoment) {
        // A fading of 0 must give 0 here, not the 1 of shaped(), so that the particle stays
        // visible to its end. As t is at most 1, a fade-out moment of 1 never gets here and never
        // divides by zero.
        const float g = fading == 0.0f ? 0.0f : shaped((t - fadeOutMoment) / (1.0f - fadeOutMoment), fading);
        opacity = o * (1.0f - g);
    } else {
        opacity = o;
    }
    next->opacity = opacity;
}

void Particle::updateOrientation(int state) {
    float* facing = next->facing;
    if (facingKind == 1) {
        copy3(facing, facingDirection);
    } else if (!usesOwnDirection(facingKind)) {
        float f[3];
        if (Burst::getDirection(facingKind, invertFacing, state, params, current->position, current->velocity,
                                f, sourceIndex))
            copy3(facing, f);
        else
            alive = false;
    }
    unitOrZero(facing, facing);
    float* up = next->up;
    if (upKind == 1) {
        copy3(up, upDirection);
    } else if (!usesOwnDirection(upKind)) {
        float u[3];
        if (Burst::getDirection(upKind, invertUp, state, params, current->position, current->velocity, u,
                                sourceIndex))
            copy3(up, u);
        else
            alive = false;
    }
    unitOrZero(up, up);
    const float dt = tick();
    // The speed changes before the angle does, so acceleration already counts in this tick.
    rotSpeed = Burst::coarse(rotSpeed + dt * rotAcceleration);
    spinAngle = wrapOnce(spinAngle + rotSpeed * dt);
    if (std::fabs(spinAngle) <= EPS)
        next->spin.reset();
    else
        next->spin = aboutZ(spinAngle);
    // With a direction to the camera the orientation is left alone, and the turn is available only
    // in spin.
    if (facingKind != Burst::TO_CAMERA && upKind != Burst::TO_CAMERA) {
        next->orientation.fromDirection(facing, up);
        if (spinAngle != 0.0f)
            next->orientation.mul(next->spin);
    }
}
