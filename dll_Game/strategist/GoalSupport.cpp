/*
 * Gives goals their shared calculations: facing a point, naming a shipment's set, ordering unit
 * types by supply, reading events and choosing genes for a ship. The functions keep no state of
 * their own; they work on the strategist, ships and gene pools passed in, or on the global
 * messenger and log. Gene work has two separate steps: designGeneSet composes a set of copies from
 * a pool, and handGene turns one wanted gene into an order that is free or paid from a budget.
 */
#include "strategist/GoalSupport.h"

#include "foundation/File.h"
#include "foundation/FileServer.h"
#include "strategist/Goals.h"
#include "strategist/Strategist.h"
#include "strategist/UnitInfo.h"
#include "core/Ship.h"
#include "world/Entity.h"
#include "world/Message.h"
#include "world/Messenger.h"
#include "strategist/StrategistCommon.h"
#include "core/DNA.h"
#include "core/Gene.h"
#include "foundation/Random.h"
#include "foundation/math/Transcendental.h"

#include <cstring>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace strategist {

Quaternion facingRotation(const float v[3]) {
    Quaternion q;
    const float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // Written as a negated comparison so that a NaN length also leaves here, before the division
    // by len.
    if (!(len > 1e-6f))
        return q;
    // Rounding can push the quotient just past 1, where acos would give NaN, hence the clamp.
    const float c = std::max(-1.0f, std::min(1.0f, v[2] / len));
    const float angle = MMath::acos(c);
    // (0, 0, 1) x v
    float axis[3] = {-v[1], v[0], 0.0f};
    // The axis length is |v| times the sine of the angle, so the test below scales with len. For v
    // = (3, 0, 0), c is 0 and the axis becomes (0, 1, 0): a quarter turn about +Y, which takes +Z
    // to +X.
    const float a = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1]);
    if (!(a > 1e-6f * len)) {
        if (c > 0.0f)
            return q;
        // v points along -Z here and the angle is about pi. Any axis across Z would do; +Y makes
        // the choice fixed.
        axis[0] = 0.0f;
        axis[1] = 1.0f;
    } else {
        axis[0] /= a;
        axis[1] /= a;
    }
    const float in[4] = {angle, axis[0], axis[1], axis[2]};
    q.fromAngleAndAxis(in);
    return q;
}

bool shipmentSetPath(const char* name, std::string& path) {
    // The name is checked before it is joined to the folder. On failure path keeps its old value,
    // so callers must look at the result first.
    if (!name || !*name || !FileServer::isSafeFileName(name)) {
        if (File* f = Strategist::log())
            f->printf("shipment \"%s\" skipped: not a set name of the world\n", name ? name : "");
        return false;
    }
    path = std::string("sets/") + name;
    return true;
}

std::string geneListText(const std::vector<GeneListEntry>& genes, std::size_t size) {
    std::string out;
    if (size == 0)
        return out;
    char entry[256];
    for (std::size_t i = 0; i < genes.size(); ++i) {
        std::snprintf(entry, sizeof entry, "%s %.0f%s", genes[i].name.c_str(), double(genes[i].level),
                      i + 1 < genes.size() ? ", " : "");
        // The 1 is the terminator, and an entry's separator counts as part of its length. With
        // size 12 and entries A 1, B 2 and C 3, the first two take 10 characters and the third
        // would need 14, so the result is "A 1, B 2".
        if (out.size() + std::string(entry).size() + 1 > size)
            break;
        out += entry;
    }
    // A cut list does not end in a separator.
    if (out.size() >= 2 && out.compare(out.size() - 2, 2, ", ") == 0)
        out.erase(out.size() - 2);
    return out;
}

namespace {
// Whole ships per wanted ship; an entry wanted no more is fully supplied.
float supplyOf(const UnitInfo* u) {
    // This also keeps the division below away from zero.
    if (u->producible <= 0)
        return INFINITY;
    // The division is done in integers before the cast: 7 ships for 3 wanted gives 2, the same
    // supply as 6 for 3.
    return float(u->ships.getSize() / u->producible);
}
} // namespace

int compareSupply(const UnitInfo* a, const UnitInfo* b) {
    const float x = supplyOf(a);
    const float y = supplyOf(b);
    // Two infinite supplies are neither smaller nor larger than each other, so they compare equal
    // and the order stays consistent for sorting.
    return x < y ? -1 : x > y ? 1 : 0;
}

void sortBySupply(std::vector<UnitInfo*>& types) {
    // Whole-number supplies tie often; a stable sort keeps tied types in catalogue order, so the
    // result is repeatable.
    std::stable_sort(types.begin(), types.end(),
                     [](const UnitInfo* a, const UnitInfo* b) { return compareSupply(a, b) < 0; });
}

// What the handlers do may poll again: the words are copied first.
std::vector<std::vector<int32_t>> eventsOf(int id, int words) {
    std::vector<std::vector<int32_t>> out;
    Messenger* m = messenger();
    if (!m)
        return out;
    const int n = m->pollEvent(id);
    // This is a reference to the messenger's own collection, which another poll may refill. The
    // loop is bounded by both the returned count and the collection's size.
    const Collection<Message*>& events = m->getEventCollection();
    for (int i = 0; i < n && i < events.getSize(); ++i) {
        std::vector<int32_t> w(std::size_t(words), 0);
        // Exactly this many parameters are read from every event, so words has to fit the event id
        // asked for.
        for (int k = 0; k < words; ++k)
            w[std::size_t(k)] = events[i]->parameters[k].getInt();
        out.push_back(w);
    }
    return out;
}

Handle harvestTargetOf(Entity* ship) {
    Ship* s = ship ? Ship::of(ship) : nullptr;
    // Only order code 19 is read as a harvest order; under another code the argument bytes would
    // not be a ship's handle.
    if (!s || s->publishedOrder.code != 19)
        return Handle();
    int32_t w[2];
    // The first two argument words are the handle's two parts. Copying the bytes avoids reading
    // the argument storage through a pointer of another type.
    std::memcpy(w, s->publishedOrder.arguments, sizeof w);
    return Handle(w[0], w[1]);
}

bool upgrading(const Strategist* s, const Handle& ship) {
    for (const auto& u : s->upgradingShips)
        if (u.ship == ship)
            return true;
    return false;
}

Goal* findGoalByObject(const Handle& h, const std::vector<Goal*>& goals) {
    // List order decides when several goals share the object. A null entry fails both casts and is
    // passed over.
    for (Goal* g : goals) {
        if (auto* d = dynamic_cast<DefendObjectGoal*>(g)) {
            if (d->object == h)
                return g;
        } else if (auto* t = dynamic_cast<DestroyObjectGoal*>(g)) {
            if (t->target == h)
                return g;
        }
    }
    return nullptr;
}

} // namespace strategist

namespace strategist {

namespace {

enum Ability { PERCEPTION = 1, STEALTH = 2, INVASION = 3, HARVESTING = 4, ARMOR = 5 };

// The rows of weapon slots by capacity; rows 5..9 put slot 1 for slot 0.
const int ROWS_SMALL[5][3] = {{0, 0, 0}, {0, 0, 3}, {0, 0, 5}, {0, 0, 6}, {0, 0, 4}};
const int ROWS_MEDIUM[5][5] = {
    {0, 0, 0, 5, 6}, {0, 0, 0, 3, 5}, {0, 0, 0, 4, 6}, {0, 0, 0, 5, 4}, {0, 0, 0, 6, 3}};
const int ROWS_LARGE[5][6] = {
    {0, 0, 0, 0, 5, 6}, {0, 0, 0, 0, 3, 5}, {0, 0, 0, 0, 4, 6}, {0, 0, 0, 0, 5, 4}, {0, 0, 0, 0, 6, 3}};

// Adds a copy, so the pool keeps its own gene. A missing gene or a full set gives false before
// anything is allocated.
bool add(DNA* d, const Gene* g) {
    return g && d->hasRoom() && d->addGene(new Gene(*g));
}

} // namespace

// The result is a new set even without a pool or a ship; it is then empty. Ability genes are added
// first, so in a small ship they can use up the room before weapons are considered.
DNA* designGeneSet(const DNA* pool, Entity* shipEntity, int flags, Random* random) {
    Ship* ship = shipEntity ? Ship::of(shipEntity) : nullptr;
    // The limit of the ship's existing gene set wins; maxGenes serves when there is no set or its
    // limit is negative.
    int capacity = 0;
    if (ship)
        capacity = ship->genes && ship->genes->getMaxSize() >= 0 ? ship->genes->getMaxSize() : ship->maxGenes;
    capacity = std::max(capacity, 0);
    DNA* d = new DNA(capacity);
    if (!pool || !ship)
        return d;
    if (flags & 2) {
        add(d, pool->GetBestAbilityGene(HARVESTING));
        add(d, pool->GetBestAbilityGene(HARVESTING));
    }
    if (flags & 1)
        add(d, pool->GetBestAbilityGene(INVASION));
    if (flags & 0x10) {
        add(d, pool->GetBestAbilityGene(PERCEPTION));
        add(d, pool->GetBestAbilityGene(PERCEPTION));
    }
    if (flags & 4)
        add(d, pool->GetBestAbilityGene(STEALTH));
    if (flags & 0x40)
        add(d, pool->GetBestDeCriplerWeaponGene());
    if (flags & 0x20)
        add(d, pool->GetBestCriplerWeaponGene());
    if (!(flags & 8))
        return d;
    Gene* slots[8];
    // Slots 0 and 1 ask for the two automatic weapon kinds in opposite order, each falling back on
    // the other's kind, so a pool with one kind still fills both.
    slots[0] = pool->GetBestAutomaticWeaponGene(2);
    if (!slots[0])
        slots[0] = pool->GetBestAutomaticWeaponGene(0);
    slots[1] = pool->GetBestAutomaticWeaponGene(0);
    if (!slots[1])
        slots[1] = pool->GetBestAutomaticWeaponGene(2);
    slots[2] = pool->GetBestArtilleryWeaponGene();
    slots[3] = pool->GetBestProjectileProtectWeaponGene();
    slots[4] = pool->GetBestBoosterWeaponGene();
    slots[5] = pool->GetBestCriplerWeaponGene();
    slots[6] = pool->GetBestDeCriplerWeaponGene();
    slots[7] = pool->GetBestHealWeaponGene();
    // One draw picks both row and variant: 7 gives row 2 with slot 1 in place of slot 0. Without a
    // random source it is row 0, unchanged.
    const int r = random ? int(random->genLong(10)) : 0;
    const int row = r % 5;
    const int* picks;
    int count;
    if (capacity <= 3) {
        picks = ROWS_SMALL[row];
        count = 3;
    } else if (capacity <= 5) {
        picks = ROWS_MEDIUM[row];
        count = 5;
    } else {
        picks = ROWS_LARGE[row];
        count = 6;
    }
    // A row may be longer than the room left. At capacity 4 with no ability genes, the row {0, 0,
    // 0, 4, 6} loses its last pick. An empty slot is skipped without using up a place.
    for (int i = 0; i < count && d->hasRoom(); ++i) {
        const int slot = r >= 5 && picks[i] == 0 ? 1 : picks[i];
        add(d, slots[slot]);
    }
    // Armor goes in before the filling loop, which would otherwise take the place. At capacity 8
    // with only the weapon flag and all genes found, six picks, one armor and one filler make the
    // set.
    if (capacity > 6 && ship->category != Ship::STATION)
        add(d, pool->GetBestAbilityGene(ARMOR));
    while (d->hasRoom()) {
        Gene* g;
        if (ship->category == Ship::STATION) {
            g = slots[2];
        } else {
            // Values 2 and 3 both lead to the de-crippler, so it has two of the four outcomes.
            const int k = random ? int(random->genLong(4)) : 0;
            g = k == 0   ? pool->GetBestBoosterWeaponGene()
                : k == 1 ? pool->GetBestCriplerWeaponGene()
                         : pool->GetBestDeCriplerWeaponGene();
        }
        // The wanted filler is missing from the pool, so the first slot that holds a gene replaces
        // it.
        if (!g)
            for (Gene* s : slots)
                if (s) {
                    g = s;
                    break;
                }
        // Without this exit a pool with no usable gene, or a refused add, would keep the loop
        // running forever.
        if (!g || !add(d, g))
            break;
    }
    return d;
}

void handGene(Strategist* s, Entity* ship, const Gene* gene, float& budget, DNA* handed) {
    if (Gene* p = s->findPoolGene(gene)) {
        // The copy is made before the order goes out, so handed does not depend on what the order
        // does with the pool gene.
        if (handed)
            handed->addGene(new Gene(*p));
        s->orderReceiveGene(ship, p, -1);
    } else if (Gene* q = s->findBlueprint(gene)) {
        const float price = float(q->calcValueInBlood());
        // A blueprint dearer than the remaining budget is passed over silently. The budget is a
        // reference, so several calls can draw on one sum.
        if (price <= budget) {
            s->orderReceiveBlueprint(ship, q, -1);
            budget -= price;
        }
    }
}

float bloodToTake(const Ship* s) {
    return s ? s->blood + s->additionalBlood : 0.0f;
}

} // namespace strategist
