/*
 * Flies a shot, finds what it meets and turns hits into events of its effect definition.
 * moveSpecific places the next state, and detect searches the path to it, or the space around it
 * for a sphere, so the state must be placed first. detect does not handle a hit itself: it sends
 * the shot a collision message, which update reads and passes to collide, and collide fires an
 * event or ends the shot through die. A dead shot stays at its hit point until its effects have
 * ended; then update removes it.
 */
#include "entities/Projectile.h"

#include "drivers/ISystem.h"
#include "foundation/File.h"
#include "foundation/LineTokens.h"
#include "foundation/collision/MCollisionSkin.h"
#include "foundation/collision/MOcTree.h"
#include "foundation/collision/MSegment.h"
#include "foundation/collision/MSphere.h"
#include "framework/Framework.h"
#include "graphics/GraphicsObject.h"
#include "graphics/body/Body.h"
#include "view/particles/Burst.h"
#include "platform/MessageBox.h"
#include "core/GameState.h"
#include "core/Ship.h"
#include "world/EntityType.h"
#include "world/Messenger.h"
#include "world/SpecificParams.h"
#include "world/World.h"

#include <cstdio>
#include <vector>

using namespace MCore;
using namespace MCore::MCollision;

const char* const Projectile::fieldNames[NUM_FIELDS + 1] = {"onHitDies", "cycleLength", "RUN_TIME_FIELDS",
                                                            "cycleAge", nullptr};

namespace {

bool friendlyTo(int party, Entity* e) {
    GameState* match = GameState::current();
    return match && match->attitude(party, e) == Player::FRIENDLY;
}

Ship* shipOf(Entity* e) {
    return e && (e->getType() & EntityType::SHIP) ? Ship::of(e) : nullptr;
}

// MSG_Collision to the projectile, due this tick, with the hit point when given.
void sendCollision(Handle from, Handle to, const float* point) {
    // a local message copies a whole block of words
    Message::Parameter words[Message::NUM_PARAMETERS] = {};
    if (point)
        for (int i = 0; i < 3; ++i)
            words[i].setFloat(point[i]);
    if (Framework::framework && Framework::framework->messenger)
        Framework::framework->messenger->send(from, to, 0, 0, point ? words : nullptr, -1);
}

const unsigned SKINS = CS_DETAIL | CS_COARSE;

} // namespace

void* Projectile::create(void* specificParams) {
    SpecificParams* p = static_cast<SpecificParams*>(specificParams);
    Projectile* shot = new Projectile(p ? p->entity : nullptr);
    return readNew(shot, p, "Error loading porjectile", "Error creating projectile!");
}

Projectile::Projectile(Entity* owner) : TRecycled<Projectile, WeaponEntity>(owner) {
    initKinds();
}

Projectile::Projectile(const Projectile& proto, Entity* owner)
    : TRecycled<Projectile, WeaponEntity>(proto, owner), state(proto.state),
      mayHitGrowing(proto.mayHitGrowing) {
    for (int i = 0; i < NUM_FIELDS; ++i)
        fields[i] = proto.fields[i];
}

void Projectile::initKinds() {
    static const int32_t KINDS[NUM_FIELDS] = {Field::YES_NO, Field::FLOAT, Field::NONE, Field::FLOAT};
    for (int i = 0; i < NUM_FIELDS; ++i)
        fields[i].init(KINDS[i], 0.0f);
}

SpecificEntity* Projectile::clone(Entity* newEntity) {
    Projectile* copy = new Projectile(*this, newEntity);
    Body* body = newEntity ? newEntity->getBody() : nullptr;
    // Remembers how many graphics objects the body has at cloning; die hides only that many, so
    // objects with a higher index are left as they are.
    copy->hiddenObjects = body ? body->getNumGraphObjs() : 0;
    copy->clearedOnClone = false;
    return copy;
}

Field* Projectile::getFields(int* total, int* definitionCount) {
    *total = NUM_FIELDS;
    *definitionCount = NUM_DEFINITION_FIELDS;
    return fields;
}

// Gives one bit per word by its place in the list: hit_self is 1, hit_enemy at index 2 is 1 << 2 =
// 4, and death is 32. An unknown word gives 0, the value for which die fires nothing.
int Projectile::parseEvent(const char* word) {
    static const char* const WORDS[] = {"hit_self", "hit_friend", "hit_enemy", "hit_point", "birth", "death"};
    for (int i = 0; i < 6; ++i)
        if (LineTokens::sameNoCase(word, WORDS[i]))
            return 1 << i;
    return 0;
}

void Projectile::dumpFields() {
    for (Field& f : fields)
        f.dump();
}

void Projectile::fireEvent(int event, Handle target, int32_t tag, const float* point) {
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
    for (int i = 0; i < 3; ++i)
        c.targetPoint[i] = point ? point[i] : c.parentPoint[i];
    // a homing particle's births and deaths are at its own target
    c.target = particle.translationMethod == Particle::HOMING && (event == BIRTH || event == DEATH)
                   ? particle.params.target
                   : target;
    c.targetTag = tag;
    const Quaternion* q = entity->getOrientation(1);
    forward(q ? *q : Quaternion(), c.inheritedDirection);
    c.word1 = context.word1;
    fireDefinition(event, c);
}

void Projectile::onLaunch() {
    Ship* target = shipOf(find(context.target));
    // Noted once, at launch: if the target is still growing then, counts no longer rules out
    // growing ships for this shot, even after the target has grown.
    mayHitGrowing = target && target->lifeState == Ship::GROWING;
    if (entity && entity->getCollisionType() == Entity::MOVING_POINT && target) {
        ++target->geneTransfer.incoming;
        target->incomingProjectiles.add(entity->getHandle());
        incoming = true;
    }
    state = FLYING;
    // Starts the cycle as already over, so the first hit is accepted at once: with a cycleLength
    // of 2 the age starts at 3, and collide refuses only ages below 2.
    fields[CYCLE_AGE].real.value = fields[CYCLE_LENGTH].real.value + 1.0f;
}

void Projectile::die(int event, Handle at, const float* point) {
    state = DEAD;
    detach();
    // Running effects are shut down before the closing event is fired; the other way round, the
    // effect that event starts would be shut down too.
    entity->shutDownAllEffects();
    entity->stopAllSounds();
    entity->setCollidable(false);
    if (event != 0)
        fireEvent(event, at, -1, point);
    Body* body = entity->getBody();
    for (int i = 0; body && i < hiddenObjects && i < body->getNumGraphObjs(); ++i)
        if (GraphicsObject* g = body->getGraphicsObject(i))
            g->setDrawable(false);
    if (point)
        for (int i = 0; i < 3; ++i)
            hitPoint[i] = point[i];
    else
        entity->getPosition(hitPoint, 2);
    // Takes back the registration made in onLaunch. If the target can no longer be found there is
    // nothing to take back, and clearing the flag keeps the count from being lowered twice.
    if (incoming) {
        if (Ship* target = shipOf(find(context.target))) {
            --target->geneTransfer.incoming;
            target->incomingProjectiles.remove(entity->getHandle(), true);
        }
        incoming = false;
    }
}

bool Projectile::aimPoint(float* out) const {
    if (particle.translationMethod != Particle::HOMING ||
        (particle.dstLocation != Burst::PARENT_POINT && particle.dstLocation != Burst::TARGET_POINT))
        return false;
    return Burst::getPosition(particle.dstLocation, 2, particle.params, out, -1);
}

void Projectile::collide(const Message& m) {
    Handle from = m.sender;
    Entity* x = find(from);
    const bool owner = from == context.owner;
    // A shot that survives its hits takes one per cycle. With a cycleLength of 2, a hit sets the
    // age to 0 and later ones are dropped until it reaches 2, including others read in the same
    // tick.
    if (!fields[ON_HIT_DIES].yesNo && fields[CYCLE_AGE].real.value < fields[CYCLE_LENGTH].real.value)
        return;
    // Contact with the owner is ignored until update has seen the shot clear of it; otherwise a
    // shot could hit its owner while still leaving it.
    if (owner && !leftOwner)
        return;
    if (x && (x->getType() & EntityType::PROJECTILE) && x->getCollisionType() != Entity::SPHERE &&
        x->getPlayer() == entity->getPlayer())
        return;
    int event = owner ? HIT_SELF : friendlyTo(entity->getPlayer(), x) ? HIT_FRIEND : HIT_ENEMY;
    float point[3] = {m.parameters[0].getFloat(), m.parameters[1].getFloat(), m.parameters[2].getFloat()};
    if (fields[ON_HIT_DIES].yesNo)
        die(event, from, point);
    else
        fireEvent(event, from, -1, point);
    fields[CYCLE_AGE].real.value = 0.0f;
}

void Projectile::update() {
    if (!launched || !entity)
        return;
    entity->setMoving(true);
    runModifiers(fields, NUM_DEFINITION_FIELDS);
    // Up to the tick after the last owner change only the birth event is handled: with a change at
    // tick 100, ticks up to 101 end here, before messages, ageing and the arrival test.
    if (SimClock::tickCount() <= entity->getLastOwnerChangeTick() + 1) {
        fireEvent(BIRTH, Handle(), -1, nullptr);
        return;
    }
    if (state == DEAD) {
        if (entity->effectsEnded())
            remove();
        return;
    }
    // Leaving the owner takes an age above LEAVE_AGE and a distance greater than both radii
    // together: with radii of 1 and 5, more than 6. An owner that cannot be found counts as left.
    Entity* owner = find(context.owner);
    if (!owner) {
        leftOwner = true;
    } else if (!leftOwner && record.age > LEAVE_AGE &&
               entity->distanceTo(owner) > entity->getRadius() + owner->getRadius()) {
        leftOwner = true;
    }
    forNewMessages([&](Message& m) {
        if (m.type == 0) {
            // The state is checked for each message, since an earlier one in the same pass may
            // have killed the shot; a later hit is then tagged but has no effect.
            if (state == FLYING)
                collide(m);
        } else if (m.type == WeaponEffectParams::MSG_DIE) {
            if (state == FLYING)
                die(DEATH, Handle(), nullptr);
        } else if (m.type == WeaponEffectParams::MSG_TAKE_DAMAGE) {
            // Damage is dropped when parameter 3 matches the owner's player; once the owner is
            // gone, damage counts whatever that parameter holds.
            if (!owner || m.parameters[3].getInt() != owner->getPlayer())
                hitPoints -= m.parameters[0].getFloat();
        } else {
            return;
        }
        m.tag = 1;
    });
    if (state == DEAD)
        return;
    fields[CYCLE_AGE].real.value += SimClock::tickLength();
    if (!particle.alive || (record.lifetime > 0.0f && record.lifetime < record.age)) {
        die(DEATH, Handle(), nullptr);
        return;
    }
    float aim[3], next[3];
    if (aimPoint(aim)) {
        entity->getPosition(next, 2);
        float d[3] = {next[0] - aim[0], next[1] - aim[1], next[2] - aim[2]};
        // Arrival is a squared distance of at most 1: an offset of (0.6, 0.6, 0.5) gives 0.97 and
        // ends the shot, while (0.6, 0.6, 0.6) gives 1.08 and it flies on.
        if (d[0] * d[0] + d[1] * d[1] + d[2] * d[2] <= 1.0f)
            die(HIT_POINT, Handle(), aim);
    }
}

void Projectile::moveSpecific() {
    if (state == DEAD) {
        ParticleState still = *particle.next;
        for (int i = 0; i < 3; ++i) {
            still.position[i] = hitPoint[i];
            still.velocity[i] = 0.0f;
        }
        placeNext(still);
        return;
    }
    stepParticle();
    placeNext(*particle.next);
}

// Decides what a non-sphere shot can hit, and the order matters. The context's target is accepted
// before the ship rules, so it counts even when friendly or growing. Among other ships, growing
// ones are out unless mayHitGrowing is set, dead ones count for either side, and living ones only
// if not friendly. Other entities must be solid, except sphere projectiles, which count whoever
// owns them.
bool Projectile::counts(Entity* e) const {
    if (!e)
        return false;
    uint32_t type = e->getType();
    if ((type & EntityType::PROJECTILE) && e->getCollisionType() == Entity::SPHERE)
        return true;
    if (e->getHandle() == context.target)
        return true;
    if (type & EntityType::SHIP) {
        Ship* ship = Ship::of(e);
        if (ship && ship->lifeState == Ship::GROWING && !mayHitGrowing)
            return false;
        return (ship && ship->isDead) || !friendlyTo(entity->getPlayer(), e);
    }
    return (type & EntityType::SOLID) != 0;
}

void Projectile::detectWithoutTree() {
    World* world = World::current();
    const bool sphere = entity->getCollisionType() == Entity::SPHERE;
    std::vector<Entity*> all;
    for (auto it = world->dbgGetEntityMapBegin(); it != world->dbgGetEntityMapEnd(); ++it)
        all.push_back(it->second);
    // Walks the copied list from its end. A non-sphere shot stops at the first entity that
    // collides in this order, while a sphere goes on and reports each ship it touches.
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        Entity* e = *it;
        if (e == entity || e->getState() == Entity::DEAD)
            continue;
        if (sphere ? !(e->getType() & EntityType::SHIP) : !counts(e))
            continue;
        float point[3];
        if (!entity->collidesWith(e, point))
            continue;
        if (!sphere) {
            ParticleState at = *particle.next;
            for (int i = 0; i < 3; ++i)
                at.position[i] = point[i];
            placeNext(at);
        }
        sendCollision(e->getHandle(), entity->getHandle(), point);
        if (!sphere)
            return;
    }
}

void Projectile::detect() {
    if (state == DEAD || !entity || !launched)
        return;
    World* world = World::current();
    MOcTree* tree = world ? world->GetCollisionTree() : nullptr;
    if (!tree) {
        detectWithoutTree();
        return;
    }
    if (entity->getCollisionType() == Entity::SPHERE) {
        struct Overlap {
            Entity* self;
            std::vector<int32_t>* seen;
        };
        static std::vector<int32_t> seen;
        seen.clear();
        float p[3];
        entity->getPosition(p, 2);
        MSphere ball(entity->getRadius());
        ball.SetTransform(MMath::MQuat(), MMath::MVector3(p));
        Overlap o{entity, &seen};
        tree->ForAllSkinsOverlap(
            &ball,
            [](MSmartPtr<MCollisionSkin> skin, void* user) {
                Overlap& o = *static_cast<Overlap*>(user);
                Entity* e = skin ? skin->GetOwner() : nullptr;
                if (!e || e == o.self || !(e->getType() & EntityType::SHIP) || !e->isCollidable())
                    return;
                int32_t id = e->getHandle().getId();
                // The search covers detail and coarse skins and calls back per skin, so one ship
                // can turn up more than once; the list of ids keeps it to one message per search.
                for (int32_t s : *o.seen)
                    if (s == id)
                        return;
                o.seen->push_back(id);
                // the shot's own place stands for the point of a sphere's hit
                float at[3];
                o.self->getPosition(at, 2);
                sendCollision(e->getHandle(), o.self->getHandle(), at);
            },
            &o, SKINS);
        return;
    }
    struct Ray {
        Projectile* self;
        float best;
        Entity* hit;
        float point[3];
    };
    float from[3], to[3];
    entity->getPosition(from, 1);
    entity->getPosition(to, 2);
    // The search covers the whole segment from the present position to the next, so a fast shot
    // does not skip an entity lying between the two.
    MSegment path{MMath::MVector3(from), MMath::MVector3(to)};
    Ray r{this, 99999.0f, nullptr, {0, 0, 0}};
    tree->ForAllSkinsIntersection(
        path,
        [](MSmartPtr<MCollisionSkin> skin, const MMath::MVector3& at, float dist, void* user) {
            Ray& r = *static_cast<Ray*>(user);
            Entity* e = skin ? skin->GetOwner() : nullptr;
            // Keeps the nearest entity that counts: hits at distances 7, 3 and 5 leave the one at
            // 3, and on a tie the first reported stays.
            if (!e || dist >= r.best || e == r.self->getEntity() || !e->isCollidable() || !r.self->counts(e))
                return;
            r.best = dist;
            r.hit = e;
            r.point[0] = at.x;
            r.point[1] = at.y;
            r.point[2] = at.z;
        },
        &r, SKINS);
    if (!r.hit)
        return;
    // Pulls the next state back to the hit point and stops it there, so the shot does not end the
    // step beyond what it hit. The hit itself takes effect later, when update reads the message.
    ParticleState at = *particle.next;
    for (int i = 0; i < 3; ++i) {
        at.position[i] = r.point[i];
        at.velocity[i] = 0.0f;
    }
    placeNext(at);
    sendCollision(r.hit->getHandle(), entity->getHandle(), r.point);
}
