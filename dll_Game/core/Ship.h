#pragma once

#include "foundation/TRecycled.h"
#include "foundation/TextBuffer.h"
#include "graphics/ITexture.h"
#include "graphics/ResourceHandle.h"
#include "core/FiredWeaponEffect.h"
#include "core/Attribute.h"
#include "core/DockingTag.h"
#include "core/OrderPanel.h"
#include "core/ShipLooks.h"
#include "core/SignalLightTag.h"
#include "core/TurretTag.h"
#include "core/WeaponBlocks.h"
#include "core/WeaponTag.h"
#include "core/ExclusionFilter.h"
#include "world/Group.h"
#include "world/SpecificEntity.h"

#include <cstdint>
#include <vector>

class DNA;
class DefiniteOrder;
class File;
class Gene;
class Tag;
class StateFields;
struct ModifierState;
namespace MCore {
template <class T> class MSmartPtr;
}

// The kind parameters of a sentinel (the extra block of its SpecificParams):
// its genes, taken over by its ship, and how long it lives (GhostScript).
struct SentinelParams {
    DNA* dna = nullptr;
    float lifetime = 0.0f;
};

// The entity kind of every unit, pooled: units come and go all match long.
class Ship : public TRecycled<Ship, SpecificEntity> {
public:
    enum Category { FIGHTER = 1, STATION = 2, MOTHERSHIP = 4, LABORATORY = 8, RESERVOIR = 16, BUILDER = 32 };
    enum Material { ORGANID = 1, METAL = 2, STONE = 3, ICE = 4 };
    enum LifeState { BEING_CREATED = 1, GROWING = 2, GROWN = 4, COMPLETE = 8 };
    enum UpgradeFlags {
        UPGRADE_LAB_HARVEST = 1,
        UPGRADE_PRODUCE_HEAVY = 2,
        UPGRADE_MOTHER_PRODUCE_MEDIUM = 4
    };
    // Every defined upgrade bit: a save's flags hold no other.
    enum { ALL_UPGRADES = UPGRADE_LAB_HARVEST | UPGRADE_PRODUCE_HEAVY | UPGRADE_MOTHER_PRODUCE_MEDIUM };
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
    enum { JET_EVENT = 1, OPEN_EVENT = 6 };

    static const char* getClassName() { return "Game.Ship"; }
    // The create function registered under "Ship".
    static void* create(void* specificParams);
    // The ship kind of an entity whose type has the ship or sentinel bit.
    static Ship* of(Entity* e);
    // The part as a ship whatever its entity's type, null for another kind.
    static Ship* ofPart(SpecificEntity* s) {
        return s && (s->kinds & KIND) ? static_cast<Ship*>(s) : nullptr;
    }
    // Its bit in SpecificEntity::kinds (the weapon entity has the next).
    static const uint32_t KIND = 1u << 0;

    explicit Ship(Entity* owner);
    ~Ship() override;

    SpecificEntity* clone(Entity* newEntity) override;
    int initInstance(const TextBuffer* instanceParams) override;
    int checkInstanceParams(const TextBuffer*, void*) override { return -1; }
    bool saveState(File* file) override;
    void formInstanceParams(TextBuffer* out) override;
    void detect() override {}
    void update() override;
    void advance() override {}
    int getCollisionTagSet() override { return 0; }
    // While the ship is being created, its behaviour completes the creation.
    void hook() override;
    void touchPrototype() override {}
    // Turret aiming and the rules' part of the looks, every tick.
    void moveSpecific() override;
    // What the ship shows of the tick, where someone watches: its turrets'
    // meshes, its looks and its order buttons.
    void present() override;

    // ---- weapons, tag effects and strength ----
    // Fires a weapon through a weapon tag at a target: true when the shot
    // left. targetTag indexes the target's tag list (-1 none); vector is the
    // direction the behaviour gives (null: none).
    virtual bool fireWeapon(int weapon, int weaponTag, int targetTag, const float* vector, Handle target,
                            const float* targetPoint);
    // Ends the live shot of the ship's own block of that weapon.
    virtual void sendOrderToTarget(int weapon, Handle sender);
    // A sentinel of the ship's party where the ship is, seeing as far as the
    // ship's perception, for 2 seconds; null when it cannot be made.
    virtual Entity* createSentinel();
    // Starts the effect bound to ship event k once; position null: the ship's.
    void startTagEffects(int k, Tag* tag, Handle target, float value, const float* position);
    // Stops the effects of event k, or of every event 1..11 for -1.
    void stopTagEffects(int k);
    bool tagEffectsRunning(int k) const;
    // The drive's level (Effect::ENGINE_IDLE or ENGINE_THRUST), which the
    // presentation puts on the visual effects of the ship's "jet" event, its
    // engines.
    void setEngineLevel(int level) { steering.engineLevel = level; }
    // The damage a weapon deals at a level, less its cooling.
    static float firepowerEstimate(int weapon, float level);
    // Computed at most once a tick.
    float getStrength();
    // Turns the turrets' angles toward their targets by one tick.
    void aimTurrets(float tick);

    // ---- the body's looks ----
    // The rules' part of the looks, after turret aiming: the growth scale the
    // entity takes, the organs' values, the bays opening and closing (and
    // their "open" effects), the tags the organs switch.
    void updateLooks();
    // What the looks show, in the presentation pass after the tick: the
    // damaged or own texture, the fleet colour, each object's frame and
    // visibility, the signal lights the organs switch, the smoke bursts'
    // strength and the engines' level. Reads the rules' state only.
    void presentLooks();
    // The organs' opening states as the last update left them, for the
    // exact state: the tags they activate are read by later ticks.
    void looksFields(StateFields& v);
    // The ship's own timers and marks, and what it carries (its shots, its
    // mounts' and docking places' occupants), for the exact state; a group
    // read back holds at most `most` members.
    void timerFields(StateFields& v);
    void carryFields(StateFields& v, int32_t most);
    // Each graphics object's organ state, as the last update left them
    // (empty before the first binding).
    const std::vector<ShipLooks::ObjectState>& organStates() const { return objectLooks; }
    // The value of the organ on the tag's bone; -1 when that bone carries none.
    float organValueOnBone(const Tag* tag) const;
    // The state of the first object with an animation of that code; 2 none.
    int getGarageState(int code);
    void setBayGraphicsState(int code, int state, float value);
    // Opens or closes the bays of a kind toward target (below 0: fully).
    void playGarageAnimation(int kind, bool closing, float target = -1.0f);
    static constexpr const char* DAMAGED_TEXTURE = "../data/resources/textures/shaders/damaged.dds";

    // ---- hit points, blood and the small rules ----
    int getDisplayHP() const;
    int getDisplayMaxHP() const;
    bool isUnderAttack() const;
    // The blood obtained, never negative.
    float drainBlood(float amount);
    // Blood put into the ship; negative: what did not fit.
    float storeBlood(float amount);
    // The safety entry of a party: a negative amount clears it, 0 sets it
    // for good, a positive amount (seconds) keeps the smaller of two; with
    // spread the parties friendly toward that party get the same entry.
    // Parties outside 0..255 change nothing.
    void setSafety(float amount, bool flag, int party, bool spread);
    bool isSafeFrom(int party) const;
    // Links the partner entity (a solid records the ship carving it); false,
    // no partner, when the entity does not exist.
    bool setPartner(Handle partnerEntity);
    // Unlinks it; a solid keeps the size the carving left it.
    void clearPartner();
    void ignoreDamageFromParty(int party);
    void stopIgnoreDamageFromParty(int party);
    bool ignoresDamageFrom(int party) const;
    void stopAllIgnoreDamage();
    // 0..2 set the flight model class by name; every value is recorded.
    void setFlightModel(int model);
    // The mode the party controller's behaviour reports (installed by the
    // ship behaviour; null: none).
    static int (*controllerMode)(Entity* controller);
    float getTimeUntilReady() const;
    float calcArmorFactor() const;
    float calcCloningDuration() const;
    bool isTradable() const;
    void resetRuntimeState();

    // ---- the genetics update ----
    void updateAttributes(bool fromGenes);
    // The index of "heal" in the weapon table, looked up once per table load.
    static int healWeaponIndex();

    // ---- panels and gene transfers ----
    // The upgrade buttons' states from the party's upgrade permissions,
    // which later ticks read (an upgrade order refuses a disabled button).
    void updateUpgradeButtons();
    // The production buttons' states from the party's production
    // permissions: only the interface reads them, so the presentation keeps
    // them. A button the ship's own panel update decided in the tick keeps
    // that.
    void updateButtons();
    // The weapon buttons' readiness and cooldown fraction: only a panel that
    // shows them reads them, so the frame keeps them, never the tick.
    void updateWeaponButtons();
    int findPanel(const char* name) const;
    DefiniteOrder* getPanelOrder(int button, int panel) const;
    bool acceptsOrder(int templateOrder) const;
    bool canProduce(const char* prototypeName) const;
    void completeGeneTransfers();
    void cancelGeneTransfers();
    // 0 nothing to do, 1 waiting, 2 one gene released (into gene).
    int releaseNextGene(MCore::MSmartPtr<Gene>& gene);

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
    // Invasions, of this ship and by it.
    struct Invasion {
        // May be invaded: every category but motherships, set at creation.
        bool invadable = true;
        bool beingInvaded = false;
        bool invading = false;
        // Only a ship of lower level can be invaded by this one.
        int32_t level = 0;
        int32_t counter = 0;
        int32_t lastTick = 0;
        bool invaded = false;
        float strength = 0.0f;
        float progress = 0.0f;
        // How well the ship resists an invasion, a percentage.
        float resistance = 0.0f;
        Group invaders;
    } invasion;
    int32_t lifeState = COMPLETE;
    int32_t upgradeFlags = 0;
    float additionalBlood = 0.0f;
    bool canCarryGoods = false;
    DNA* genes; // owned
    // Genes may be moved into and out of the ship.
    bool morphEnabled = true;
    // Blood the ship carries; blood weapons cost it.
    float blood = 0.0f;
    // While above 0 the ship takes no damage (gate passages, invulnerability).
    int32_t invulnerabilityCount = 0;
    // The tick its owner last saw it close on screen. Written by the
    // interface on its own machine only: never saved, copied or summed.
    int32_t lastSeenOnScreenTick = 0;

    // ---- the definition, shared by the prototype's instances ----
    char displayName[NAME_SIZE] = {};
    TextBuffer description;
    // The panels' pictures of the kind: its icon (or the fill of a drawn
    // one), the outline and glow beside it, and where in the picture it lies.
    struct Icons {
        ResourceHandle<ITexture> main;
        ResourceHandle<ITexture> outline;
        ResourceHandle<ITexture> glow;
        float coords[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    } icons;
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
    // A metal or ice mothership's energy: producers of those materials pay
    // from it; ship behaviour refills it up to the capacity.
    float poolCapacity = 0.0f;
    float poolRefill = 0.0f;
    float pool = 0.0f;
    int32_t responseSounds[NUM_RESPONSE_SOUNDS] = {-1, -1, -1, -1, -1, -1, -1};
    int32_t tagEffects[NUM_TAG_EFFECTS] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    OrderPanel orderPanels[MAX_PANELS];
    int32_t numOrderPanels = 0;
    DNA* inventory = nullptr; // owned
    // The genes the computer player asked for this ship; each is struck
    // off as a matching gene arrives.
    DNA* requestedGenes; // owned
    // Strikes the first requested gene of the gene's type, index and whole
    // level off the list.
    void strikeOffRequested(const Gene* gene);
    // The design's genes that the ship lacks become its requested genes.
    void requestDesign(const DNA* design);
    Attribute abilityRecords[NUM_ABILITIES];
    Attribute weaponRecords[Attribute::MAX_WEAPONS];

    // ---- the tag records ----
    DockingTag dockingTags[MAX_DOCKING_TAGS];
    int32_t numDockingTags = 0;
    // As many as the body's tags name (at most MAX_WEAPON_TAGS and
    // MAX_SIGNAL_LIGHTS): most kinds have a few.
    std::vector<WeaponTag> weaponTags;
    std::vector<SignalLightTag> signalLights;
    TurretTag turrets[MAX_TURRETS];
    int32_t numTurrets = 0;
    bool hasDockingPlaces = false;
    bool hasHarvestingPlaces = false;

    // ---- instance state ----
    struct Shipment {
        char name[100] = {};
        float startTime = 0.0f;
        float cycle = 0.0f;
        int32_t numCycles = 0;
        float timer = 0.0f;
        int32_t cyclesDone = 0;
    };
    struct SafetyEntry {
        bool set = false;
        bool flag = false;
        float amount = -1.0f;
    };
    enum { MAX_PARTIES = 256, MAX_BLOCK_GENES = 20 };
    // The safety entry of a party; a fresh one outside 0..255.
    const SafetyEntry& safetyFrom(int party) const;
    // Blood a station announces falling below.
    static constexpr float STATION_BLOOD_WARNING = 4000.0f;
    static constexpr float NEAR_STATION_DISTANCE = 700.0f;
    static constexpr float STEALTH_DELAY = 4.0f;

    bool wreckageStays = false;
    // Set by mission scripts: the ship carries the party's diplomacy, and
    // its carcass is harvested in cycles.
    bool diplomat = false;
    bool harvestInCycles = false;
    // Seconds a wreck remains in the world; 0 removes it at once.
    float wreckageTime = 180.0f;
    bool stays = true;
    bool loadedDead = false;
    float hitPoints = 0.0f;
    float hitPointReserve = 0.0f;
    float bloodCapacity = 0.0f;
    float heat = 0.0f;
    // Set when the ship's "zombi" action starts; a carcass then is not listed.
    bool zombie = false;
    // Near one of its own stations: an attack on it is a base alarm.
    bool inBase = false;
    // What the ship offers when it trades: whether it is for sale and the
    // most blood, genes, items and ships it hands over.
    struct Trade {
        bool forSale = false;
        float maxBlood = -1.0f;
        int32_t maxGenes = 0;
        int32_t maxItems = 0;
        int32_t maxShips = 0;
    } trade;
    std::vector<Shipment> shipments;
    int32_t lastDamageTick = -1000;
    Handle partner;
    int32_t flightModel = 0;
    // What the steering reads of the ship, the thrust it last gave and where
    // it last aimed.
    struct Steering {
        float speed = 0.0f;
        float agility = 1.0f;
        bool immobile = false;
        bool obstacleAvoidance = true;
        bool stayAtHeightZero = false;
        int32_t verticalFacing = 0;
        // The level last put on the engines (Effect::ENGINE_IDLE or ENGINE_THRUST).
        int32_t engineLevel = 1;
        float lastThrust[3] = {};
        // Plain regime: where the steering last aimed, while it aims somewhere.
        bool pointValid = false;
        float point[3] = {};
    } steering;
    // Its position replaces the target while an arrival velocity is given.
    Handle escort;
    ExclusionFilter exclusionFilter;
    int32_t readyTick = -1;
    bool outOfPlay = false;
    bool isAvailable = true;
    // What the hull shows: its growth, smoke, colour and death.
    struct Looks {
        float growthScale = 1.0f;
        // The growth scale last put on the entity, -1 none yet.
        float appliedGrowth = -1.0f;
        // How strongly the smoke organs smoke (0..1).
        float smoke = 0.0f;
        // How strongly the smoke bursts at the smoke tags emit: 10 x the value
        // of the ship's bay, -1 for a ship without one.
        float smokeStrength = -1.0f;
        // The colour index last put on the hull, -2 none yet.
        int32_t appliedColor = -2;
        // Whether the hull shows the damaged texture.
        bool dead = false;
        // How often the rules bound the organs, and the binding the
        // presentation last showed.
        int32_t bindings = 0;
        int32_t shownBindings = 0;
    } looks;
    // The ship's making by its producer and its growth.
    struct Creation {
        bool aborted = false;
        float timeLeft = 0.0f;
        float duration = 0.0f;
        float limit = 0.0f;
        float growthTime = 0.0f;
    } creation;
    bool disabled = false;
    // What the modifiers mark on the ship: the categories it accepts, the
    // sum of the good (above 0) and bad ones on it, and their flags (1: an
    // embrace holds it).
    struct ModifierMarks {
        int32_t accepted = -1;
        int32_t balance = 0;
        int32_t flags = 0;
    } modifierMarks;
    int32_t lastFireTick = 10000;
    // The weapon shots that sit on the ship; a swap of places takes them along.
    Group attachedShots;
    // Damage the ship takes over time, whole and fractional, and whether
    // its armour counts against each.
    struct LastingDamage {
        int32_t amount = 0;
        bool armored = true;
        float floatAmount = 0.0f;
        bool floatArmored = true;
    } lastingDamage;
    int32_t lastGeneCount = -1;
    int32_t usableWeapons = 0;
    // Whether a weapon could fire now (no shot alive, cool and cooled down),
    // as the last update found.
    bool hasWeaponReady() const { return weaponReady; }
    // Seconds since the ship last revealed itself by a shot: its stealth
    // waits the delay after it.
    float secondsSinceRevealed() const { return stealth.timer; }
    // Whether a fireWeapon call of this tick was made.
    bool hasFiredThisTick() const { return firedThisTick; }
    int32_t currentPanel = 0;
    // Made of genes (a produced ship): the definition's own weapons are
    // not its own.
    bool madeFromGenes = false;
    // Abilities the player switched off, by ability index.
    bool abilitySwitchedOff[NUM_ABILITIES] = {};
    // The order the behaviour runs, as the interface and the computer
    // player read it, and the one before it.
    struct PublishedOrder {
        enum { ARGUMENT_BYTES = 128 };
        int32_t code = -1;
        uint8_t arguments[ARGUMENT_BYTES] = {};
        int32_t tick = 0;
    };
    PublishedOrder publishedOrder;
    PublishedOrder previousOrder;
    Handle rememberedEnemy;
    Handle interaction;
    Handle parent;
    bool holdFire = false;
    bool mayClone = true;
    bool cloning = false;
    bool hasDna = true;
    bool playingDead = false;
    bool abortProduction = false;
    bool openSpace = false;
    bool fireAllWeapons = false;
    bool weaponsHeld = false;
    // -1 none; 0 while an immunity order holds.
    int32_t immunityState = -1;
    float cloneTimer = 0.0f;
    int32_t clonePrice = 0;
    float gestationTime = 0.0f;
    float age = 0.0f;
    // ---- ships together: docking, requests and transfers ----
    struct Docking {
        bool docked = false;
        int32_t dockedIn = -1;
        // 5: free in space.
        int32_t state = 5;
        // Ships attached to this one (docking, launching, harvesting) and the
        // ships docked inside it.
        Group attachedShips;
        Group dockedShips;
        // The ship this one docked at by its own tags or slot.
        Handle dockedTo;
        // Inside a carrier's bay or a jump gate.
        bool inside = false;
    } docking;
    // Genes moving between ships: those on their way out of this one, those
    // on their way in, and the pauses between releases.
    struct GeneTransfer {
        int32_t transit = 0;
        int32_t incoming = 0;
        int32_t pause = 0;
        float releaseTimer = 0.0f;
    } geneTransfer;
    // Stun and invasion disable the ship while above 0.
    int32_t disableCount = 0;
    int32_t previousOwner = -1;
    bool transferAllowed = true;
    // Blood flows into or out of the ship.
    bool receiving = false;
    bool giving = false;
    // Upgrades waiting to be made; while any wait, Suspend stops no action.
    int32_t queuedUpgrades = 0;
    bool autoFire[Attribute::MAX_WEAPONS] = {};
    WeaponBlocks weaponBlocks;
    ModifierState* modifierStates; // MAX_MODIFIERS, owned
    // The running effect records of each ship event.
    std::vector<FiredWeaponEffect> tagEffectRecords[NUM_TAG_EFFECTS];
    int32_t strengthTick = -1;
    float strength = 0.0f;
    // The computer player's marks on the ship (0x40: outside its squad's area).
    int32_t tacticalFlags = 0;
    // Guided shots flying at the ship, each until it ends.
    Group incomingProjectiles;
    // The special weapon slot that claimed the ship as its target (-1 none)
    // since when, and the last slot that fired at it.
    struct SpecialClaim {
        int32_t slot = -1;
        float time = 0.0f;
        int32_t lastSlot = -1;
        int32_t lastTick = -1;
    } specialClaim;

    // ---- a ship's life, kept by its behaviour ----
    // An upgrade bought and not finished: its hit-point bonus (the price)
    // comes in over its duration.
    struct UpgradeEntry {
        float duration = 0.0f;
        float elapsed = 0.0f;
        int32_t type = 0;
        float price = 0.0f;
        float remaining = 0.0f;
    };
    std::vector<UpgradeEntry> upgradeQueue;
    // A producer with units in its line; a unit sitting in its producer.
    bool producing = false;
    bool inProduction = false;
    // The dead ship leaves a harvestable carcass; a cargo container is one.
    bool isCarcass = false;
    bool isCargo = false;
    bool spent = false;
    bool destroyed = false;
    bool noDrop = false;
    bool staysAlive = false;
    bool storage = false;
    bool isConsumed = false;
    float healRate = 0.0f;
    float iceHealRadius = 0.0f;
    // Added to every hit, before the armour or after it.
    int32_t damageBonus = 0;
    bool bonusBeforeArmour = false;
    // The party this ship last hit, and when.
    int32_t lastHitParty = -1;
    int32_t lastHitTick = 0;

private:
    // What a clone takes of the instance: its own weapon blocks, restarted modifier states.
    void copyInstanceState(const Ship& other);
    void endShot(Weapon& block);
    void endShotOf(Weapon& block, Handle sender);
    void applyHitPoints(bool given, int percent);
    void updateWeapons(float tick);
    bool canPayBlood(const Weapon& block) const;
    void announceStationBlood(float before);

    // The definition and the tag records, as an instance takes them.
    void copyDefinition(const Ship& other);

    // ---- the looks' and tags' own steps ----
    // Binds every graphics object of the body to its organ record and
    // resets its opening state.
    void bindOrgans();
    // Docking, weapon and effect tags with a positive ActivatesOn n are
    // active while their organ stands at n sevenths or more.
    void activateTags();
    // Signal lights the same way: the presentation's.
    void switchSignalLights();
    // A dead ship wears the damaged texture where its objects allow it, a
    // live one its own (the presentation's).
    void showDamagedLook();
    // Closes every organ (a wreck at full size).
    void resetLooks();
    // Points the tag records copied from the prototype at the same tags of
    // this entity's own body.
    void rebindTags();
    // Turns each turret's mesh to its angles: the presentation's, after the
    // tick.
    void turnTurrets();
    // The index of a tag in the entity's tag list, -1 when it is not there.
    int tagIndex(const Tag* tag) const;
    bool advanceGeneTransfers();

    float abilities[NUM_ABILITIES] = {};
    // One per graphics object of the body, bound on first use.
    std::vector<ShipLooks::ObjectState> objectLooks;

    // ---- what only the ship's own update reads ----
    // Safety from each party and the parties whose damage it ignores.
    SafetyEntry safety[MAX_PARTIES];
    uint32_t ignoreDamage[MAX_PARTIES / 32] = {};
    // The maximum hit points the last update saw.
    float recordedMaxHitPoints = 1000.0f;
    // The usable weapons by type and by carrier, counted by the update.
    int32_t usableByType[3] = {};
    int32_t usableFirepowerByCarrier[2] = {};
    bool weaponReady = false;
    bool nearOwnStation = false;
    // Seconds since a remembered threat, -1 none.
    float threatTimer = -1.0f;
    // Set by every fireWeapon call of the tick.
    bool firedThisTick = false;
    // Stealth waits its delay after each shot; the attack-block value and
    // the last stamped event hold it back longer.
    struct Stealth {
        float timer = STEALTH_DELAY;
        float delay = STEALTH_DELAY;
        int32_t attackBlock = 0;
        float lastEventTime = 0.0f;
    } stealth;
};
