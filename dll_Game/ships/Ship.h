#pragma once

#include "world/SpecificEntity.h"

#include <cstdint>

class DNA;
class File;

// The entity kind of every unit. Least form: the fields and operations the
// match state reads of a ship; the ship rules fill in the rest.
class Ship : public SpecificEntity {
public:
    enum Category { FIGHTER = 1, STATION = 2, MOTHERSHIP = 4, LABORATORY = 8, RESERVOIR = 16, BUILDER = 32 };
    enum Material { ORGANID = 1, METAL = 2, STONE = 3, ICE = 4 };
    enum LifeState { BEING_CREATED = 1, GROWING = 2, GROWN = 4, COMPLETE = 8 };
    enum UpgradeFlags {
        UPGRADE_LAB_HARVEST = 1,
        UPGRADE_PRODUCE_HEAVY = 2,
        UPGRADE_MOTHER_PRODUCE_MEDIUM = 4
    };
    enum { NUM_ABILITIES = 6 };

    // The create function registered under "Ship".
    static void* create(void* specificParams);
    // The ship kind of an entity whose type has the ship or sentinel bit.
    static Ship* of(Entity* e);

    explicit Ship(Entity* owner);
    ~Ship() override;

    SpecificEntity* clone(Entity* newEntity) override;
    bool saveState(File* file) override;

    // The current value of an ability (an index of the six abilities).
    float getAbility(int ability) const;
    void setAbility(int ability, float value);
    // Base value plus the blood it carries when it carries goods.
    int calcValueInBlood() const;
    // Settles the gene transfers in progress at once, each travelling gene
    // going back to the ship it came from.
    void completeGeneTransfers();
    // Keeps the ship safe from that party for a while (a traded ship from
    // its former owner).
    void setSafety(float seconds, float amount, int fromParty, bool copyToOthers);

    int32_t technology = ORGANID;
    bool isOrganic = true;
    int32_t category = FIGHTER;
    int32_t maintenance = 0;
    int32_t baseValue = 0;
    bool isDead = false;
    // May be invaded: every category but motherships, set at creation.
    bool invadable = true;
    bool beingInvaded = false;
    bool invading = false;
    int32_t lifeState = COMPLETE;
    int32_t upgradeFlags = 0;
    float additionalBlood = 0.0f;
    bool canCarryGoods = false;
    DNA* genes; // owned
    // Blood the ship carries; blood weapons cost it.
    float blood = 0.0f;
    // While above 0 the ship takes no damage (gate passages, invulnerability).
    int32_t invulnerabilityCount = 0;
    // Gene transfers under way; the ship rules move the genes.
    int32_t geneTransfers = 0;
    float safetyTime = 0.0f;
    float safetyAmount = 0.0f;
    int32_t safeFrom = -1;
    bool safetyCopied = false;

private:
    float abilities[NUM_ABILITIES] = {};
};
