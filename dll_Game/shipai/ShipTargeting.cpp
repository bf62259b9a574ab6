// Targeting, ranges and pursuit: the one target a ship keeps, the band of
// distances each order wants, the line of fire of a mount and the actions
// that move toward, brake before and shoot at the target.
#include "shipai/ShipScript.h"

#include "shipai/FlightModels.h"
#include "core/AIReply.h"
#include "core/AIRequest.h"

#include "core/Weapon.h"
#include "entities/WeaponEntity.h"
#include "foundation/collision/MCollisionSkin.h"
#include "foundation/collision/MEllipsoid.h"
#include "foundation/math/MGeometry.h"
#include "foundation/math/MVector3.h"
#include "foundation/math/Quaternion.h"
#include "graphics/Bounds.h"
#include "graphics/body/Tag.h"
#include "graphics/physics/SimClock.h"
#include "graphics/physics/TickPhysicsObject.h"
#include "core/GameState.h"
#include "world/Filter.h"
#include "core/Player.h"
#include "core/AIRequest.h"
#include "core/Ship.h"
#include "world/Entity.h"
#include "world/EntityType.h"
#include "world/PhysicsScript.h"
#include "graphics/Effect.h"
#include "world/World.h"
#include "foundation/math/Transcendental.h"

#include <algorithm>
#include <cmath>

using MMath::MVector3;

namespace {

// SHIP_TYPE and SHOT_TYPE_BITS are masks tested with & against an entity's type, and a shot may
// have any of the four bits 0xF0. INVADE_ORDER is a plain code compared for equality with the
// current order.
enum { SHIP_TYPE = 1, SHOT_TYPE_BITS = 0xF0, INVADE_ORDER = 26 };
const float DEG = 3.14159265f / 180.0f;

// Turns a stored handle into an entity for immediate use. Null comes back when there is no world
// or the handle is a dummy, so callers must test the result on each pass instead of keeping the
// pointer.
Entity* resolve(const Handle& h) {
    World* w = World::current();
    Handle copy = h;
    return w && !copy.isDummy() ? w->getEntity(copy) : nullptr;
}

float tickLength() {
    return SimClock::tickLength();
}

bool collisionWorld() {
    World* w = World::current();
    return w && w->IsCollisionInfoAvailable();
}

// The radius of a skin: the larger of its ellipsoid's first and third axes.
bool skinRadius(Entity* e, float* out) {
    MCore::MCollision::MCollisionSkin* skin = e->getCoarseSkin();
    const MCore::MCollision::MEllipsoid* ell = skin ? skin->Ellipsoid() : nullptr;
    if (!ell)
        return false;
    // Only x and z are compared, so a tall but narrow ellipsoid does not widen the radius: axes 4,
    // 30, 6 give 6.
    const MVector3 r = ell->GetRadius();
    *out = std::max(r.x, r.z);
    return true;
}

float distance(const float* a, const float* b) {
    const float d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

// Asks the target's behaviour which of its tags to aim at.
Tag* askAimTag(Entity* self, Entity* target) {
    AIScript* script = target->getAIScript();
    if (!script)
        return nullptr;
    AIRequest request;
    request.sender = self->getHandle();
    request.code = ShipScript::MSG_GIVE_ME_TAG;
    request.words[0] = 14;
    request.words[1] = -1;
    // The answer names the tag by its index in the target's tag links.
    AIReply reply(self->getHandle());
    // A refused request and a target without a script both end as null. Callers then aim at the
    // target's position instead of at a tag.
    if (!script->handleRequest(&request, &reply))
        return nullptr;
    const int index = reply.result1;
    // The index was chosen by another entity's script, so it is checked against the target's own
    // link count before it is used.
    if (index < 0 || index >= target->getTagLinkCount())
        return nullptr;
    return target->getTagLink(index)->tag;
}

// A wreck that has begun to decay or rise again: it is gone for good.
bool shipSpent(const Ship* s) {
    return s->getEntity() && s->getEntity()->getState() == Entity::DEAD;
}

// Gives -1 for a null tag as well as for one that is not linked to the entity. The loop condition
// tests the tag, so a null never matches an empty link.
int tagIndexOf(Entity* e, const Tag* tag) {
    for (int i = 0; tag && i < e->getTagLinkCount(); ++i)
        if (e->getTagLink(i)->tag == tag)
            return i;
    return -1;
}

// Berserk victims: living ships.
class BerserkFilter : public Filter {
public:
    bool test(Entity* e) override {
        Ship* s = Ship::of(e);
        return s && !s->isDead;
    }
};

} // namespace

// Two index spaces meet here: weaponRecords is indexed by weapon, while weaponBlocks is indexed by
// the record's runningWeapon. The ship's own block wins when it is valid, so its values override
// the shared table. Without one the table entry is returned, and a null ship or bad index gives
// null.
const Weapon* ShipScript::weaponBlock(int weapon) const {
    if (!ship || weapon < 0 || weapon >= Attribute::MAX_WEAPONS)
        return nullptr;
    const int running = ship->weaponRecords[weapon].runningWeapon;
    if (running >= 0 && running < Attribute::MAX_WEAPONS && ship->weaponBlocks[running].valid)
        return &ship->weaponBlocks[running];
    return Attribute::getWeapon(weapon);
}

// Gives the centre distance at which two bodies are taken to touch. Two skins simply add up their
// radii. If either lacks one, avoidance radii are used with a margin of 1.25 * 1.05, so radii 10
// and 30 give 40 * 1.3125 = 52.5.
float ShipScript::clearance(Entity* a, Entity* b) {
    if (!a || !b)
        return 0.0f;
    float ra, rb;
    if (skinRadius(a, &ra) && skinRadius(b, &rb))
        return ra + rb;
    float size = b->getAvoidanceRadius();
    Ship* sb = Ship::of(b);
    if (sb && sb->category == Ship::STATION)
        if (const Bounds* bounds = b->getBounds()) {
            const float hx = (bounds->max[0] - bounds->min[0]) / 2.0f;
            const float hz = (bounds->max[2] - bounds->min[2]) / 2.0f;
            // A station counts with the shorter half side of its box in the ground plane, scaled,
            // and not with its avoidance radius. A box of 80 by 40 at scale 1 gives 20, which lets
            // ships come close to its long sides.
            size = std::min(hx, hz) * b->getProtoScaling() * b->getInstScaling();
        }
    return (a->getAvoidanceRadius() + size) * 1.25f * 1.05f;
}

// Replaces the target and takes a snapshot of how it stood at that moment: dead or not, attitude,
// invaded or not. validateTarget later compares the live target with this snapshot, so the fields
// must be written together here.
void ShipScript::setTarget(const Handle& h) {
    combat.target.handle = h;
    Entity* t = resolve(h);
    combat.target.tag = nullptr;
    // A handle that resolves to nothing clears the target and returns early. Clearance, owner,
    // attitude and kind keep their former values, so they mean something only while the handle is
    // not a dummy.
    if (!t) {
        combat.target.handle.setDummy();
        combat.target.wasDead = -1;
        combat.target.state = -1;
        combat.target.typeBits = -1;
        return;
    }
    combat.target.handle = t->getHandle();
    combat.target.clearance = clearance(entity, t);
    combat.target.typeBits = int32_t(t->getType());
    combat.target.owner = t->getPlayer();
    GameState* match = GameState::current();
    combat.target.attitude = match ? int32_t(match->attitude(entity->getPlayer(), t)) : 0;
    combat.target.kind = -1;
    if (Ship* ts = (t->getType() & SHIP_TYPE) ? Ship::of(t) : nullptr) {
        combat.target.wasDead = ts->isDead ? 1 : 0;
        // Kind 7 marks a ship already being invaded when chosen, 6 one that was not. Only kind 6
        // can later be lost because an invasion began.
        combat.target.kind = ts->beingInvaded ? 7 : 6;
        if (t != entity)
            combat.target.tag = askAimTag(entity, t);
    } else {
        combat.target.wasDead = 0;
    }
    combat.target.state = 2;
    flight.targetDistance = t == entity ? 0.0f : entity->distanceTo(t);
}

// Rechecks the kept target against the snapshot from setTarget, drops it when it no longer
// qualifies, and refreshes the aim tag and weapon slots. It leaves state 3 for a target that was
// lost and -1 when there was none to begin with.
bool ShipScript::validateTarget() {
    Entity* t = resolve(combat.target.handle);
    bool valid = false;
    if (t) {
        // The old tag pointer is dropped before anything else and asked for again only if the
        // target holds, so no tag outlives its target here.
        combat.target.tag = nullptr;
        bool lost = false;
        Ship* ts = (t->getType() & SHIP_TYPE) ? Ship::of(t) : nullptr;
        if (ts) {
            GameState* match = GameState::current();
            const int attitude =
                match ? int(match->attitude(entity->getPlayer(), t)) : combat.target.attitude;
            const bool spent = shipSpent(ts);
            // Death loses the target only if it was alive when chosen. A ship picked as a wreck
            // has wasDead 1 and stays valid until it is spent, which the separate test below
            // handles.
            if ((ts->isDead || spent) && combat.target.wasDead == 0)
                lost = true;
            else if (attitude > combat.target.attitude)
                lost = true;
            else if (ts->beingInvaded && combat.target.kind == 6 &&
                     (!orders.current || orders.current->code != INVADE_ORDER))
                lost = true;
            if (spent)
                lost = true;
        }
        // A target the player cannot see is lost, with two exceptions: the ship itself, and a ship
        // still being created, which may have no visibility yet.
        if (!lost && t->getVisibility(entity->getPlayer()) <= 0.0f && t != entity &&
            !(ts && ts->lifeState == Ship::BEING_CREATED))
            lost = true;
        if (lost) {
            // The remembered enemy is compared before the target handle is made a dummy; in the
            // reverse order the match would never be found.
            if (ship && ship->rememberedEnemy == combat.target.handle)
                ship->rememberedEnemy.setDummy();
            combat.target.handle.setDummy();
            combat.target.typeBits = -1;
            combat.target.state = 3;
        } else {
            valid = true;
            if (ts && t != entity)
                combat.target.tag = askAimTag(entity, t);
        }
    } else {
        // A target that vanished is lost; none at all is no target.
        combat.target.state = combat.target.handle.isDummy() ? -1 : 3;
        if (ship && !combat.target.handle.isDummy() && ship->rememberedEnemy == combat.target.handle)
            ship->rememberedEnemy.setDummy();
        combat.target.handle.setDummy();
        combat.target.tag = nullptr;
        combat.target.typeBits = -1;
    }
    if (ship) {
        Ship* ts = t && valid ? Ship::of(t) : nullptr;
        // True only when both ships have dock state 5. It is written on every validation, so
        // losing the target also resets it.
        ship->openSpace = ts && ship->dockState == 5 && ts->dockState == 5;
    }
    aimWeaponSlotsAtTarget();
    combat.target.lastValidationTick = SimClock::tickCount();
    return valid;
}

void ShipScript::aimWeaponSlotsAtTarget() {
    combat.slotTarget = combat.target.handle;
    combat.slotAimMode = 2;
}

// Works out the near and far distance for one mode and stores them in the given order entry, or in
// flight when entry is null. Some modes need a valid target, and an early return leaves the
// previous band as it was.
void ShipScript::computeRange(int mode, OrderEntry* entry, bool) {
    combat.rangeMode = mode;
    combat.rangeEntry = entry;
    Entity* t = resolve(combat.target.handle);
    const bool needs = mode == 1 || mode == 2 || mode == 4 || mode == 7 || mode == 8 || mode == 10 ||
                       mode == 11 || mode == 13 || mode == 16;
    if (needs && !hasValidTarget())
        return;
    if (mode < 0 || mode > 16 || mode == 9)
        return;
    const float own = entity->getAvoidanceRadius();
    const float other = t ? t->getAvoidanceRadius() : 0.0f;
    const float c = t ? clearance(entity, t) : 0.0f;
    // The stored band is loaded first, so a case that sets only part of it would keep the rest.
    float nearR = entry ? entry->nearRange : flight.nearDistance;
    float farR = entry ? entry->farRange : flight.farDistance;
    const int numWeapons = std::min(Attribute::getNumWeapons(), int(Attribute::MAX_WEAPONS));
    // A weapon index from the order: outside the table the band stays.
    const Weapon* indexed = nullptr;
    if (mode == 4 || mode == 6) {
        const int w = entry ? entry->intArg(0) : -1;
        if (!ship || w < 0 || w >= numWeapons || !ship->weaponRecords[w].present)
            return;
        indexed = weaponBlock(w);
        if (!indexed)
            return;
    }
    // A new band makes an earlier arrival meaningless, so both flags are cleared. The returns
    // above come before this point and leave them alone.
    flight.arrived = false;
    flight.steerStopped = false;
    switch (mode) {
    case 0:
        nearR = farR = 0.0f;
        break;
    case 1:
        nearR = c;
        farR = c + 50.0f;
        break;
    case 2:
        if (collisionWorld()) {
            nearR = c;
            farR = c + 200.0f;
            break;
        } else {
            // The band must suit every enabled weapon of type 0 at once: the largest minimum and
            // the smallest maximum. The 300 applies only when no such weapon exists, because the
            // first one found replaces it even if it reaches farther.
            float largestMin = 0.0f, smallestMax = 300.0f;
            bool any = false;
            for (int w = 0; ship && w < numWeapons; ++w) {
                const Attribute& r = ship->weaponRecords[w];
                const Weapon* b = weaponBlock(w);
                if (!r.present || !r.enabled || !b || int(b->value(Weapon::WEAPON_TYPE)) != 0)
                    continue;
                largestMin = std::max(largestMin, b->value(Weapon::MIN_RANGE));
                smallestMax =
                    any ? std::min(smallestMax, b->value(Weapon::MAX_RANGE)) : b->value(Weapon::MAX_RANGE);
                any = true;
            }
            // The near edge never falls below the clearance, so ships do not touch. With own
            // radius 10, minimum 0, maximum 150 and clearance 40 the band is 40 to 160. If the
            // weapons leave no room, 20 units are opened beyond the near edge.
            nearR = std::max(own + largestMin, c);
            farR = own + smallestMax;
            if (farR < nearR)
                farR = nearR + 20.0f;
        }
        break;
    case 3:
        if (collisionWorld()) {
            nearR = 0.0f;
            farR = 200.0f;
        } else {
            float largest = 0.0f, smallestMax = 10000.0f;
            for (int w = 0; ship && w < numWeapons; ++w) {
                const Weapon* b = weaponBlock(w);
                if (!ship->weaponRecords[w].present || !b)
                    continue;
                // Here the area effect radius also pushes the near edge outward, and every present
                // weapon counts, enabled or not.
                largest =
                    std::max({largest, b->value(Weapon::MIN_RANGE), b->value(Weapon::GLOBAL_AOE_RADIUS)});
                smallestMax = std::min(smallestMax, b->value(Weapon::MAX_RANGE));
            }
            nearR = largest;
            farR = smallestMax;
        }
        break;
    case 4:
        // The smaller of minimum range and clearance is taken, so this mode may let the ship come
        // closer than the weapon's own minimum.
        nearR = std::min(indexed->value(Weapon::MIN_RANGE), c);
        farR = indexed->value(Weapon::MAX_RANGE);
        if (!(farR > nearR))
            farR = nearR + 20.0f;
        break;
    case 5:
        for (int w = 0; ship && w < numWeapons; ++w) {
            const Weapon* b = weaponBlock(w);
            const Attribute& r = ship->weaponRecords[w];
            // This mode only raises specialRange to the longest reach among enabled weapons of
            // type 1. It returns without storing a band, so the movement distances stay as they
            // were.
            if (r.present && r.enabled && b && int(b->value(Weapon::WEAPON_TYPE)) == 1)
                combat.specialRange = std::max(combat.specialRange, b->value(Weapon::MAX_RANGE));
        }
        return;
    case 6:
        nearR = indexed->value(Weapon::MIN_RANGE);
        // Both radii are taken off the maximum so that the bodies stay well within reach. Minimum
        // 50, maximum 300 and radii 20 and 30 give a band of 50 to 250.
        farR = indexed->value(Weapon::MAX_RANGE) - (other + own);
        if (farR < nearR)
            farR = nearR + 20.0f;
        break;
    case 7:
    case 13:
        nearR = 0.0f;
        farR = t ? c + 200.0f : 200.0f;
        break;
    case 8:
    case 10:
        nearR = 0.0f;
        // Scales with the target's size: a target of radius 30 and a ship of radius 10 give a far
        // edge of 100.
        farR = 3.0f * other + own;
        break;
    case 11:
        nearR = 1.0f;
        farR = other + 100.0f;
        break;
    case 12:
        nearR = farR = ship ? ship->weaponRange : 0.0f;
        break;
    case 14:
        nearR = 0.0f;
        farR = 200.0f;
        break;
    case 15:
        nearR = 1.0f;
        farR = own + 70.0f;
        break;
    case 16:
        nearR = farR = c;
        break;
    default:
        return;
    }
    if (entry) {
        entry->nearRange = nearR;
        entry->farRange = farR;
    } else {
        flight.nearDistance = nearR;
        flight.farDistance = farR;
    }
}

// Tests whether a mount can fire at a point and yields the direction to fire in. Reason is -1 for
// yes, 0 for out of range and 1 for outside the arc. If the weapon or mount is invalid it returns
// false at once and writes neither output.
bool ShipScript::canAim(int weapon, int mount, const float* point, Tag* tag, bool arcCheck, float* direction,
                        int* reason) const {
    const Weapon* b = weaponBlock(weapon);
    if (!ship || !b || mount < 0 || mount >= int(ship->weaponTags.size()) || mount >= Ship::MAX_WEAPON_TAGS)
        return false;
    float aim[3] = {0.0f, 0.0f, 0.0f};
    Quaternion frame;
    // A tag that yields a position wins over the given point; the point is the fallback when the
    // tag is null or its transform fails.
    if (!(tag && tag->transform(aim, &frame, TickPhysicsObject::NEXT)) && point)
        for (int i = 0; i < 3; ++i)
            aim[i] = point[i];
    float from[3] = {};
    Quaternion pose;
    Tag* mountTag = ship->weaponTags[mount].tag;
    // Without a usable mount tag the shot is reckoned from the ship's own position and
    // orientation.
    if (!mountTag || !mountTag->transform(from, &pose, TickPhysicsObject::NEXT)) {
        entity->getPosition(from, TickPhysicsObject::NEXT);
        if (const Quaternion* q = entity->getOrientation(TickPhysicsObject::NEXT))
            pose = *q;
    }
    float forward[3] = {0.0f, 0.0f, 1.0f};
    pose.rotateVector(forward);
    const float d = distance(from, aim);
    float out[3] = {forward[0], forward[1], forward[2]};
    bool ok = true;
    int why = -1;
    // At practically zero distance there is no direction to compute, and the division below would
    // fail. The mount's forward direction is then returned as a success.
    if (d > 0.000001f) {
        Entity* t = resolve(combat.target.handle);
        const float c = t ? combat.target.clearance : entity->getAvoidanceRadius();
        const float to[3] = {(aim[0] - from[0]) / d, (aim[1] - from[1]) / d, (aim[2] - from[2]) / d};
        // Clearance widens the range at both ends, since distances run between centres. Minimum
        // 20, maximum 200, clearance 40 and factor 1 accept distances above -20 and below 240.
        if (!(d > b->value(Weapon::MIN_RANGE) - c &&
              d < c + b->value(Weapon::MAX_RANGE) * combat.weaponRangeFactor)) {
            ok = false;
            why = 0;
        } else if (!arcCheck) {
            std::copy(to, to + 3, out);
        } else {
            // Rounding can push the product of two unit vectors slightly past 1, outside the
            // domain of acos, hence the clamp.
            const float dot =
                std::max(-1.0f, std::min(1.0f, forward[0] * to[0] + forward[1] * to[1] + forward[2] * to[2]));
            const float g = MMath::acos(dot) / DEG;
            const float h = ship->technology == Ship::ORGANID ? 7.0f : 20.0f;
            // Within h degrees of forward the shot goes straight at the point. Farther out, up to
            // the allowed deviation plus h, it leaves h degrees off forward on the target's side.
            // With h 20 and deviation 60, a target at 50 degrees gets a 20 degree launch, and one
            // at 80 is refused.
            if (g < h) {
                std::copy(to, to + 3, out);
            } else if (g < b->value(Weapon::ALLOWED_TARGET_DEVIATION) * combat.weaponArcFactor + h) {
                // forward turned toward the aim point by h degrees
                MVector3 f(forward), a(to);
                // Removing the part along forward leaves the sideways part. Normalised, it spans
                // with forward the plane of the turn, so cosine and sine of h give a unit
                // direction.
                MVector3 side = a - f * dot;
                side.Normalize();
                MVector3 turned = f * MMath::cos(h * DEG) + side * MMath::sin(h * DEG);
                out[0] = turned.x;
                out[1] = turned.y;
                out[2] = turned.z;
            } else {
                ok = false;
                why = 1;
            }
        }
    }
    if (direction)
        std::copy(out, out + 3, direction);
    if (reason)
        *reason = why;
    return ok;
}

float ShipScript::sensorRange() const {
    return ship ? ship->weaponRange : 0.0f;
}

// Starts from the ship's weaponRange, so the result never exceeds it. With no enabled weapon of
// type 0 that value is returned unchanged, and without a ship the result is 0.
float ShipScript::shortestWeaponRange() const {
    float r = sensorRange();
    const int numWeapons = std::min(Attribute::getNumWeapons(), int(Attribute::MAX_WEAPONS));
    for (int w = 0; ship && w < numWeapons; ++w) {
        const Attribute& a = ship->weaponRecords[w];
        const Weapon* b = weaponBlock(w);
        if (a.present && a.enabled && b && int(b->value(Weapon::WEAPON_TYPE)) == 0)
            r = std::min(r, b->value(Weapon::MAX_RANGE));
    }
    return r;
}

// Does nothing unless explicitAttack has fired successfully and set weaponsEngaged. Each block
// with a work target is then given the ship itself as target, as explicitAttack does for a busy
// weapon with no mount left.
void ShipScript::releaseWeapons() {
    if (!ship || !combat.weaponsEngaged)
        return;
    const Handle self = entity->getHandle();
    for (int w = 0; w < Attribute::MAX_WEAPONS; ++w)
        if (!ship->weaponBlocks[w].workTarget.isDummy())
            ship->sendOrderToTarget(w, self);
    combat.slotTarget.setDummy();
    combat.slotAimMode = 0;
    combat.weaponsEngaged = false;
}

void ShipScript::releaseDisabledWeapons() {
    if (!ship)
        return;
    for (int w = 0; w < Attribute::MAX_WEAPONS; ++w) {
        const Attribute& a = ship->weaponRecords[w];
        const int running = a.runningWeapon;
        // The record is found by weapon index, but the order takes the block index from
        // runningWeapon; mixing the two would address another weapon.
        if (a.present && !a.enabled && running >= 0 && running < Attribute::MAX_WEAPONS &&
            !ship->weaponBlocks[running].workTarget.isDummy())
            ship->sendOrderToTarget(running, entity->getHandle());
    }
}

// ---- top speed ----

void ShipScript::setSpeedLimit(float v) {
    flight.slowMoveSpeed = v;
    flight.slowMove = true;
    PhysicsScript* m = entity->getPhysicsScript();
    // Speed values are steps of ten around a base of 80: 0 gives 80, 2 gives 100, and -8 gives 0.
    // The clamp at -8 keeps the top speed from going negative. Without thrust heading fields only
    // the flight values change.
    if (ThrustHeadingFields* th = Thrust_Heading::of(m))
        th->topSpeed = 10.0f * std::max(v, -8.0f) + 80.0f;
}

// Undoes setSpeedLimit by deriving the top speed from the ship's steering speed again. It
// overwrites topSpeed, so any raise has to come after it.
void ShipScript::updateMaxSpeed() {
    flight.slowMove = false;
    PhysicsScript* m = entity->getPhysicsScript();
    if (ThrustHeadingFields* th = Thrust_Heading::of(m))
        th->topSpeed = 10.0f * std::max(ship ? ship->steering.speed : 0.0f, -8.0f) + 80.0f;
}

float ShipScript::getMaxSpeed() const {
    PhysicsScript* m = entity->getPhysicsScript();
    return m ? m->getTopSpeed() : 0.0f;
}

void ShipScript::setEngineEffects(float speed) {
    // The engines are the ship's "jet" effects; they glow with the level.
    flight.engineLevel = flight.onTrajectory ? 2 : (speed > 0.0f ? 2 : 1);
    if (ship)
        ship->setEngineLevel(flight.engineLevel == 2 ? Effect::ENGINE_THRUST : Effect::ENGINE_IDLE);
}

void ShipScript::noteLongRangeHit(Entity* attacker, int weapon, float amount) {
    GameState* match = GameState::current();
    if (!match || !attacker || weapon < 0 || weapon >= Attribute::getNumWeapons() ||
        weapon >= Attribute::MAX_WEAPONS)
        return;
    const int own = entity->getPlayer(), theirs = attacker->getPlayer();
    // Both player numbers index fixed arrays of the match, so either being out of range ends the
    // call before the record is touched.
    if (own < 0 || own >= GameState::MAX_PARTIES || theirs < 0 || theirs >= GameState::MAX_PARTIES)
        return;
    Player::LongRangeRecord& r = match->players[own].longRangeAttacks[theirs];
    if (r.state != -1)
        return;
    const Weapon* b = Attribute::getWeapon(weapon);
    // Only hits from more than 400 units away count, and only by weapons of type 2 with carrier
    // type 1.
    if (!b || entity->distanceTo(attacker) <= 400.0f || int(b->value(Weapon::WEAPON_TYPE)) != 2 ||
        int(b->value(Weapon::CARRIER_TYPE)) != 1)
        return;
    // Amounts add up over several hits until they reach 1. Hits of 0.4 give 0.4, 0.8 and 1.2, so
    // the third one records the attacker and its position, and the sum is capped at 1.
    r.accumulated += amount;
    if (r.accumulated >= 1.0f) {
        r.state = -1;
        attacker->getPosition(r.position, 1);
        r.accumulated = 1.0f;
        r.attacker = attacker->getHandle();
        r.noticed = true;
    }
}

// ---- formation path ----

void ShipScript::followFormationPath() {
    float p[3] = {};
    entity->getPosition(p, 1);
    const MVector3 P(p), F(flight.formation.point), L(flight.formation.refA), Q(flight.formation.refB),
        D(flight.destination);
    MVector3 S(flight.formation.anchor);
    auto setDestination = [&](const MVector3& v) {
        flight.destination[0] = v.x;
        flight.destination[1] = v.y;
        flight.destination[2] = v.z;
    };
    auto raiseTopSpeed = [&]() {
        PhysicsScript* m = entity->getPhysicsScript();
        if (ThrustHeadingFields* th = Thrust_Heading::of(m))
            th->topSpeed = std::max(th->topSpeed, flight.formation.speed);
    };
    // When anchor and point coincide, the ship is equally far from both, so one of the two
    // branches below always returns. The code after them can therefore rely on S and F being
    // different points.
    const bool sameStart = (S - F).Length() == 0.0f;
    const float pf = (P - F).Length(), sp = (S - P).Length(), lp = (L - P).Length(), lq = (L - Q).Length();
    if (flight.formation.pathActive && pf >= sp && (!sameStart || lp < lq)) {
        // Inverts the formula in setSpeedLimit so that the top speed becomes the formation speed:
        // 120 gives 4, and 10 * 4 + 80 is 120 again.
        setSpeedLimit((flight.formation.speed - 80.0f) / 10.0f);
        setDestination(F);
        return;
    }
    if (pf <= sp || (sameStart && lp >= lq)) {
        // The order matters: updateMaxSpeed resets the top speed, then raiseTopSpeed lifts it to
        // at least the formation speed. Swapped, the lift would be lost.
        updateMaxSpeed();
        raiseTopSpeed();
        setDestination(F);
        return;
    }
    if (!flight.formation.line) {
        raiseTopSpeed();
        // An anchor more than 6 units from the point is visited first, with hold set. A nearer one
        // is skipped and the ship heads for the point directly.
        if ((S - F).Length() > 6.0f) {
            setDestination(S);
            flight.formation.hold = true;
        } else if ((D - F).Length() > 6.0f) {
            setDestination(F);
        }
        const float df = (D - F).Length();
        // Small drifts of the point are followed too, but a destination within 1 unit of it is
        // left alone.
        if (df > 1.0f && df < 6.0f)
            setDestination(F);
        return;
    }
    // The anchor moves to the ship's nearest spot on the line from anchor to point, and is stored
    // so that the next call starts from it.
    S = MMath::MGeometry::ProjectPointOnLine(P, S, F);
    flight.formation.anchor[0] = S.x;
    flight.formation.anchor[1] = S.y;
    flight.formation.anchor[2] = S.z;
    PhysicsScript* m = entity->getPhysicsScript();
    // Once within 6 units of the line the ship gets top speed 0 and turns toward the point, taken
    // at height 0.
    if ((P - S).Length() < 6.0f && m) {
        if (ThrustHeadingFields* th = Thrust_Heading::of(m))
            th->topSpeed = 0.0f;
        MVector3 toward(F.x, 0.0f, F.z);
        m->setTargetPoint(&toward);
    }
    setDestination(S);
    flight.formation.onLine = true;
}

// ---- the pursuit actions ----

void ShipScript::moveTo(int id) {
    Action& a = actions[id];
    if (a.stopping)
        return;
    // The first pass only clears the flags; steering begins on the next one. A launch in progress
    // then holds the steering back.
    if (a.starting) {
        a.starting = false;
        flight.arrived = false;
        return;
    }
    if (isActionRunning(LAUNCHING))
        return;
    const float still[3] = {0.0f, 0.0f, 0.0f};
    steerTo(flight.destination, still, nullptr, true);
    if (flight.inRange)
        flight.arrived = true;
}

void ShipScript::halting(int id) {
    Action& a = actions[id];
    if (a.stopping) {
        flight.steerStopped = true;
        flight.halted = false;
        return;
    }
    if (a.starting) {
        // While this returns true, starting stays set, so the next pass asks again and braking
        // begins only after it gives way.
        if (leaveCarrierFirst(HALTING, false))
            return;
        a.starting = false;
    }
    steerHalt();
    float v[3] = {};
    entity->getVelocity(v, TickPhysicsObject::NEXT);
    // Below 0.1 units of speed the ship counts as halted. turningOnly waits for this flag before
    // it turns.
    flight.halted = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]) < 0.1f;
}

// Steers toward the target's aim point and reports the outcome in the target state: 4 once
// arrived, 5 while still on the way. explicitAttack reads that state to decide whether the
// distance has to be checked before firing.
void ShipScript::chase(int id) {
    Action& a = actions[id];
    if (a.stopping) {
        flight.steerStopped = true;
        return;
    }
    if (a.starting) {
        if (isActionRunning(LAUNCHING))
            return;
        a.starting = false;
    }
    Entity* t = resolve(combat.target.handle);
    if (!hasValidTarget() || !t)
        return;
    float aim[3] = {};
    t->getPosition(aim, TickPhysicsObject::NEXT);
    if (combat.target.tag) {
        float at[3] = {};
        Quaternion q;
        if (combat.target.tag->transform(at, &q, TickPhysicsObject::NEXT)) {
            // Only x and z come from the tag. The height stays that of the target itself, so a
            // high or low tag does not pull the ship up or down.
            aim[0] = at[0];
            aim[2] = at[2];
        }
    }
    Ship* ts = (t->getType() & SHIP_TYPE) ? Ship::of(t) : nullptr;
    // For a target that is not a ship the height is dropped to 0, unless an attack or production
    // from the target is running.
    if (!ts && !isActionRunning(ATTACK) && !isActionRunning(PRODUCE_SHIP_FROM_TARGET))
        aim[1] = 0.0f;
    flight.formation.hold = false;
    float velocity[3] = {};
    t->getVelocity(velocity, TickPhysicsObject::NEXT);
    const float* escortThrust = ts && !ts->steering.immobile ? ts->steering.lastThrust : nullptr;
    // The current order's band replaces the one in flight on each pass, including a band that
    // explicitAttack has just written there through computeRange.
    if (orders.current) {
        flight.nearDistance = orders.current->nearRange;
        flight.farDistance = orders.current->farRange;
    }
    steerTo(aim, velocity, escortThrust, true);
    if (flight.inRange)
        flight.arrived = true;
    if (flight.arrived) {
        combat.target.state = 4;
        const float speed = std::sqrt(flight.ownVelocity[0] * flight.ownVelocity[0] +
                                      flight.ownVelocity[1] * flight.ownVelocity[1] +
                                      flight.ownVelocity[2] * flight.ownVelocity[2]);
        if (isActionRunning(GUARD_ENTITY) && speed < 1.0f && !flight.holdArrived)
            if (PhysicsScript* m = entity->getPhysicsScript())
                m->setTargetPoint(nullptr);
    } else {
        combat.target.state = 5;
    }
}

// Picks a new victim whenever the current one is invalid or five seconds have run out, then runs
// the chase and both fire actions against it. With no one in reach it switches from chasing to
// halting and stops firing.
void ShipScript::berserk(int id) {
    Action& a = actions[id];
    if (a.stopping)
        return;
    if (a.starting) {
        if (leaveCarrierFirst(BERSERK, false))
            return;
        a.starting = false;
        combat.berserkTimer = 5.0f;
        switchOn(HALTING, false);
    }
    combat.berserkTimer -= tickLength();
    if (hasValidTarget() && combat.berserkTimer > 0.0f)
        return;
    combat.berserkTarget.setDummy();
    // The band is computed first because the search radius is twice its far edge: a far distance
    // of 200 searches 400 units around the ship.
    computeRange(3, nullptr, true);
    combat.berserkTimer = 5.0f;
    combat.berserkGroup.clear();
    GameState* match = GameState::current();
    entity->getPosition(flight.ownPosition, TickPhysicsObject::NEXT);
    if (match) {
        BerserkFilter filter;
        match->shipsInRadius(&combat.berserkGroup, flight.ownPosition, 2.0f * flight.farDistance, &filter);
    }
    combat.berserkGroup.remove(entity->getHandle(), true);
    // The present target is taken out as well, so each new search turns to a different ship.
    if (!combat.target.handle.isDummy())
        combat.berserkGroup.remove(combat.target.handle, true);
    if (combat.berserkGroup.getSize() == 0) {
        switchOver(CHASE, HALTING);
        switchOff(EXPLICIT_ATTACK, true);
        switchOff(FIRE_SECONDARY, true);
        return;
    }
    for (int i = combat.berserkGroup.getSize() - 1; i >= 0; --i) {
        Entity* e = combat.berserkGroup.getEntity(i);
        if (!e)
            continue;
        float p[3] = {};
        e->getPosition(p, TickPhysicsObject::NEXT);
        if (distance(p, flight.ownPosition) >= 1000000.0f)
            continue;
        // The target must be set before mode 2 is computed, since that mode returns without a band
        // when there is no valid target.
        setTarget(e->getHandle());
        combat.berserkTarget = combat.target.handle;
        computeRange(2, nullptr, true);
        switchOver(HALTING, CHASE);
        switchOn(EXPLICIT_ATTACK, false);
        switchOn(FIRE_SECONDARY, false);
        return;
    }
}

// Goes through the enabled weapons of type 0 and looks for a mount that bears on the target. An
// idle weapon is fired from it; a busy one keeps its shot as long as its own mount still bears.
void ShipScript::explicitAttack(int id) {
    Action& a = actions[id];
    if (a.stopping)
        return;
    if (a.starting) {
        a.starting = false;
        aimWeaponSlotsAtTarget();
    }
    releaseDisabledWeapons();
    if (!ship || ship->holdFire || ship->usableWeapons < 0 || !hasValidTarget())
        return;
    Entity* t = resolve(combat.target.handle);
    if (!t)
        return;
    computeRange(2, nullptr, true);
    // While the chase reports 5, fire is allowed only within 2 units of the band: a band of 40 to
    // 160 accepts distances between 38 and 162. Any other state skips this check.
    if (combat.target.state == 5 && !(flight.targetDistance > flight.nearDistance - 2.0f &&
                                      flight.targetDistance < flight.farDistance + 2.0f))
        return;
    float aimPoint[3];
    t->getPosition(aimPoint, TickPhysicsObject::NEXT);
    const int numWeapons = std::min(Attribute::getNumWeapons(), int(Attribute::MAX_WEAPONS));
    for (int w = 0; w < numWeapons; ++w) {
        const Attribute& r = ship->weaponRecords[w];
        const Weapon* b = weaponBlock(w);
        if (!r.present || !r.enabled || !b || int(b->value(Weapon::WEAPON_TYPE)) != 0 || r.runningWeapon < 0)
            continue;
        Weapon& block = ship->weaponBlocks.edit(r.runningWeapon);
        const bool busy = !block.workTarget.isDummy();
        // An idle block with work time left cannot fire yet, so the weapon waits for a later pass.
        if (!busy && block.workTime > 0.0f)
            continue;
        const int type = int(b->value(Weapon::CATEGORY));
        const int size = int(b->value(Weapon::CARRIER_TYPE));
        int chosen = -1, remembered = -1;
        float direction[3], rememberedDirection[3], d[3];
        for (int m = 0; m < int(ship->weaponTags.size()) && m < Ship::MAX_WEAPON_TAGS; ++m) {
            const WeaponTag& slot = ship->weaponTags[m];
            if (!slot.active)
                continue;
            // A busy weapon may use only the mount occupied by its own shot. An idle one may take
            // an empty mount or one whose user no longer resolves, so a vanished shot does not
            // block it.
            if (busy ? !(slot.user == block.workTarget) : !slot.user.isDummy() && resolve(slot.user))
                continue;
            if (!canAim(w, m, aimPoint, combat.target.tag, true, d, nullptr))
                continue;
            // An exact match of category and carrier ends the search. A matching category with
            // carrier 3 is only remembered, because an exact match may still follow. A mount of
            // category -1 also ends the search but ranks last.
            if (slot.category == type && slot.carrier == size) {
                chosen = m;
                std::copy(d, d + 3, direction);
                break;
            }
            if (slot.category == type && slot.carrier == 3) {
                remembered = m;
                std::copy(d, d + 3, rememberedDirection);
                continue;
            }
            if (slot.category == -1 && (slot.carrier == 3 || slot.carrier == size)) {
                chosen = m;
                std::copy(d, d + 3, direction);
                break;
            }
        }
        // A remembered mount beats an open one of category -1 and also serves when nothing else
        // was found, but never replaces an exact match.
        if (remembered >= 0 && (chosen < 0 || ship->weaponTags[chosen].category == -1)) {
            chosen = remembered;
            std::copy(rememberedDirection, rememberedDirection + 3, direction);
        }
        if (chosen < 0) {
            if (busy)
                ship->sendOrderToTarget(r.runningWeapon, entity->getHandle());
            continue;
        }
        if (!busy) {
            // The tag is passed on as its index in the target's links, with -1 when there is no
            // tag.
            const int tagIndex = combat.target.tag ? tagIndexOf(t, combat.target.tag) : -1;
            if (ship->fireWeapon(w, chosen, tagIndex, direction, combat.target.handle, aimPoint)) {
                ship->lastFireTick = SimClock::tickCount();
                combat.weaponsEngaged = true;
            }
        } else {
            ship->lastFireTick = SimClock::tickCount();
            Entity* shot = resolve(block.workTarget);
            // validateTarget may have picked another tag since the shot was fired, so a shot
            // already under way is given the current tag's index.
            if (combat.target.tag && shot && (shot->getType() & SHOT_TYPE_BITS))
                if (WeaponEntity* flying = WeaponEntity::of(shot->getSpecific()))
                    flying->context.targetTag = tagIndexOf(t, combat.target.tag);
        }
    }
}

void ShipScript::turningOnly(int id) {
    Action& a = actions[id];
    if (a.stopping)
        return;
    if (a.starting) {
        if (leaveCarrierFirst(TURNING_ONLY, false))
            return;
        a.starting = false;
        if (ship)
            ship->dockState = 5;
    }
    if (!flight.halted) {
        // Calls halting directly on the entry of HALTING, so braking is done by the same code
        // before turning starts. Turning waits until the speed has dropped.
        halting(HALTING);
        return;
    }
    PhysicsScript* m = entity->getPhysicsScript();
    if (m)
        m->thrust(0.0f, nullptr);
    setEngineEffects(0.0f);
    Entity* t = resolve(combat.target.handle);
    if (!t || !hasValidTarget())
        return;
    float at[3] = {}, own[3] = {};
    t->getPosition(at, TickPhysicsObject::NEXT);
    entity->getPosition(own, TickPhysicsObject::NEXT);
    if (m) {
        // The target's x and z are combined with the ship's own height, so it turns level and does
        // not pitch toward a higher or lower target.
        MVector3 toward(at[0], own[1], at[2]);
        m->setTargetPoint(&toward);
    }
    const float d = entity->distanceTo(t) - (entity->getAvoidanceRadius() - t->getAvoidanceRadius());
    combat.target.state = flight.nearDistance < d && d < flight.farDistance ? 4 : 5;
}
