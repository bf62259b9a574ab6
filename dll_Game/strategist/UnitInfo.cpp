/*
 * Turns a ship entity into a catalogue entry and compares entries by type; the ship constructor
 * first runs the default one, so even an empty entry has its own id and DNA.
 */
#include "strategist/UnitInfo.h"

#include "foundation/LineTokens.h"
#include "core/DNA.h"
#include "core/Ship.h"
#include "world/Entity.h"

int32_t UnitInfo::nextUnitId = 0;

UnitInfo::UnitInfo() : unitId(nextUnitId++), dna(new DNA()) {}

UnitInfo::UnitInfo(Entity* shipEntity) : UnitInfo() {
    Ship* s = shipEntity ? Ship::of(shipEntity) : nullptr;
    if (!s)
        return;
    prototype = shipEntity->getProtoName();
    if (s->genes)
        dna->set(s->genes);
    // The genes' value is taken off: a ship worth 120 with genes worth 20 costs 100.
    cost = float(s->calcValueInBlood() - (s->genes ? s->genes->calcValueInBlood() : 0));
    baseProductionTime = s->productionTime;
    category = s->category;
    material = s->technology;
    upgradeFlags = s->upgradeFlags;
}

UnitInfo::~UnitInfo() {
    delete dna;
}

bool UnitInfo::sameType(const UnitInfo& o) const {
    // Costs and times must match exactly; material is not compared.
    return LineTokens::sameNoCase(prototype.c_str(), o.prototype.c_str()) && category == o.category &&
           cost == o.cost && baseProductionTime == o.baseProductionTime && upgradeFlags == o.upgradeFlags &&
           *dna == *o.dna;
}
