/*
 * Turns a table of configurable fields into particles over time, and runs the particles once they
 * exist. load fills the fields and draws the start delays; advance, called per tick, applies the
 * level, works out how many particles are due and leaves the new ones in particles and infos until
 * its next call. update ages, moves and removes a list of such particles, relying on data stored
 * in them and not on the fields of a burst. The location and direction helpers look entities up by
 * handle on each use and report a missing one by returning false, zero or a neutral factor.
 */
#include "view/particles/Burst.h"

#include "foundation/Random.h"
#include "foundation/math/GeomRoutines.h"
#include "foundation/math/Quaternion.h"
#include "framework/Framework.h"
#include "graphics/Bounds.h"
#include "graphics/body/Tag.h"
#include "view/particles/Particle.h"
#include "world/Entity.h"
#include "world/World.h"
#include "foundation/FloatBits.h"

#include <cmath>
#include <cstring>

// The order is shared with DEFAULTS and with the constants that index fields, so a new field must
// go in at the same place in each. The closing entry names the count and lies past the NUM_FIELDS
// fields that init sets up.
const char* const Burst::fieldNames[NUM_FIELDS + 1] = {"geometry",
                                                       "spawnTime",
                                                       "spawnFreq",
                                                       "delay",
                                                       "probability",
                                                       "srcLocation",
                                                       "dstLocation",
                                                       "tagsType",
                                                       "fireDirection",
                                                       "invertFireDirection",
                                                       "spread",
                                                       "spreadFading",
                                                       "distanceCutoff",
                                                       "spawnDistance",
                                                       "distanceRelative",
                                                       "distanceRelPower",
                                                       "elevation",
                                                       "inheritVelocity",
                                                       "fireSpeed",
                                                       "fireSpeedRelative",
                                                       "fireSpeedRelPower",
                                                       "fireAngle",
                                                       "sizeRelative",
                                                       "sizeRelPower",
                                                       "size",
                                                       "fullOpacity",
                                                       "blendMode",
                                                       "color",
                                                       "colorR",
                                                       "colorG",
                                                       "colorB",
                                                       "zOffset",
                                                       "lifetime",
                                                       "dietime",
                                                       "translationMethod",
                                                       "acceleration",
                                                       "homingDistanceRange",
                                                       "homingAngleRange",
                                                       "homingAccuracy",
                                                       "orbitSpeed",
                                                       "orbitAxisType",
                                                       "facing",
                                                       "invertFacing",
                                                       "upVector",
                                                       "invertUpVector",
                                                       "startAngle",
                                                       "rotSpeed",
                                                       "rotAcceleration",
                                                       "scaling",
                                                       "stretch",
                                                       "length",
                                                       "lengthenSpeed",
                                                       "distanceScaling",
                                                       "fadeInMoment",
                                                       "fullOpacityMoment",
                                                       "fadeOutMoment",
                                                       "fading",
                                                       "texSpeed",
                                                       "texSize",
                                                       "texNumFrames",
                                                       "texNumVariants",
                                                       "NUM_FIELDS"};

namespace {

struct Default {
    int32_t kind;
    float value;
};

// Types and defaults, in the order of fieldNames.
const Default DEFAULTS[Burst::NUM_FIELDS] = {
    {5, 0},  {2, 0}, {2, 1}, {4, 0}, {2, 1},   {5, -1}, {5, -1},  {5, 0}, {5, 0}, {3, 0}, {2, 0},
    {3, 1},  {2, 0}, {4, 0}, {5, 0}, {2, 1},   {4, 0},  {1, 100}, {4, 0}, {5, 0}, {2, 1}, {4, 0},
    {5, 0},  {2, 1}, {4, 1}, {4, 1}, {5, 0},   {5, 0},  {4, 1},   {4, 1}, {4, 1}, {2, 0}, {4, 0},
    {4, -1}, {5, 0}, {4, 0}, {2, 0}, {2, 180}, {2, 10}, {4, 0},   {5, 0}, {5, 2}, {3, 0}, {5, 10},
    {3, 0},  {4, 0}, {4, 0}, {4, 0}, {4, 0},   {5, 0},  {4, 1},   {4, 0}, {2, 0}, {4, 0}, {4, 0},
    {4, 0},  {4, 0}, {4, 0}, {4, 1}, {1, 1},   {1, 1}};

float tick() {
    return Framework::framework->getTickLength();
}

// A spawn count from its float, truncated; one beyond MAX_SPAWN either way
// is cut to it, and not a number counts 0, so the conversion stays defined.
int spawnCount(float c) {
    if (c != c)
        return 0;
    const float limit = (float)Burst::MAX_SPAWN;
    return (int)(c > limit ? limit : c < -limit ? -limit : c);
}

// A tag of the entity's tag list; null outside it.
Tag* tagOf(Entity* e, int index) {
    // A null entity is accepted, which lets getPosition and getOrientation pass on a failed lookup
    // without testing it first.
    if (!e || index < 0 || index >= e->getTagLinkCount())
        return nullptr;
    return e->getTagLink(index)->tag;
}

bool isParentKind(int kind) {
    return kind == Burst::PARENT_ENTITY || kind == Burst::PARENT_TAG || kind == Burst::PARENT_TAGS;
}

bool entityPosition(Entity* e, int state, float* out) {
    // An entity without a body counts as having no position, and out is then left unwritten.
    if (!e || !e->hasBody())
        return false;
    e->getPosition(out, state);
    return true;
}

bool entityOrientation(Entity* e, int state, Quaternion* out) {
    // False covers both a missing entity and one that has no orientation; out keeps its old value
    // in either case.
    const Quaternion* q = e ? e->getOrientation(state) : nullptr;
    if (!q)
        return false;
    *out = *q;
    return true;
}

void zero3(float* v) {
    v[0] = v[1] = v[2] = 0.0f;
}

// (0, 0, 1) turned by q.
void forwardOf(const Quaternion& q, float* out) {
    out[0] = 0;
    out[1] = 0;
    out[2] = 1;
    q.rotateVector(out);
}

} // namespace

Burst::Burst() {
    init();
}

Burst::~Burst() {}

// Resets the whole state, so load can run again on a used burst. The carry starts at 1 so that a
// timed burst has a particle due on its first tick even at a low frequency. appliedLevel starts at
// -1 so that the first advance with a level of 0 or more applies it to the fields.
void Burst::init() {
    state = NEW;
    spawnCarry = 1.0f;
    variantCounter = 0;
    appliedLevel = -1;
    std::memset(delays, 0, sizeof delays);
    elapsed = 0.0f;
    params = CarriedParams();
    for (int i = 0; i < NUM_FIELDS; ++i)
        fields[i].init(DEFAULTS[i].kind, DEFAULTS[i].value);
    particles.clear();
    infos.clear();
    sourceCount = 1;
    tagSources = false;
    maxLocRadius = 0.0f;
    errorText[0] = 0;
    ownerWord = 0;
    std::memset(ownerData, 0, sizeof ownerData);
}

int Burst::load(File* file, LoadType type) {
    init();
    const int read = Field::loadFields(file, fields, NUM_FIELDS, fieldNames, type);
    Field::RangeValue& fadeIn = fields[FADE_IN_MOMENT].range;
    Field::RangeValue& full = fields[FULL_OPACITY_MOMENT].range;
    Field::RangeValue& fadeOut = fields[FADE_OUT_MOMENT].range;
    // Puts the lower bounds of the three moments in order, then caps the last at 1. Values of 0.5,
    // 0.2 and 2 become 0.5, 0.5 and 1. The cap is applied last, so fade out stays at 1 even when
    // full opacity lies above it.
    fadeIn.min = std::fmax(fadeIn.min, 0.0f);
    full.min = std::fmax(full.min, fadeIn.min);
    fadeOut.min = std::fmin(std::fmax(fadeOut.min, full.min), 1.0f);
    // The delays are drawn here, before advance applies the real level, so this field is levelled
    // at 1 first. A later change of level does not draw them again.
    fields[DELAY].levelAndModify(1.0f);
    for (float& d : delays)
        d = sample(fields[DELAY]);
    const int src = flagsValue(SRC_LOCATION);
    tagSources = src == PARENT_TAGS || src == TARGET_TAGS;
    return read;
}

namespace {
// Null selects the framework's generator. The variable is shared by all bursts, so a scope affects
// every draw made through random() while it lasts.
Random* scopedRandom = nullptr;
}

Random& Burst::random() {
    return scopedRandom ? *scopedRandom : *Framework::framework->random;
}

// The previous generator is kept so that scopes can nest. They have to end in the reverse order of
// their creation, or the wrong generator would be put back.
Burst::RandomScope::RandomScope(Random* generator) : saved(scopedRandom) {
    scopedRandom = generator;
}

Burst::RandomScope::~RandomScope() {
    scopedRandom = saved;
}

// valueMin is the base and valueMax the size of the random part, not an upper end. A size of 0
// returns before the generator is touched, so a fixed field does not shift the random sequence for
// the draws after it.
float Burst::sample(const Field& field) {
    const float base = field.range.valueMin, spread = field.range.valueMax;
    if (spread == 0.0f)
        return base;
    return coarse(base + random().genFloat(-spread));
}

// Clears the two lowest bits of the float, so a pattern ending in 0111 ends in 0100, and turns
// whatever lies within 0.000001 of zero into plain 0.
float Burst::coarse(float v) {
    v = FloatBits::toFloat(FloatBits::of(v) & ~3u);
    return std::fabs(v) <= 0.000001f ? 0.0f : v;
}

// ---- locations and directions ----

Entity* Burst::getEntity(int kind, const CarriedParams& params) {
    // Point kinds and unknown kinds give null, just as a framework without a world does. Callers
    // can therefore pass a location kind unchecked and test the result alone.
    World* world = Framework::framework->world;
    if (!world)
        return nullptr;
    Handle h;
    if (isParentKind(kind))
        h = params.parent;
    else if (kind == TARGET_ENTITY || kind == TARGET_TAG || kind == TARGET_TAGS)
        h = params.target;
    else
        return nullptr;
    return world->getEntity(h);
}

// Gives the entity's radius raised to power, as a multiplier. Kind 1 takes the parent and other
// nonzero kinds the target; a radius of 2 with power 2 gives 4. Kind 0, a missing entity and power
// 0 all give 1, which leaves the scaled value unchanged.
float Burst::getScalingFactor(int kind, float power, const CarriedParams& params) {
    if (kind == 0)
        return 1.0f;
    Entity* e = getEntity(kind == 1 ? PARENT_ENTITY : TARGET_ENTITY, params);
    if (!e || power == 0.0f)
        return 1.0f;
    const float r = e->getRadius();
    return power == 1.0f ? r : std::pow(r, power);
}

// Returns false when the location cannot be resolved, so out may be used only after true. tagIndex
// matters just for the two kinds that name a group of tags.
bool Burst::getPosition(int kind, int state, const CarriedParams& params, float* out, int tagIndex) {
    switch (kind) {
    case PARENT_ENTITY:
    case TARGET_ENTITY:
        return entityPosition(getEntity(kind, params), state, out);
    case PARENT_TAG:
    case TARGET_TAG: {
        Entity* e = getEntity(kind, params);
        if (!e)
            return false;
        Tag* t = tagOf(e, kind == PARENT_TAG ? params.parentTag : params.targetTag);
        // A missing tag falls back to the position of its entity. getOrientation has no such
        // fallback and fails instead.
        if (!t)
            return entityPosition(e, state, out);
        return t->transform(out, nullptr, state);
    }
    case PARENT_POINT:
        std::memcpy(out, params.parentPoint, sizeof params.parentPoint);
        return true;
    case TARGET_POINT:
        std::memcpy(out, params.targetPoint, sizeof params.targetPoint);
        return true;
    case PARENT_TAGS:
    case TARGET_TAGS: {
        Entity* e = getEntity(kind, params);
        // An index of -1 stands for the group as a whole, which is placed at the entity itself. A
        // real index that matches no tag fails, without falling back to the entity.
        if (tagIndex == -1)
            return entityPosition(e, state, out);
        Tag* t = tagOf(e, tagIndex);
        return t && t->transform(out, nullptr, state);
    }
    default:
        return false;
    }
}

bool Burst::getOrientation(int kind, int state, const CarriedParams& params, Quaternion* out, int tagIndex) {
    switch (kind) {
    case PARENT_ENTITY:
    case TARGET_ENTITY:
        return entityOrientation(getEntity(kind, params), state, out);
    case PARENT_TAG:
    case TARGET_TAG: {
        Tag* t = tagOf(getEntity(kind, params), kind == PARENT_TAG ? params.parentTag : params.targetTag);
        return t && t->transform(nullptr, out, state);
    }
    case PARENT_POINT:
    case TARGET_POINT:
        // A bare point has no orientation of its own, so it gets the reset quaternion and
        // succeeds.
        out->reset();
        return true;
    case PARENT_TAGS:
    case TARGET_TAGS: {
        Entity* e = getEntity(kind, params);
        if (!e)
            return false;
        // For the group as a whole the answer tells just that the entity exists; out is not
        // written. spatialParamsValid depends on this, as it tests the result and ignores the
        // quaternion.
        if (tagIndex == -1)
            return true;
        Tag* t = tagOf(e, tagIndex);
        return t && t->transform(nullptr, out, state);
    }
    default:
        return false;
    }
}

void Burst::getVelocity(int kind, int state, const CarriedParams& params, float* out) {
    // Zero is written first, so a missing entity, or a kind with no velocity such as TARGET_POINT,
    // gives a still result and not an unset one.
    zero3(out);
    if (kind == PARENT_POINT) {
        std::memcpy(out, params.parentPointVelocity, sizeof params.parentPointVelocity);
        return;
    }
    Entity* e = getEntity(kind, params);
    if (e)
        e->getVelocity(out, state);
}

// Resolves a direction kind to a vector whose length is not normalized: toward a location it is
// the full difference, and along a velocity it is the velocity itself. position and velocity may
// be null; kinds that need them then fall back or return false.
bool Burst::getDirection(int kind, bool invert, int state, const CarriedParams& params, const float* position,
                         const float* velocity, float* out, int tagIndex) {
    bool ok = true;
    switch (kind) {
    case INHERITED_DIRECTION:
        std::memcpy(out, params.inheritedDirection, sizeof params.inheritedDirection);
        break;
    case RANDOM_DIRECTION:
        random().genVec(-1.0f, out);
        break;
    case TO_CAMERA:
        break;
    case TO_TARGET_ENTITY:
    case TO_TARGET_TAG:
    case TO_PARENT_ENTITY:
    case TO_PARENT_TAG: {
        // Indexed by the distance from TO_TARGET_ENTITY, so the table depends on the numeric order
        // of the direction kinds. The zeros fill places that the four cases above do not reach;
        // renumbering the kinds means rebuilding the table.
        static const int LOCATION[] = {TARGET_ENTITY, TARGET_TAG, 0, 0, 0, 0, 0, 0,
                                       PARENT_ENTITY, PARENT_TAG};
        float p[3];
        // When the location cannot be resolved, or there is no position to measure from, the
        // direction of travel takes its place. Failure is left for the case where velocity is
        // missing too.
        if (position && getPosition(LOCATION[kind - TO_TARGET_ENTITY], state, params, p, tagIndex)) {
            for (int i = 0; i < 3; ++i)
                out[i] = p[i] - position[i];
        } else if (velocity) {
            std::memcpy(out, velocity, 3 * sizeof(float));
        } else {
            ok = false;
        }
        break;
    }
    case ALONG_VELOCITY:
        if (velocity)
            std::memcpy(out, velocity, 3 * sizeof(float));
        else
            ok = false;
        break;
    case PARENT_FORWARD:
    case TARGET_FORWARD: {
        Quaternion q;
        ok = entityOrientation(getEntity(kind == PARENT_FORWARD ? PARENT_ENTITY : TARGET_ENTITY, params),
                               state, &q);
        if (ok)
            forwardOf(q, out);
        break;
    }
    case PARENT_TAG_Z:
    case TARGET_TAG_Z: {
        const bool parent = kind == PARENT_TAG_Z;
        Quaternion q;
        // With a tag index the orientation comes from that member of the group, and with -1 from
        // the single tag carried in params.
        if (tagIndex != -1)
            ok = getOrientation(parent ? PARENT_TAGS : TARGET_TAGS, state, params, &q, tagIndex);
        else
            ok = getOrientation(parent ? PARENT_TAG : TARGET_TAG, state, params, &q, -1);
        if (ok)
            forwardOf(q, out);
        break;
    }
    case WORLD_UP:
        out[0] = 0;
        out[1] = 1;
        out[2] = 0;
        break;
    default:
        return false;
    }
    // Inverting is skipped after a failure, since out may then hold nothing that was written.
    if (ok && invert)
        for (int i = 0; i < 3; ++i)
            out[i] = -out[i];
    return ok;
}

// ---- spawning ----

bool Burst::spatialParamsValid() const {
    float p[3];
    Quaternion q;
    // The source needs a position and an orientation, the destination a position alone.
    // NO_LOCATION passes for either. Because of the missing fallback in getOrientation, a source
    // tag that no longer exists fails here even though its entity could still give a position.
    const int src = flagsValue(SRC_LOCATION), dst = flagsValue(DST_LOCATION);
    if (src != NO_LOCATION && !(getPosition(src, 0, params, p, -1) && getOrientation(src, 0, params, &q, -1)))
        return false;
    return dst == NO_LOCATION || getPosition(dst, 0, params, p, -1);
}

// Estimates how far from its source a particle can reach, using the upper limits of the fields. It
// reads levelled values, so advance calls it after applying a level. With factors of 1, life 2,
// speed 10, spawn distance 1, elevation 0, size 1 and scaling 0.5, the size part is 2 * 0.5 + 1 =
// 2 and the radius 20 + 1 + 2 = 23.
void Burst::computeMaxLocRadius() {
    const float speedFactor =
        getScalingFactor(flagsValue(FIRE_SPEED_RELATIVE), floatValue(FIRE_SPEED_REL_POWER), params);
    const float distanceFactor =
        getScalingFactor(flagsValue(DISTANCE_RELATIVE), floatValue(DISTANCE_REL_POWER), params);
    const float sizeFactor = getScalingFactor(flagsValue(SIZE_RELATIVE), floatValue(SIZE_REL_POWER), params);
    const float life = rangeLimit(LIFETIME), speedMax = speedFactor * rangeLimit(FIRE_SPEED);
    // The value -1 replaces a radius where none is worked out. One such case is a lifetime of 0
    // with some speed: update does not end such a particle by age, so its path has no fixed end.
    if (flagsValue(STRETCH) == 2 || (life == 0.0f && speedMax > 0.0f)) {
        maxLocRadius = -1.0f;
        return;
    }
    float r = life * rangeLimit(SCALING) + rangeLimit(SIZE);
    if (flagsValue(STRETCH) == 1)
        r = std::fmax(r, life * rangeLimit(LENGTHEN_SPEED) + rangeLimit(LENGTH));
    maxLocRadius = life * speedMax + distanceFactor * (rangeLimit(ELEVATION) + rangeLimit(SPAWN_DISTANCE)) +
                   sizeFactor * r;
}

int Burst::countSources() const {
    // Without tag sources the burst itself is the one source. With them each tag link of the
    // parent is a source, up to MAX_SOURCES, which bounds the index advance uses for delays. A
    // missing parent still gives 1, but sourceMaySpawn then refuses that source.
    if (!tagSources)
        return 1;
    Entity* parent = getEntity(PARENT_ENTITY, params);
    if (!parent)
        return 1;
    const int n = parent->getTagLinkCount();
    return n < MAX_SOURCES ? n : MAX_SOURCES;
}

bool Burst::sourceMaySpawn(int source) const {
    if (!tagSources)
        return true;
    Entity* parent = getEntity(PARENT_ENTITY, params);
    // The index is checked again because the count may have been 1 for a missing parent. A link
    // also has to be enabled and belong to the tag set the burst asks for.
    if (!parent || source >= parent->getTagLinkCount())
        return false;
    const TagLink* link = parent->getTagLink(source);
    return link->enabled && link->tagSet == flagsValue(TAGS_TYPE);
}

void Burst::advance(Particle** lastPerSource) {
    // Clearing drops the pointers without deleting the particles, so the caller must have taken
    // them over before this call. It comes before the check for FINISHED so that a finished burst
    // does not hand out its last particles twice.
    particles.clear();
    infos.clear();
    if (state == FINISHED)
        return;
    // Checked on each call, because an entity or tag may disappear while the burst runs. Failure
    // ends the burst for good; it takes init or load to start it again.
    if (!spatialParamsValid()) {
        state = FINISHED;
        std::strcpy(errorText, "invalid spatial params");
        return;
    }
    // Fields are levelled again when the level differs from the one applied last. The radius is
    // derived from their values and has to follow them.
    if (params.level != (float)appliedLevel) {
        appliedLevel = (int32_t)params.level;
        for (Field& f : fields)
            f.levelAndModify(params.level);
        computeMaxLocRadius();
    }
    state = RUNNING;
    const float dt = tick();
    elapsed += dt;

    int n;
    const float spawnTime = floatValue(SPAWN_TIME), spawnFreq = floatValue(SPAWN_FREQ) * spawnScale;
    if (spawnTime != 0.0f) {
        // The part of a particle left over is carried to the next tick. With dt 0.25, frequency 10
        // and a carry of 1, c is 3.5, so 3 are due and 0.5 remains; the next tick has exactly 3.
        // Whatever spawnCount cuts off at its limit stays in the carry as well.
        const float c = dt * spawnFreq + spawnCarry;
        n = spawnCount(c);
        spawnCarry = c - (float)n;
    } else {
        // With a spawn time of 0 the frequency is a plain count for one single burst, and neither
        // the tick length nor the carry plays a part.
        n = spawnCount(spawnFreq);
    }
    // The factors stay at 1 when nothing is due, as no particle would read them.
    float speedFactor = 1, distanceFactor = 1, sizeFactor = 1;
    if (n > 0) {
        speedFactor =
            getScalingFactor(flagsValue(FIRE_SPEED_RELATIVE), floatValue(FIRE_SPEED_REL_POWER), params);
        distanceFactor =
            getScalingFactor(flagsValue(DISTANCE_RELATIVE), floatValue(DISTANCE_REL_POWER), params);
        sizeFactor = getScalingFactor(flagsValue(SIZE_RELATIVE), floatValue(SIZE_REL_POWER), params);
    }
    sourceCount = countSources();

    Random& generator = random();
    const float probability = floatValue(PROBABILITY);
    for (int i = 0; i < sourceCount; ++i) {
        if (!sourceMaySpawn(i))
            continue;
        // The end of the window is compared with the start of the tick, so a window that opens and
        // closes inside one tick still spawns. With dt 0.25, delay 0.3 and spawn time 0, the
        // second tick covers 0.25 to 0.5 and qualifies. A negative spawn time leaves the window
        // open. The negated test also skips a delay that is not a number.
        if (!(elapsed >= delays[i]) || (spawnTime >= 0.0f && delays[i] + spawnTime < elapsed - dt))
            continue;
        // n is already fixed for this tick, so refilling the carry when a delay runs out takes
        // effect on the next one.
        if (elapsed - dt < delays[i] && delays[i] < elapsed)
            spawnCarry = 1.0f;
        for (int k = 0; k < n; ++k) {
            // The roll is made for each particle, so n is an upper limit per source. At a
            // probability of 1 or more no number is drawn.
            if (probability < 1.0f && generator.genFloat(1.0f) > probability)
                continue;
            Particle* p = new Particle();
            particles.push_back(p);
            infos.push_back(ParticleInfo());
            p->sourceIndex = i;
            p->spawn(*this, i, speedFactor, distanceFactor, sizeFactor);
            // This reference holds only until the next push_back, which may move the elements of
            // infos. The list runs parallel to particles, so both must grow together.
            ParticleInfo& info = infos.back();
            info.age = 0.0f;
            info.lifetime = sampleOf(LIFETIME);
            info.size = p->spawnState.size;
            info.growth = p->scaling;
            info.sourceIndex = i;
            if (lastPerSource && k == n - 1)
                lastPerSource[i] = p;
            *p->current = p->spawnState;
            *p->next = p->spawnState;
            // Both states were just filled from the spawn state, so the updates and the advance
            // between them start from defined values. Their order matters, since advance works on
            // what the first update left behind.
            p->update(1, false, info);
            p->advance();
            p->update(2, false, info);
        }
    }
    // The burst ends once the window of its latest source has passed: with spawn time 1 and delays
    // 0.5 and 2 that is at 3. With no sources it ends at once. A negative spawn time keeps it
    // running until stop is called or the spatial check fails.
    bool finished = spawnTime >= 0.0f;
    for (int i = 0; finished && i < sourceCount; ++i)
        finished = elapsed >= spawnTime + delays[i];
    if (finished)
        state = FINISHED;
}

// Ends spawning and, where the fields ask for it, shortens the life of the particles already out.
// Null entries in the list are skipped.
void Burst::stop(int count, Particle** list, ParticleInfo* infoList) {
    state = FINISHED;
    const bool noDietime = rangeBase(DIETIME) < 0.0f;
    // Without a die time, particles that have a lifetime live it out. Those without one would stay
    // for good, so they go on to the loop and end almost at once.
    if (noDietime && rangeBase(LIFETIME) > 0.0f)
        return;
    for (int i = 0; i < count; ++i) {
        Particle* p = list[i];
        if (!p)
            continue;
        ParticleInfo& info = infoList[i];
        const float d = noDietime ? 0.0f : p->dietime;
        // The new lifetime counts from birth, so the age is included; the 0.01 keeps it above zero
        // for the division below. At age 2 with a die time of 1 it becomes 3.01, and the fade
        // starts at 2 / 3.01, about 0.66 of it, which is the present moment.
        info.lifetime = d + info.age + 0.01f;
        // The particle keeps its opacity and fades from it to nothing.
        p->fadeInMoment = 0.0f;
        p->fullOpacityMoment = 0.0f;
        p->fadeOutMoment = info.age / info.lifetime;
    }
}

// The first count entries must not be null and should come from the same burst, because the first
// particle decides geometry, source, size factor and bounds handling for them all. Removed
// particles are deleted here, so the list must own them. The return value is the number removed,
// and the caller's new count is count minus that.
int Burst::update(int count, Particle** list, ParticleInfo* infoList, UpdateMode mode, RemovalMode removal,
                  bool killOrphans, int sources, int* removedPerSource, Particle**, Bounds* bounds) {
    if (count <= 0)
        return 0;
    const Particle& first = *list[0];
    const bool keepOne = first.geometry == 1 && removal == REMOVE_DYING;
    Entity* source = getEntity(first.srcLocation, first.params);
    const bool collectBounds = bounds && first.translationMethod != Particle::POINT_BOUND;

    std::vector<char> orphaned(sources > 0 ? (size_t)sources : 0, 0);
    if (killOrphans)
        for (int s = 0; s < sources; ++s) {
            // Without the source entity each source is orphaned. Otherwise a source is orphaned
            // when its tag link is gone or disabled.
            if (!source) {
                orphaned[(size_t)s] = 1;
                continue;
            }
            TagLink* link = s < source->getTagLinkCount() ? source->getTagLink(s) : nullptr;
            orphaned[(size_t)s] = !link || !link->enabled;
        }
    const float sizeFactor = first.sizeFactor();
    const float dt = tick();

    std::vector<char> dying((size_t)count, 0);
    for (int i = 0; i < count; ++i) {
        Particle* p = list[i];
        ParticleInfo& info = infoList[i];
        info.age += dt;
        info.size += dt * info.growth * sizeFactor;
        const int s = info.sourceIndex;
        const bool orphan = s >= 0 && s < sources && orphaned[(size_t)s];
        // A lifetime of 0 or less does not expire by age, but such a particle still dies as an
        // orphan or when negative growth takes its size below 0.
        dying[(size_t)i] = orphan || (info.lifetime > 0.0f && info.lifetime <= info.age) || info.size < 0.0f;
        p->update(2, mode != MOVE_AND_LOOKS, info);
    }
    // The particles have been aged and moved by now, but nothing is deleted and no bounds are
    // gathered in this mode.
    if (removal == KEEP_ALL)
        return 0;

    if (keepOne) {
        // For each source the youngest dying particle stays.
        for (int i = 0; i < count; ++i) {
            if (!dying[(size_t)i])
                continue;
            bool youngest = true;
            for (int j = 0; j < count && youngest; ++j)
                if (j != i && dying[(size_t)j] && infoList[j].sourceIndex == infoList[i].sourceIndex &&
                    (infoList[j].age < infoList[i].age || (infoList[j].age == infoList[i].age && j < i)))
                    youngest = false;
            if (youngest)
                dying[(size_t)i] = 0;
        }
    }
    int removed = 0, kept = 0;
    for (int i = 0; i < count; ++i) {
        Particle* p = list[i];
        if (dying[(size_t)i]) {
            const int s = infoList[i].sourceIndex;
            // The counters are added to and not reset, so the caller has to clear them beforehand.
            if (removedPerSource && s >= 0 && s < sources)
                ++removedPerSource[s];
            delete p;
            list[i] = nullptr;
            ++removed;
            continue;
        }
        if (collectBounds)
            p->addToBounds(bounds);
        // Survivors move down over the gaps in both lists, keeping their order and staying paired.
        // kept never passes i, so no entry is overwritten before it is read.
        list[kept] = p;
        infoList[kept] = infoList[i];
        ++kept;
    }
    // The freed tail is nulled because it may still hold pointers to particles that moved down,
    // and a second use would reach them twice.
    for (int i = kept; i < count; ++i)
        list[i] = nullptr;
    return removed;
}
