#include "core/Ship.h"

#include "core/StateFields.h"

#include <cstring>

// The ship's own records of the exact state, which saves restore and the
// per-tick digest covers.

// What a ship's other records leave out: the shots that sit on it and fly
// at it, what its steering looks through and how well it resists an
// invasion.
void Ship::carryFields(StateFields& v, int32_t most) {
    groupFields(v, "attachedShots", attachedShots, most);
    groupFields(v, "exclusionFilter", exclusionFilter.members(), most);
    // its weapon mounts: which shot each one's last shot is (a mount is
    // busy while it flies) and whether it is grown and free
    int32_t mounts = int(weaponTags.size());
    if (!v.count("weaponTags", mounts, MAX_WEAPON_TAGS))
        return;
    if (v.reading() && mounts != int(weaponTags.size())) {
        v.fail();
        return;
    }
    for (int32_t i = 0; i < mounts && v.good(); ++i) {
        WeaponTag& m = weaponTags[i];
        handleFields(v, "user", m.user);
        v.flag("free", m.free);
        v.flag("active", m.active);
    }
    // who sits in or waits for each docking place: a ship flying into a
    // taken slot waits, one that finds it free docks
    int32_t places = numDockingTags;
    if (!v.count("dockingTags", places, MAX_DOCKING_TAGS))
        return;
    if (v.reading() && places != numDockingTags) {
        v.fail();
        return;
    }
    for (int32_t i = 0; i < places && v.good(); ++i) {
        DockingTag& d = dockingTags[i];
        handleFields(v, "occupant", d.occupant);
        v.flag("active", d.active);
    }
    v.i32("lastFireTick", lastFireTick);
    // an escort or a docking ship steers by its partner's last thrust
    v.floats("lastSteeringThrust", steering.lastThrust, 3);
    v.flag("firedThisTick", firedThisTick);
    // the shots flying at it, which its evasion counts
    v.i32("incomingCount", geneTransfer.incoming);
    groupFields(v, "incomingProjectiles", incomingProjectiles, most);
    v.f32("invasionResistance", invasion.resistance);
}

namespace {

// A fresh safety table, each entry as a value-made one.
struct FreshSafety {
    FreshSafety() {
        std::memset(static_cast<void*>(safety), 0, sizeof safety);
        for (Ship::SafetyEntry& e : safety)
            e = Ship::SafetyEntry();
    }
    Ship::SafetyEntry safety[Ship::MAX_PARTIES];
};
const FreshSafety& freshSafety() {
    static const FreshSafety fresh;
    return fresh;
}

} // namespace

// The ship's own timers and marks that no other file keeps: when it was
// last hit (a squad under attack fights back), its strength of the tick,
// the computer player's marks and claims, its safety from each party.
void Ship::timerFields(StateFields& v) {
    int32_t words[12] = {lastDamageTick,        readyTick,
                         strengthTick,          tacticalFlags,
                         specialClaim.slot,     specialClaim.lastSlot,
                         specialClaim.lastTick, steering.engineLevel,
                         geneTransfer.pause,    stealth.attackBlock,
                         lastGeneCount,         steering.pointValid};
    v.ints(
        "damageTick.readyTick.strengthTick.tacticalFlags.claim.special.engine.transfer.attack.genes.steering",
        words, 12);
    float times[17] = {hitPointReserve,       threatTimer,
                       stealth.timer,         strength,
                       specialClaim.time,     geneTransfer.releaseTimer,
                       stealth.lastEventTime, creation.growthTime,
                       creation.timeLeft,     creation.duration,
                       creation.limit,        recordedMaxHitPoints,
                       steering.point[0],     steering.point[1],
                       steering.point[2],     looks.growthScale,
                       looks.appliedGrowth};
    v.floats("reserve.threat.stealth.strength.claim.release.event.growth.creation.steering.point.scale",
             times, 17);
    v.ints("ignoreDamage", reinterpret_cast<int32_t*>(ignoreDamage), MAX_PARTIES / 32);
    // the parties whose entries differ from a fresh one, found in one pass;
    // a table whose bytes are a fresh one's has none (most ships, every tick)
    int32_t parties[MAX_PARTIES];
    int32_t set = 0;
    if (std::memcmp(safety, freshSafety().safety, sizeof safety) != 0)
        for (int32_t p = 0; p < MAX_PARTIES; ++p) {
            const SafetyEntry& e = safety[p];
            if (e.set || e.flag || e.amount != -1.0f)
                parties[set++] = p;
        }
    if (!v.count("safety", set, MAX_PARTIES))
        return;
    if (v.reading())
        for (SafetyEntry& e : safety)
            e = SafetyEntry();
    for (int32_t p = 0, k = 0; k < set && v.good(); ++p, ++k) {
        if (!v.reading())
            p = parties[k];
        int32_t entry[3] = {p, p < MAX_PARTIES ? safety[p].set + 2 * safety[p].flag : 0, 0};
        float amount = p < MAX_PARTIES ? safety[p].amount : 0.0f;
        v.ints("party.flags", entry, 2);
        v.f32("amount", amount);
        if (!v.reading())
            continue;
        if (entry[0] < 0 || entry[0] >= MAX_PARTIES) {
            v.fail();
            return;
        }
        p = entry[0];
        safety[p].set = entry[1] & 1;
        safety[p].flag = entry[1] & 2;
        safety[p].amount = amount;
    }
    if (!v.reading() || !v.good())
        return;
    lastDamageTick = words[0];
    readyTick = words[1];
    strengthTick = words[2];
    tacticalFlags = words[3];
    specialClaim.slot = words[4];
    specialClaim.lastSlot = words[5];
    specialClaim.lastTick = words[6];
    steering.engineLevel = words[7];
    geneTransfer.pause = words[8];
    stealth.attackBlock = words[9];
    lastGeneCount = words[10];
    steering.pointValid = words[11] != 0;
    float* out[17] = {&hitPointReserve,       &threatTimer,
                      &stealth.timer,         &strength,
                      &specialClaim.time,     &geneTransfer.releaseTimer,
                      &stealth.lastEventTime, &creation.growthTime,
                      &creation.timeLeft,     &creation.duration,
                      &creation.limit,        &recordedMaxHitPoints,
                      &steering.point[0],     &steering.point[1],
                      &steering.point[2],     &looks.growthScale,
                      &looks.appliedGrowth};
    for (int i = 0; i < 17; ++i)
        *out[i] = times[i];
}
