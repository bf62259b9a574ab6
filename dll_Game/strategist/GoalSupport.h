#pragma once

// Steps the supply goals share: the rotation that turns a spawned group
// toward a point, the set path of a station's shipment, the text of the new
// genes and the order of the catalogue by supply.
#include "foundation/Handle.h"
#include "foundation/math/Quaternion.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class DNA;
class Entity;
class Gene;
class Goal;
class Random;
class Ship;
class Strategist;
class UnitInfo;

namespace strategist {

// The rotation that turns +Z onto v. Along +Z (or for a null v) it is the
// identity; along -Z, where the cross product with +Z has no axis, it is the
// half turn about +Y.
Quaternion facingRotation(const float v[3]);

// The set path of a shipment named by a station's definition: "sets/<name>"
// of the world folder. False (and a line in the log) when the name is not a
// plain file name, so a definition cannot reach outside the world.
bool shipmentSetPath(const char* name, std::string& path);

struct GeneListEntry {
    std::string name;
    float level;
};
// "name level, name level" of the entries, cut after the last whole entry
// that fits into a buffer of `size` characters (its terminator included).
std::string geneListText(const std::vector<GeneListEntry>& genes, std::size_t size);

// Ships over wanted number, in whole numbers; an entry that is wanted no
// more (producible 0) counts as fully supplied and sorts after every other.
int compareSupply(const UnitInfo* a, const UnitInfo* b);
// The catalogue sorted by supply, equal entries keeping their order.
void sortBySupply(std::vector<UnitInfo*>& types);

// The ship a ship harvests by its current order, null for another order.
Handle harvestTargetOf(Entity* ship);

// A gene set of the pool's best genes for the ship, by the ability bits of
// flags (1 invasion, 2 harvesting twice, 4 stealth, 8 weapons, 0x10
// perception twice, 0x20 crippler, 0x40 de-crippler). The caller owns it.
DNA* designGeneSet(const DNA* pool, Entity* ship, int flags, Random* random);

// The blood a harvester can take from a ship: a station and a carcass hold
// it as the ship's additional blood, a worker carries its own.
float bloodToTake(const Ship* s);

// Hands a gene to a ship: a pool gene like it for nothing (a copy noted in
// handed, when given), else a blueprint like it that the budget pays for.
void handGene(Strategist* s, Entity* ship, const Gene* gene, float& budget, DNA* handed);

// The first words of each event of an id due now, copied.
std::vector<std::vector<int32_t>> eventsOf(int id, int words);

// Whether the ship is in the party's upgrading records.
bool upgrading(const Strategist* s, const Handle& ship);

// The first goal whose object (a defended object, a target to destroy) is h.
Goal* findGoalByObject(const Handle& h, const std::vector<Goal*>& goals);

} // namespace strategist
