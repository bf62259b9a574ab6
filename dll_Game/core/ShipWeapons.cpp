/*
 * Fires the ship's weapons, aims its turrets, runs the effects at its tags and rates its fighting
 * strength. A shot is checked against the running block, paid in blood and heat, then handed as
 * one context to the enabled entries of the weapon's fire effect; a shot that stays in work is
 * remembered in the block and bars the next one. Turret angles change in moveSpecific, while
 * present only shows them, so game state doesn't hang on drawing. Started tag effects are recorded
 * by slot until they are stopped, and the strength is kept for the rest of its tick.
 */
#include "core/Ship.h"

#include "core/Damage.h"
#include "core/EffectDefinition.h"
#include "core/EffectDefinitionTable.h"
#include "core/Temperature.h"
#include "core/Weapon.h"
#include "graphics/Effect.h"
#include "framework/Framework.h"
#include "flow/GameFlow.h"
#include "graphics/GraphicsObject.h"
#include "graphics/body/Tag.h"
#include "graphics/particles/CarriedParams.h"
#include "graphics/physics/SimClock.h"
#include "core/MatchObserver.h"
#include "core/GameState.h"
#include "core/Player.h"
#include "core/ModifierState.h"
#include "world/Entity.h"
#include "world/World.h"
#include "foundation/math/Transcendental.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

Entity* find(Handle h) {
    World* world = World::current();
    return world && !h.isDummy() ? world->getEntity(h) : nullptr;
}

EffectDefinition* fireEffectOf(int weapon) {
    Attribute::WeaponInfo* info = Attribute::getWeaponInfo(weapon);
    return info ? EffectDefinitionTable::instance()->getDefinitionByValue(info->fireEffect) : nullptr;
}

// acos of a ratio that rounding may push just past 1.
float safeAcos(float ratio) {
    return MMath::acos(std::max(-1.0f, std::min(1.0f, ratio)));
}

// Moves by at most step and never past the goal: from 0.9 towards 1 with step 0.5 it stops at 1.
float toward(float current, float wanted, float step) {
    if (current < wanted)
        return std::min(current + step, wanted);
    return std::max(current - step, wanted);
}

bool multiplayer() {
    GameFlow* flow = Framework::framework ? Framework::framework->gameFlow : nullptr;
    return flow && flow->IsMultiplayer();
}

} // namespace

// Effects name a tag by its place among the entity's links; -1 means no tag.
int Ship::tagIndex(const Tag* tag) const {
    if (!tag || !entity)
        return -1;
    for (int i = 0; i < entity->getTagLinkCount(); ++i)
        if (entity->getTagLink(i)->tag == tag)
            return i;
    return -1;
}

bool Ship::fireWeapon(int weapon, int weaponTag, int targetTag, const float* vector, Handle target,
                      const float* targetPoint) {
    // Set before any check, so a refused attempt counts too until moveSpecific clears it.
    firedThisTick = true;
    if (weapon < 0 || weapon >= Attribute::getNumWeapons() || weapon >= Attribute::MAX_WEAPONS || !entity)
        return false;
    Attribute& record = weaponRecords[weapon];
    if (record.runningWeapon < 0)
        return false;
    Weapon& block = weaponBlocks.edit(record.runningWeapon);
    if (!block.valid)
        return false;
    const float cooldown = block.value(Weapon::COOLDOWN);
    const float heating = block.value(Weapon::HEATING);
    // A shot in work, a running cooldown or too little room for heat refuses the shot. With
    // heating 30 a heat of 70 is already too much, but a cold ship may fire whatever the heating.
    if (!block.workTarget.isDummy() || (cooldown > 0.0f && block.workTime > 0.0f) ||
        (heating > 0.0f && heat > 0.0f && 100.0f - heating <= heat))
        return false;
    const float cost = block.value(Weapon::BLOOD_COST);
    if (cost > 0.0f) {
        // All other refusals are behind us, so a shot that fails costs nothing. Half the base hit
        // points must be left over: with a base of 200 and 130 left, a price of 29 passes and 30
        // doesn't.
        const float half = 0.5f * baseHitPoints;
        switch (int(block.value(Weapon::BLOOD_COST_TYPE))) {
        case 1:
            if (additionalBlood < cost)
                return false;
            additionalBlood -= cost;
            break;
        case 2:
            if (!(cost < hitPoints - half))
                return false;
            hitPoints -= cost;
            break;
        case 3: {
            if (!(cost < hitPoints - half + additionalBlood))
                return false;
            // Additional blood goes first and hit points cover the rest: a price of 45 with 20 in
            // additionalBlood takes 20 there and 25 hit points.
            float fromBlood = std::min(additionalBlood, cost);
            additionalBlood -= fromBlood;
            hitPoints -= cost - fromBlood;
            break;
        }
        default:
            break;
        }
    }
    block.workTime = cooldown;
    // Only weapons with a cooldown heat up per shot; without one, heat comes from updateWeapons
    // while the shot lasts.
    if (cooldown > 0.0f && heating > 0.0f)
        heat += heating;
    WeaponTag* muzzle = weaponTag >= 0 && weaponTag < int(weaponTags.size()) && weaponTag < MAX_WEAPON_TAGS
                            ? &weaponTags[weaponTag]
                            : nullptr;
    float position[3], velocity[3];
    entity->getPosition(position, 1);
    entity->getVelocity(velocity, 1);
    const Handle self = entity->getHandle();
    // The effect gets a whole level, so an effective value of 3.7 fires as 3.
    CarriedParams context(std::trunc(record.effectiveValue), entity->getPlayer(), self, position, self,
                          muzzle ? tagIndex(muzzle->tag) : -1, velocity, 0.0f, targetPoint, target, targetTag,
                          vector, weapon);
    Handle shot;
    if (EffectDefinition* definition = fireEffectOf(weapon))
        for (WeaponEffectParams& entry : definition->inUse()) {
            if (!entry.enabled)
                continue;
            FiredWeaponEffect fired;
            entry.fire(&context, &fired);
            // If several entries create a carrier, the last one is the shot that is remembered.
            if (!fired.carrier.isDummy())
                shot = fired.carrier;
        }
    // A fire-and-forget shot isn't tied to the block, so only cooldown, heat and price hold back
    // the next one.
    const bool keep = !shot.isDummy() && !block.yes(Weapon::FIRE_AND_FORGET);
    block.workTarget = keep ? shot : Handle();
    if (keep && muzzle)
        muzzle->user = shot;
    Entity* aimed = find(target);
    // Only artillery of level 3 or more, fired from over 500 away, warns the target's player. The
    // observer hears of it only if that player is the active one.
    if (int(block.value(Weapon::CATEGORY)) == Weapon::ARTILLERY && record.level >= 3.0f && aimed &&
        entity->distanceTo(aimed) > 500.0f)
        if (GameState* match = GameState::current()) {
            char text[200];
            std::snprintf(text, sizeof text, "Incoming %s!", Attribute::getBeautifiedWeaponName(weapon));
            match->announce(text, aimed->getPlayer());
            if (aimed->getPlayer() == match->GetActivePlayerID() && matchObserver().incomingShot)
                matchObserver().incomingShot(shot, weapon);
        }
    // Firing starts the stealth delay in update from the beginning.
    stealth.timer = 0.0f;
    return true;
}

void Ship::moveSpecific() {
    firedThisTick = false;
    aimTurrets(SimClock::tickLength());
    updateLooks();
}

void Ship::present() {
    turnTurrets();
    presentLooks();
    updateButtons();
}

void Ship::aimTurrets(float tick) {
    for (int i = 0; i < numTurrets && i < MAX_TURRETS; ++i) {
        TurretTag& t = turrets[i];
        if (!t.tag || !t.object)
            continue;
        // Without a target the turret returns to yaw 0 and its rest angle.
        float wantedYaw = 0.0f, wantedPitch = t.restAngle;
        if (Entity* target = find(t.target)) {
            float from[3], to[3];
            Quaternion frame;
            if (!t.tag->transform(from, &frame, 1))
                continue;
            target->getPosition(to, 1);
            float v[3] = {to[0] - from[0], to[1] - from[1], to[2] - from[2]};
            // The conjugate undoes the tag's rotation and brings the direction into the turret's
            // own frame, where the angles are measured.
            frame.conjugate();
            frame.rotateVector(v);
            float horizontal = std::sqrt(v[0] * v[0] + v[2] * v[2]);
            float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
            // Straight above or below there is no yaw and the division would fail, so the turret
            // keeps its angles.
            if (length == 0.0f || horizontal == 0.0f)
                continue;
            // The arc cosine has no sign, so the side comes from v[0]: a direction of (-1, 0, 1)
            // gives about -0.785.
            wantedYaw = std::copysign(safeAcos(v[2] / horizontal), v[0]);
            wantedPitch = std::copysign(safeAcos(horizontal / length), v[1]);
        }
        // Limiting the goal before the step makes a turret wait at its stop for a target outside
        // its arc.
        wantedYaw = std::max(t.thetaMin, std::min(t.thetaMax, wantedYaw));
        wantedPitch = std::max(t.phiMin, std::min(t.phiMax, wantedPitch));
        t.yaw = toward(t.yaw, wantedYaw, 0.5f * tick);
        t.pitch = toward(t.pitch, wantedPitch, 0.5f * tick);
    }
}

void Ship::turnTurrets() {
    for (int i = 0; i < numTurrets && i < MAX_TURRETS; ++i) {
        TurretTag& t = turrets[i];
        if (!t.tag || !t.object)
            continue;
        // Only the mesh turns: the muzzles aim through the angles themselves.
        const float yawAxis[4] = {t.yaw, 0.0f, 1.0f, 0.0f}, pitchAxis[4] = {t.pitch, -1.0f, 0.0f, 0.0f};
        Quaternion yaw, pitch;
        yaw.fromAngleAndAxis(yawAxis);
        pitch.fromAngleAndAxis(pitchAxis);
        t.object->setRotation(yaw.mul(pitch));
    }
}

// A slot counts as running until stopTagEffects clears it, even if its effects have ended by
// themselves.
bool Ship::tagEffectsRunning(int k) const {
    return k >= 0 && k < NUM_TAG_EFFECTS && !tagEffectRecords[k].empty();
}

void Ship::startTagEffects(int k, Tag* tag, Handle target, float value, const float* position) {
    if (k < 0 || k >= NUM_TAG_EFFECTS || tagEffects[k] == -1 || tagEffectsRunning(k) || !entity)
        return;
    // Slots 4 and 5 called without a tag use the first inner docking waypoint whose nextIn is -1.
    if ((k == 4 || k == 5) && !tag)
        for (int i = 0; i < numDockingTags && i < MAX_DOCKING_TAGS; ++i) {
            const DockingTag& d = dockingTags[i];
            if (d.kind == DockingTag::WAYPOINT && d.location == DockingTag::INNER && d.nextIn == -1) {
                tag = d.tag;
                break;
            }
        }
    EffectDefinition* definition = EffectDefinitionTable::instance()->getDefinitionByValue(tagEffects[k]);
    if (!definition)
        return;
    float here[3], velocity[3];
    entity->getPosition(here, 1);
    entity->getVelocity(velocity, 1);
    const Handle self = entity->getHandle();
    CarriedParams context(1.0f, entity->getPlayer(), self, here, self, tagIndex(tag), velocity, 0.0f,
                          position ? position : here, target.isDummy() ? self : target, int32_t(value),
                          velocity, -1);
    for (WeaponEffectParams& entry : definition->inUse()) {
        if (!entry.enabled)
            continue;
        FiredWeaponEffect fired;
        entry.fire(&context, &fired);
        tagEffectRecords[k].push_back(fired);
    }
}

void Ship::stopTagEffects(int k) {
    // A negative k stops all slots except slot 0, which has to be stopped by its number.
    int first = k < 0 ? 1 : k, last = k < 0 ? NUM_TAG_EFFECTS - 1 : k;
    if (first >= NUM_TAG_EFFECTS || last >= NUM_TAG_EFFECTS)
        return;
    for (int e = first; e <= last; ++e) {
        for (FiredWeaponEffect& r : tagEffectRecords[e])
            r.stop(-1);
        tagEffectRecords[e].clear();
    }
}

float Ship::firepowerEstimate(int weapon, float level) {
    EffectDefinition* definition = fireEffectOf(weapon);
    float sum = 0.0f;
    if (!definition)
        return sum;
    for (WeaponEffectParams& entry : definition->inUse()) {
        if (!entry.enabled)
            continue;
        if (entry.kind == WeaponEffectParams::DAMAGE && entry.damage) {
            // The level is written into the effect definition itself before the amount is read, so
            // the definition keeps the last level asked for.
            entry.damage->levelAndModify(level);
            sum += entry.damage->fields[Damage::AMOUNT].real.value;
        } else if (entry.kind == WeaponEffectParams::TEMPERATURE && entry.temperature) {
            entry.temperature->levelAndModify(level);
            // Amounts are scaled to compare with damage: 0.3 counts as 30, or as -30 when the flag
            // is 1.
            float change = 100.0f * entry.temperature->fields[Temperature::AMOUNT].real.value;
            // toWhom 1 is the cooling kind
            sum += entry.temperature->fields[Temperature::TO_WHOM].flags == 1 ? -change : change;
        }
    }
    return sum;
}

float Ship::getStrength() {
    const int now = SimClock::tickCount();
    // Changes later in the same tick don't show until the next one.
    if (strengthTick == now)
        return strength;
    strengthTick = now;
    if (category == LABORATORY) {
        strength = 1.0f;
        return strength;
    }
    GameState* match = GameState::current();
    Player* owner = match && entity ? match->GetPlayer(entity->getPlayer()) : nullptr;
    const bool human = owner && owner->slotKind == Player::SLOT_HUMAN;
    float a = 0.0f;
    if (category != STATION)
        a = human ? hitPoints * 0.15f : hitPoints * (1.0f - calcArmorFactor());
    int weapons = Attribute::getNumWeapons();
    for (int i = 0; i < weapons && i < Attribute::MAX_WEAPONS; ++i) {
        const Attribute& r = weaponRecords[i];
        // Fixed weapons add nothing to an organic ship.
        if (r.runningWeapon < 0 || !weaponBlocks[r.runningWeapon].valid || (r.fixed && isOrganic))
            continue;
        const Weapon& w = weaponBlocks[r.runningWeapon];
        // The sum runs on through the weapons: heating 20 and cooldown 10 take off 15, then the
        // effects and the level add to it.
        float c = a - w.value(Weapon::HEATING) / 2.0f - w.value(Weapon::COOLDOWN) / 2.0f;
        int onHP = int(w.value(Weapon::EFFECT_ON_HP));
        if (onHP != 0)
            c += firepowerEstimate(i, r.effectiveValue) * (onHP == 2 || onHP == 4 ? 1.25f : 1.0f);
        int onDamage = int(w.value(Weapon::EFFECT_ON_DAMAGE));
        if (onDamage == 1)
            c += r.effectiveValue * 5.0f;
        else if (onDamage == 2 || onDamage == 4)
            c += r.effectiveValue * 7.0f;
        int kind = int(w.value(Weapon::CATEGORY));
        a = c + r.effectiveValue * (kind == Weapon::FIREPOWER || kind == Weapon::ARTILLERY ? 100.0f : 120.0f);
    }
    if (category != STATION) {
        float invasion = getAbility(Attribute::INVASION);
        if (invasion > 0.0f)
            a += invasion * 20.0f;
    }
    // Below 200 hit points the strength shrinks in proportion, so 100 halves it.
    float h = hitPoints < 200.0f ? hitPoints / 200.0f : 1.0f;
    // Heat up to 50 costs nothing, 55 gives 0.9, and from 60 on it stays at 0.8.
    float d = std::max(0.8f, std::min(1.0f, 2.0f * (1.0f - heat / 100.0f)));
    float result = std::max(1.0f, d * (h * a));
    // These factors come after the floor of 1, so a human's weak ship can end below it.
    if (human)
        result *= multiplayer() ? 0.75f : 0.8f;
    if (multiplayer() && !isOrganic)
        result *= 2.0f;
    strength = result;
    return strength;
}
