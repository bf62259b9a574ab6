/*
 * Creates, copies, values and destroys ships, the specific part of an entity. create builds a
 * prototype from a definition file or a bare ship around given genes; clone makes a further ship
 * by copying the definition, tying the tag records to the new body and then taking the instance
 * state. Each ship owns its DNA objects and modifier states, and the destructor frees them.
 */
#include "core/Ship.h"

#include "core/MatchHooks.h"
#include "core/DNA.h"
#include "core/ModifierState.h"
#include "world/Entity.h"
#include "world/SpecificParams.h"

#include <cstring>

void* Ship::create(void* specificParams) {
    SpecificParams* p = static_cast<SpecificParams*>(specificParams);
    if (!p || !p->entity)
        return nullptr;
    Ship* ship = new Ship(p->entity);
    if (p->definitionFile) {
        // a prototype: its body's tags, then its definition; never half built
        ship->loadTags();
        if (!ship->loadDefinition(p->definitionFile, static_cast<DNA**>(p->extra))) {
            delete ship;
            return nullptr;
        }
    } else if (DNA** given = static_cast<DNA**>(p->extra); given && *given) {
        // a bare ship of the given genes (a sentinel's)
        delete ship->genes;
        // The ship takes over the caller's DNA, whose pointer is cleared next so that it has one
        // owner. The extra block is read as a plain DNA pointer, so dna must stay the first member
        // of SentinelParams.
        ship->genes = *given;
        *given = nullptr;
        ship->isOrganic = true;
        ship->updateAttributes(true);
    }
    return ship;
}

Ship* Ship::of(Entity* e) {
    if (!e || !(e->getType() & (1u | 4u)))
        return nullptr;
    SpecificEntity* s = e->getSpecific();
    // The KIND bit set by the constructor is what makes this cast valid; the entity's type alone
    // does not prove it.
    return s && (s->kinds & KIND) ? static_cast<Ship*>(s) : nullptr;
}

Ship::Ship(Entity* owner)
    : TRecycled(owner), genes(new DNA(-1)), requestedGenes(new DNA(-1)),
      modifierStates(new ModifierState[Attribute::MAX_MODIFIERS]) {
    kinds |= KIND;
}

Ship::~Ship() {
    // Comes first, while the effect records and the entity link still exist.
    stopTagEffects(-1);
    delete genes;
    delete inventory;
    delete requestedGenes;
    delete[] modifierStates;
}

SpecificEntity* Ship::clone(Entity* newEntity) {
    Ship* copy = new Ship(newEntity);
    copy->technology = technology;
    copy->isOrganic = isOrganic;
    copy->category = category;
    copy->maintenance = maintenance;
    copy->baseValue = baseValue;
    copy->upgradeFlags = upgradeFlags;
    copy->genes->set(genes);
    // The inventory is optional and stays null in the copy too; the other two DNA objects come
    // from the constructor.
    if (inventory) {
        copy->inventory = new DNA(-1);
        copy->inventory->set(inventory);
    }
    copy->requestedGenes->set(requestedGenes);
    copy->copyDefinition(*this);
    // The copied tag records still point at the source's body, so this must follow copyDefinition.
    copy->rebindTags();
    for (int i = 0; i < NUM_ABILITIES; ++i)
        copy->abilities[i] = abilities[i];
    copy->copyInstanceState(*this);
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
    // The goods are cut to whole blood: base 500, genes 300 and 120.9 carried make 920.
    return baseValue + genes->calcValueInBlood() + (canCarryGoods ? int(additionalBlood) : 0);
}

void Ship::copyDefinition(const Ship& o) {
    // Fields are copied one by one here, so a new definition field must be added to this list or
    // clones keep its default.
    std::memcpy(displayName, o.displayName, sizeof displayName);
    description = o.description;
    icons = o.icons;
    weightClass = o.weightClass;
    baseHitPoints = o.baseHitPoints;
    maxHitPoints = o.maxHitPoints;
    maxGenes = o.maxGenes;
    productionTime = o.productionTime;
    canHarvest = o.canHarvest;
    baseBloodCapacity = o.baseBloodCapacity;
    bloodTransferRate = o.bloodTransferRate;
    weaponRange = o.weaponRange;
    steeringValue = o.steeringValue;
    productCount = o.productCount;
    materialFactor = o.materialFactor;
    iceValue = o.iceValue;
    poolCapacity = o.poolCapacity;
    poolRefill = o.poolRefill;
    pool = o.pool;
    std::memcpy(responseSounds, o.responseSounds, sizeof responseSounds);
    std::memcpy(tagEffects, o.tagEffects, sizeof tagEffects);
    numOrderPanels = o.numOrderPanels;
    // All slots are copied, whatever the count in use.
    for (int i = 0; i < MAX_PANELS; ++i)
        orderPanels[i] = o.orderPanels[i];
    for (int i = 0; i < NUM_ABILITIES; ++i)
        abilityRecords[i] = o.abilityRecords[i];
    for (int i = 0; i < Attribute::MAX_WEAPONS; ++i)
        weaponRecords[i] = o.weaponRecords[i];
    numDockingTags = o.numDockingTags;
    for (int i = 0; i < MAX_DOCKING_TAGS; ++i)
        dockingTags[i] = o.dockingTags[i];
    weaponTags = o.weaponTags;
    signalLights = o.signalLights;
    numTurrets = o.numTurrets;
    for (int i = 0; i < MAX_TURRETS; ++i)
        turrets[i] = o.turrets[i];
    hasDockingPlaces = o.hasDockingPlaces;
    hasHarvestingPlaces = o.hasHarvestingPlaces;
}

void Ship::hook() {
    // Does nothing once creation is over, or when no completeCreation hook is installed.
    if (lifeState == BEING_CREATED && matchHooks().completeCreation)
        matchHooks().completeCreation(entity);
}
