/*
 * Attaches ship data to entities and keeps its abilities, genes, value and safety period. Both
 * create() and clone() go through the constructor, which gives the ship an unbounded gene list of
 * its own that the destructor frees.
 */
#include "ships/Ship.h"

#include "ships/DNA.h"
#include "world/Entity.h"
#include "world/SpecificParams.h"

void* Ship::create(void* specificParams) {
    SpecificParams* p = static_cast<SpecificParams*>(specificParams);
    return p && p->entity ? new Ship(p->entity) : nullptr;
}

Ship* Ship::of(Entity* e) {
    if (!e || !(e->getType() & (1u | 4u)))
        return nullptr;
    return dynamic_cast<Ship*>(e->getSpecific());
}

Ship::Ship(Entity* owner) : SpecificEntity(owner), genes(new DNA(-1)) {}

Ship::~Ship() {
    delete genes;
}

SpecificEntity* Ship::clone(Entity* newEntity) {
    Ship* copy = new Ship(newEntity);
    copy->technology = technology;
    copy->isOrganic = isOrganic;
    copy->category = category;
    copy->maintenance = maintenance;
    copy->baseValue = baseValue;
    copy->upgradeFlags = upgradeFlags;
    // Copies the genes rather than sharing the list, since each ship deletes its own. Fields not
    // named here, such as blood, lifeState and the safety values, start at their defaults in the
    // clone.
    copy->genes->set(genes);
    for (int i = 0; i < NUM_ABILITIES; ++i)
        copy->abilities[i] = abilities[i];
    return copy;
}

bool Ship::saveState(File*) {
    return true;
}

float Ship::getAbility(int ability) const {
    return ability >= 0 && ability < NUM_ABILITIES ? abilities[ability] : 0.0f;
}

void Ship::setAbility(int ability, float value) {
    if (ability >= 0 && ability < NUM_ABILITIES)
        abilities[ability] = value;
}

int Ship::calcValueInBlood() const {
    // The carried blood is cut to a whole number: 250.7 adds 250.
    return baseValue + genes->calcValueInBlood() + (canCarryGoods ? int(additionalBlood) : 0);
}

void Ship::completeGeneTransfers() {
    geneTransfers = 0;
}

void Ship::setSafety(float seconds, float amount, int fromParty, bool copyToOthers) {
    safetyTime = seconds;
    safetyAmount = amount;
    safeFrom = fromParty;
    safetyCopied = copyToOthers;
}
