/*
 * Runs a weapon beam as a state machine that shows itself through effect events. update takes it
 * from START through PREPARING and, if it has a lengthening speed, LENGTHENING to ACTIVE, where it
 * hits its target once per cycle; die sends it to DYING, which ends in removal. The LENGTH field
 * links the parts: update grows it, fits it to the target and shrinks it, and fireEvent turns it
 * into the end point handed to the effect definition.
 */
#include "entities/Beam.h"

#include "foundation/File.h"
#include "foundation/LineTokens.h"
#include "graphics/GraphicsObject.h"
#include "graphics/body/Body.h"
#include "platform/MessageBox.h"
#include "drivers/ISystem.h"
#include "core/GameState.h"
#include "world/SpecificParams.h"

#include <cmath>
#include <cstdio>

// Runs parallel to the kinds in initKinds, so both must change together. RUN_TIME_FIELDS holds no
// value; it marks where the fields that the beam writes while running begin.
const char* const Beam::fieldNames[NUM_FIELDS + 1] = {"prepareTime",     "lenghtenSpeed", "fireOnce",
                                                      "RUN_TIME_FIELDS", "cycleAge",      "activeAge",
                                                      "length",          "fired",         nullptr};

namespace {

float distance(const float* a, const float* b) {
    float d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

} // namespace

void* Beam::create(void* specificParams) {
    SpecificParams* p = static_cast<SpecificParams*>(specificParams);
    Beam* beam = new Beam(p ? p->entity : nullptr);
    return readNew(beam, p, "Error loading beam", "Error creating beam!");
}

Beam::Beam(Entity* owner) : TRecycled<Beam, WeaponEntity>(owner) {
    initKinds();
}

Beam::Beam(const Beam& proto, Entity* owner)
    : TRecycled<Beam, WeaponEntity>(proto, owner), state(proto.state) {
    for (int i = 0; i < NUM_FIELDS; ++i)
        fields[i] = proto.fields[i];
}

void Beam::initKinds() {
    static const int32_t KINDS[NUM_FIELDS] = {Field::FLOAT, Field::FLOAT, Field::YES_NO, Field::NONE,
                                              Field::FLOAT, Field::FLOAT, Field::FLOAT,  Field::YES_NO};
    for (int i = 0; i < NUM_FIELDS; ++i)
        fields[i].init(KINDS[i], 0.0f);
}

SpecificEntity* Beam::clone(Entity* newEntity) {
    Beam* copy = new Beam(*this, newEntity);
    Body* body = newEntity ? newEntity->getBody() : nullptr;
    if (GraphicsObject* g = body && body->getNumGraphObjs() > 0 ? body->getGraphicsObject(0) : nullptr)
        g->setDrawable(false);
    return copy;
}

Field* Beam::getFields(int* total, int* definitionCount) {
    *total = NUM_FIELDS;
    *definitionCount = NUM_DEFINITION_FIELDS;
    return fields;
}

// A word's place gives its bit: hit_enemy, at index 3, gives 8. The order must therefore agree
// with the event constants; an unknown word gives 0.
int Beam::parseEvent(const char* word) {
    static const char* const WORDS[] = {"prepare", "birth", "hit_friend", "hit_enemy", "death"};
    for (int i = 0; i < 5; ++i)
        if (LineTokens::sameNoCase(word, WORDS[i]))
            return 1 << i;
    return 0;
}

void Beam::dumpFields() {
    for (Field& f : fields)
        f.dump();
}

void Beam::fireEvent(int event, Handle target, int32_t tag, const float* point) {
    (void)point;
    if (effectDefinition < 0 || !entity)
        return;
    CarriedParams c;
    c.level = context.level;
    c.word2 = entity->getPlayer();
    c.owner = context.owner;
    entity->getPosition(c.parentPoint, 1);
    c.parent = entity->getHandle();
    c.parentTag = -1;
    entity->getVelocity(c.parentPointVelocity, 1);
    c.word14 = record.age;
    float direction[3];
    forward(particle.current->orientation, direction);
    // The end point follows the beam's orientation and current length, not the target's position,
    // so a beam still lengthening ends short of its target.
    float length = value(LENGTH);
    for (int i = 0; i < 3; ++i) {
        c.targetPoint[i] = c.parentPoint[i] + direction[i] * length;
        c.inheritedDirection[i] = direction[i];
    }
    c.target = target;
    c.targetTag = tag;
    c.word1 = context.word1;
    fireDefinition(event, c);
    // Only a hit counts as fired: a fire-once beam whose prepare or birth
    // event set it would never hit at all.
    if (event & (HIT_FRIEND | HIT_ENEMY))
        fields[FIRED].yesNo = true;
}

// The order matters: the running effects are shut down before DEATH fires, or effects that this
// event starts on the entity would be stopped with them. The event's target is the beam's own
// entity.
void Beam::die() {
    state = DYING;
    detach();
    entity->shutDownAllEffects();
    entity->stopAllSounds();
    fireEvent(DEATH, entity->getHandle(), context.targetTag, nullptr);
}

void Beam::moveSpecific() {
    stepParticle();
    placeNext(*particle.next);
}

void Beam::update() {
    if (!entity)
        return;
    // A particle that is no longer alive takes the beam away directly, with no DEATH event and no
    // DYING state.
    if (!particle.alive) {
        remove();
        return;
    }
    entity->setMoving(true);
    runModifiers(fields, NUM_DEFINITION_FIELDS);
    entity->setDrawable(record.age > 0.1f);
    bool dies = false;
    forNewMessages([&](Message& m) {
        if (m.type == WeaponEffectParams::MSG_DIE) {
            dies = true;
            m.tag = 1;
        } else if (m.type == 0) {
            m.tag = 1;
        }
    });
    // The state test keeps a second message from firing DEATH again. The switch below then runs
    // DYING in this same tick.
    if (dies && state != DYING)
        die();
    const float dt = SimClock::tickLength();
    float here[3], there[3];
    entity->getPosition(here, 1);
    const bool targetExists = targetPosition(context.target, context.targetTag, there);
    const float lifetime = record.lifetime;
    switch (state) {
    case START:
        fireEvent(PREPARE, context.target, context.targetTag, nullptr);
        state = PREPARING;
        break;
    case PREPARING:
        if (record.age > value(PREPARE_TIME)) {
            fireEvent(BIRTH, context.target, context.targetTag, nullptr);
            state = value(LENGHTEN_SPEED) != 0.0f ? LENGTHENING : ACTIVE;
        }
        break;
    // At speed 300 and 15 ticks a second the beam gains 20 a tick: with a target 50 away it
    // reaches 20, 40, then 60, which is cut to 50 as it turns ACTIVE. Without a target it grows
    // until its age passes the lifetime.
    case LENGTHENING:
        fields[LENGTH].real.value += value(LENGHTEN_SPEED) * dt;
        if (targetExists) {
            float d = distance(here, there);
            if (value(LENGTH) >= d) {
                state = ACTIVE;
                fields[LENGTH].real.value = d;
            }
        } else if (lifetime > 0.0f && lifetime < record.age) {
            die();
        }
        break;
    case ACTIVE:
        fields[ACTIVE_AGE].real.value += dt;
        // Once a fire-once beam has hit, this block is skipped, so its length and cycle age stay
        // as they are.
        if (targetExists && (!fields[FIRE_ONCE].yesNo || !fields[FIRED].yesNo)) {
            fields[CYCLE_AGE].real.value += dt;
            if (value(CYCLE_AGE) > CYCLE) {
                Entity* target = find(context.target);
                GameState* match = GameState::current();
                // Without a current match the target counts as an enemy.
                bool friendly = match && match->attitude(entity->getPlayer(), target) == Player::FRIENDLY;
                fireEvent(friendly ? HIT_FRIEND : HIT_ENEMY, context.target, context.targetTag, nullptr);
            }
            fields[LENGTH].real.value = distance(here, there);
            if (value(CYCLE_AGE) > CYCLE)
                fields[CYCLE_AGE].real.value = 0.0f;
        }
        // Counted from activation, so preparing and lengthening use up none of it; a lifetime of 0
        // sets no limit.
        if (lifetime > 0.0f && lifetime < value(ACTIVE_AGE))
            die();
        break;
    case DYING: {
        // The beam shrinks at the speed it grew, or drops to 0 at once if that speed is 0. Removal
        // waits for the effects as well, so those of the DEATH event can play out.
        float speed = value(LENGHTEN_SPEED);
        float length = value(LENGTH) - speed * dt;
        fields[LENGTH].real.value = speed == 0.0f || length < 0.0f ? 0.0f : length;
        if (entity->effectsEnded() && value(LENGTH) == 0.0f)
            remove();
        break;
    }
    default:
        break;
    }
}
