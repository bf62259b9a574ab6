#pragma once

// What a ship behaviour would do in a battle, for the lock-step test and the
// battle benchmark (not game code): every live ship keeps the nearest
// hostile ship in range as its target, found through the octree now and
// then, and fires at it with the weapon the best-gene queries choose. Ships
// that die are replaced by fresh ones, so the same number stay alive.
#include "BattleWorld.h"

#include "foundation/Random.h"
#include "foundation/collision/MCollisionSkin.h"
#include "foundation/collision/MOcTree.h"
#include "foundation/collision/MSphere.h"

#include <cmath>
#include <vector>

class BattleDriver {
public:
    // How far a ship looks for a target, and how often (in ticks) a ship
    // without one looks again.
    static constexpr float RANGE = 600.0f;
    enum { SEARCH_EVERY = 8 };

    // n ships on a square of the given half side, parties 0, 1 and 2 in turn.
    BattleDriver(BattleWorld& battle, int n, float half) : battle(battle), half(half) {
        slots.resize(std::size_t(n));
        for (int i = 0; i < n; ++i)
            slots[std::size_t(i)].ship = spawn(i);
    }

    // The ships' weapons and targets for one tick, then the world's tick.
    void tick() {
        ++ticks;
        for (std::size_t i = 0; i < slots.size(); ++i)
            drive(i);
        battle.tick();
    }

    // The driver's ships alive now.
    int aliveShips() const {
        int n = 0;
        for (const Slot& s : slots)
            n += alive(find(s.ship)) != nullptr;
        return n;
    }

    int replaced = 0;
    int shots = 0;

    struct Slot {
        Handle ship;
        Handle target;
    };
    std::vector<Slot> slots;

private:
    Entity* find(Handle h) const { return h.isDummy() ? nullptr : battle.world->getEntity(h); }
    static Ship* alive(Entity* e) {
        Ship* s = Ship::of(e);
        return s && !s->isDead && e->getState() != Entity::DEAD ? s : nullptr;
    }

    Handle spawn(int i) {
        Random& r = *battle.fw.random;
        float at[3] = {r.genFloat(2.0f * half) - half, 0.0f, r.genFloat(2.0f * half) - half};
        int levels[BattleWorld::NUM_WEAPONS];
        for (int& l : levels)
            l = 1 + int(r.genLong(3));
        // with modifiers a tenth of the ships spread an aura
        const char* aura = battle.modifiers && i % 10 == 0 ? BattleWorld::AURAS[(i / 10) % 2] : nullptr;
        Ship* s = battle.spawn(i % 3, at, levels, 1200.0f, aura);
        return s ? s->getEntity()->getHandle() : Handle();
    }

    void drive(std::size_t i) {
        Slot& slot = slots[i];
        Ship* s = alive(find(slot.ship));
        if (!s) {
            slot.ship = spawn(int(i));
            slot.target = Handle();
            ++replaced;
            return;
        }
        Entity* e = s->getEntity();
        Entity* target = find(slot.target);
        if (target && (!alive(target) || e->distanceTo(target) > RANGE))
            target = nullptr;
        if (!target) {
            slot.target = Handle();
            if ((ticks + int(i)) % SEARCH_EVERY != 0)
                return;
            target = nearestHostile(e);
            if (!target)
                return;
            slot.target = target->getHandle();
        }
        float point[3];
        target->getPosition(point, 1);
        const float distance = e->distanceTo(target);
        // artillery from afar, otherwise the beam first, then the bolts
        DNA* dna = s->genes;
        Gene* choices[3] = {distance > 400.0f ? dna->GetBestArtilleryWeaponGene() : nullptr,
                            dna->GetBestAutomaticWeaponGene(4), dna->GetBestAutomaticWeaponGene(1)};
        for (Gene* g : choices)
            if (g && s->fireWeapon(g->index, -1, -1, nullptr, slot.target, point)) {
                ++shots;
                return;
            }
        // the other bolt weapon when the best one is cooling down
        for (int w = 0; w < BattleWorld::NUM_WEAPONS; ++w)
            if (s->fireWeapon(battle.weapon(w), -1, -1, nullptr, slot.target, point)) {
                ++shots;
                return;
            }
    }

    Entity* nearestHostile(Entity* e) {
        MCore::MCollision::MOcTree* tree = battle.world->GetCollisionTree();
        if (!tree)
            return nullptr;
        struct Search {
            Entity* self;
            GameState* match;
            Entity* best;
            float bestDistance;
        } search{e, battle.match, nullptr, RANGE};
        float p[3];
        e->getPosition(p, 1);
        MCore::MCollision::MSphere ball(RANGE);
        ball.SetTransform(MMath::MQuat(), MMath::MVector3(p));
        tree->ForAllSkinsOverlap(
            &ball,
            [](MCore::MSmartPtr<MCore::MCollision::MCollisionSkin> skin, void* user) {
                Search& s = *static_cast<Search*>(user);
                Entity* other = skin ? skin->GetOwner() : nullptr;
                if (!other || other == s.self || !alive(other) ||
                    s.match->attitude(s.self->getPlayer(), other) != Player::HOSTILE)
                    return;
                float d = s.self->distanceTo(other);
                // nearest first, the lower id on a tie
                if (d < s.bestDistance || (d == s.bestDistance && s.best &&
                                           other->getHandle().getId() < s.best->getHandle().getId())) {
                    s.best = other;
                    s.bestDistance = d;
                }
            },
            &search, MCore::MCollision::CS_COARSE);
        return search.best;
    }

    BattleWorld& battle;
    float half;
    int ticks = 0;
};
