#pragma once

#include "foundation/TextBuffer.h"
#include "graphics/ITexture.h"
#include "graphics/ResourceHandle.h"
#include "ships/Attribute.h"
#include "ships/DockingTag.h"
#include "ships/OrderPanel.h"
#include "ships/SignalLightTag.h"
#include "ships/TurretTag.h"
#include "ships/WeaponTag.h"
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
    enum WeightClass { LIGHT = 1, MEDIUM = 2, HEAVY = 4 };
    enum {
        NAME_SIZE = 100,
        MAX_PANELS = 3,
        NUM_RESPONSE_SOUNDS = 7,
        NUM_TAG_EFFECTS = 12,
        MAX_DOCKING_TAGS = 10,
        MAX_WEAPON_TAGS = 50,
        MAX_SIGNAL_LIGHTS = 150,
        MAX_TURRETS = 10
    };
    // The ship events of tagEffects; 0 is never matched.
    static const char* const eventNames[NUM_TAG_EFFECTS];

    // The create function registered under "Ship".
    static void* create(void* specificParams);
    // The ship kind of an entity whose type has the ship or sentinel bit.
    static Ship* of(Entity* e);

    explicit Ship(Entity* owner);
    ~Ship() override;

    SpecificEntity* clone(Entity* newEntity) override;
    bool saveState(File* file) override;

    // Reads the ship lines of a definition (after the engine's header lines);
    // false, with a message naming the file, when the file ends early.
    bool loadDefinition(File* file, DNA** givenDna);
    // Fills the tag records from the entity's body.
    void loadTags();

    // The current value of an ability (an index of the six abilities).
    float getAbility(int ability) const;
    void setAbility(int ability, float value);
    // Base value plus the blood it carries when it carries goods.
    int calcValueInBlood() const;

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

    // ---- the definition, shared by the prototype's instances ----
    char displayName[NAME_SIZE] = {};
    TextBuffer description;
    ResourceHandle<ITexture> icon;
    ResourceHandle<ITexture> outlineIcon;
    ResourceHandle<ITexture> glowIcon;
    float iconCoords[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    int32_t weightClass = 0;
    float baseHitPoints = 0.0f;
    float maxHitPoints = 0.0f;
    int32_t maxGenes = -1;
    float productionTime = 0.0f;
    bool canHarvest = false;
    float baseBloodCapacity = 0.0f;
    float bloodTransferRate = 0.0f;
    float weaponRange = 200.0f;
    float steeringValue = 0.0f;
    int32_t productCount = 0;
    float materialFactor = 0.0f;
    float iceValue = 0.0f;
    float poolCapacity = 0.0f;
    float poolRefill = 0.0f;
    float pool = 0.0f;
    int32_t responseSounds[NUM_RESPONSE_SOUNDS] = {-1, -1, -1, -1, -1, -1, -1};
    int32_t tagEffects[NUM_TAG_EFFECTS] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    OrderPanel orderPanels[MAX_PANELS];
    int32_t numOrderPanels = 0;
    DNA* inventory = nullptr; // owned
    Attribute abilityRecords[NUM_ABILITIES];
    Attribute weaponRecords[Attribute::MAX_WEAPONS];

    // ---- the tag records ----
    DockingTag dockingTags[MAX_DOCKING_TAGS];
    int32_t numDockingTags = 0;
    WeaponTag weaponTags[MAX_WEAPON_TAGS];
    int32_t numWeaponTags = 0;
    SignalLightTag signalLights[MAX_SIGNAL_LIGHTS];
    int32_t numSignalLights = 0;
    TurretTag turrets[MAX_TURRETS];
    int32_t numTurrets = 0;
    bool hasDockingPlaces = false;
    bool hasHarvestingPlaces = false;

private:
    // The definition and the tag records, as an instance takes them.
    void copyDefinition(const Ship& other);

    float abilities[NUM_ABILITIES] = {};
};
