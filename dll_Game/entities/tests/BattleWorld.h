/*
 * Builds a whole game state out of text files and takes it down again. The constructor writes the
 * definitions, loads the tables and creates the GameState and World, whose catalog hooks lead back
 * to makePrototype. A caller then adds ships with spawn and moves everything on with tick.
 * Weapons, effects and prototypes find each other by names repeated in the arrays and files below,
 * so a rename has to be made in all of them.
 */
#pragma once

// A headless battle for tests and benchmarks: the game's script types and
// tables built from weapon, effect and shot definitions of our own, a world
// with an octree over the play area and the shot prototypes, and ships that
// get weapons from genes. Nothing here is game code: the driver chooses
// targets and fires as a ship behaviour would.
#include "RunTree.h"

#include "entities/Beam.h"
#include "entities/CarrierBurst.h"
#include "core/EffectDefinitionTable.h"
#include "entities/Projectile.h"
#include "entities/WeaponEntity.h"
#include "foundation/File.h"
#include "framework/Framework.h"
#include "framework/ObjectFactory.h"
#include "script/Type.h"
#include "scriptlib/GameClasses.h"
#include "core/GameState.h"
#include "core/Player.h"
#include "core/Attribute.h"
#include "core/DNA.h"
#include "core/Gene.h"
#include "core/Ship.h"
#include "world/Entity.h"
#include "world/EntityParams.h"
#include "world/EntityType.h"
#include "world/TickDriver.h"
#include "world/World.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

// One battle at a time: self(), World::catalog and the type tables are shared by the whole
// process, so a battle has to be destroyed before the next is built. The Framework is borrowed and
// must outlive it.
class BattleWorld {
public:
    // The weapons every ship may get, one of each carrier kind: a ray-mode
    // bolt, a sphere-mode orb, a beam and a carrier burst of bolts.
    static constexpr const char* WEAPONS[4] = {"bolter", "orber", "rayer", "swarmer"};
    // Must equal the length of WEAPONS. Level arrays handed to spawn need this many entries.
    enum { NUM_WEAPONS = 4 };
    // Prototype indices of the catalog.
    enum { SHIP, BOLT, ORB, RAY, CARRIER, NUM_PROTOTYPES };

    // The gene-given auras a ship may carry with modifiers.
    static constexpr const char* AURAS[2] = {"armoraura", "churchbellaura"};

    // Writes the data into tree; the framework's world becomes ours. With
    // octree the world gets a play area of half size around the origin.
    // With modifiers, orbs slow what they hit, rays blind it and ships may
    // carry auras.
    BattleWorld(const RunTree& tree, Framework& fw, bool octree, float half, bool modifiers = false)
        : fw(fw), modifiers(modifiers) {
        // Comes first because later steps read these files. They are written under data/ in the
        // tree but opened as ../data/, so the working directory has to be a direct subfolder of
        // the tree.
        writeData(tree, modifiers);
        registerGameClasses();
        Type::init();
        std::snprintf(fw.worldFolder, sizeof fw.worldFolder, "%s", "../worlds/test");
        match = new GameState;
        fw.engineState = match;
        // Three parties, each friendly to itself and hostile to the other two; spawn takes a party
        // from 0 to 2.
        for (int p = 0; p < 3; ++p) {
            match->players[p].state = Player::COMPUTER;
            match->players[p].partyIndex = p;
            for (int q = 0; q < 3; ++q)
                match->players[p].attitude[q] = p == q ? Player::FRIENDLY : Player::HOSTILE;
        }
        Attribute::initialize();
        static const int IDS[] = {Attribute::EFFECT_DEFINITION_TYPE_ID, Attribute::WEAPON_TYPE_ID,
                                  Attribute::MODIFIER_TYPE_ID};
        // The 3 is the length of IDS and has to change with it.
        Type::initEnumerations(true, 3, IDS);
        Attribute::initAdditionalWeaponInfo();
        world = new World();
        fw.world = world;
        world->init();
        // The hooks below capture nothing and reach this battle through self(), so it is set
        // before a prototype can be asked for.
        self() = this;
        World::catalog.count = [] { return int(NUM_PROTOTYPES); };
        World::catalog.name = [](int i) { return NAMES[i]; };
        World::catalog.create = [](World* w, int i, const char*) { return self()->makePrototype(w, i); };
        if (octree) {
            // The area is the same unit body as the ships use, scaled by half, so one small body
            // file serves for a play area of whatever size.
            EntityParams area;
            area.bodyPath = "../data/bodies/unit";
            area.protoScaling = half;
            world->SetGamePlayArea(world->createEntity(&area, nullptr));
        }
    }

    // Takes things down from the user to the used: the world goes before the tables its ships
    // refer to, and the match goes last. Each framework pointer is cleared before its object is
    // deleted, so nothing can reach a dying object through it.
    ~BattleWorld() {
        fw.world = nullptr;
        delete world;
        // The create hook calls through self(), so the hooks are dropped before self() becomes
        // null.
        World::catalog = World::PrototypeCatalog();
        Attribute::uninitialize();
        EffectDefinitionTable::instance()->clear();
        Type::shutdown();
        fw.engineState = nullptr;
        delete match;
        self() = nullptr;
    }

    // Turns a position in WEAPONS into the index of the game's own weapon table. The two need not
    // agree, and genes and fireWeapon take the table's. i must be below NUM_WEAPONS.
    int weapon(int i) const { return Attribute::getWeaponIndex(WEAPONS[i]); }

    // A ship of party at position with the given weapon genes (levels; 0
    // none) and, when aura names one, that modifier's gene.
    Ship* spawn(int party, const float* at, const int* levels, float hitPoints = 400.0f,
                const char* aura = nullptr) {
        Entity* e = world->createEntity("ship", -1, party, at, nullptr, nullptr, nullptr, 1.0f, nullptr,
                                        nullptr, nullptr);
        Ship* s = e ? Ship::of(e) : nullptr;
        // Null when the entity could not be created or is not a ship, so callers have to test the
        // result.
        if (!s)
            return nullptr;
        s->baseHitPoints = s->maxHitPoints = s->hitPoints = hitPoints;
        // No ship of the battle clones itself, nor do the mirror images made
        // of the prototype, which has the ships' hit points.
        s->mayClone = false;
        // The prototype is shared by all ships, so its hit points are those of the latest spawn.
        if (Ship* proto = Ship::of(world->getPrototype("ship", false))) {
            proto->mayClone = false;
            proto->baseHitPoints = hitPoints;
        }
        // Levels {2, 0, 1, 0} give a bolter of level 2 and a rayer of level 1. A null array gives
        // no weapons.
        for (int i = 0; levels && i < NUM_WEAPONS; ++i)
            if (levels[i] > 0)
                s->genes->addGene(new Gene(ATTRIBUTE_WEAPON, weapon(i), levels[i]));
        // The aura files are written just for a battle with modifiers. Without them the name has
        // no index, and the ship is spawned without the gene.
        if (aura && Attribute::getModifierIndex(aura) >= 0)
            s->genes->addGene(new Gene(ATTRIBUTE_MODIFIER, Attribute::getModifierIndex(aura), 1));
        // Runs after the last addGene, so that the attributes take in the new genes.
        s->updateAttributes(true);
        // the first update finds the running blocks, the second readies them
        s->update();
        s->update();
        return s;
    }

    // The driver is given a constant, not a measured time. BattleDriver calls this after its ships
    // have fired, so their shots belong to the same step.
    void tick() {
        TickDriver::update(1.0);
        TickDriver::tick();
    }

    // Borrowed, not owned: the destructor clears its world and engineState but does not delete it.
    Framework& fw;
    // Fixed at construction, since it decides which files are written. BattleDriver reads it to
    // choose which ships get an aura.
    const bool modifiers;
    // match and world are created by the constructor and deleted by the destructor; handles and
    // ship pointers taken from them end with the battle.
    GameState* match = nullptr;
    World* world = nullptr;

private:
    // In the order of the prototype enum. The names are also used as carrier names in the effect
    // files and as the stem of the entity files.
    static constexpr const char* NAMES[NUM_PROTOTYPES] = {"ship", "bolt", "orb", "ray", "carrier_burst"};

    // Returns a reference so that the constructor and destructor can assign the pointer. Being a
    // local static, it needs no definition in a source file.
    static BattleWorld*& self() {
        static BattleWorld* s = nullptr;
        return s;
    }

    // Called by the catalog's create hook, with i a value of the prototype enum. The tables here
    // are all indexed by it, so a new prototype needs an entry in each of them and in NAMES.
    Entity* makePrototype(World* w, int i) {
        // Static, so the address given to createPrototype stays valid after the return. A later
        // battle fills the same entries again.
        static EntityParams p[NUM_PROTOTYPES];
        static const char* const CLASSES[NUM_PROTOTYPES] = {"Ship", "Projectile", "Projectile", "Beam",
                                                            "CarrierBurst"};
        static const uint32_t TYPES[NUM_PROTOTYPES] = {EntityType::SHIP, EntityType::PROJECTILE,
                                                       EntityType::PROJECTILE, EntityType::BEAM,
                                                       EntityType::PROJECTILE};
        // The bolt is tested as a moving point and the orb as a sphere; the beam and the carrier
        // burst get 0.
        static const int32_t COLLISIONS[NUM_PROTOTYPES] = {Entity::SPHERE, Entity::MOVING_POINT,
                                                           Entity::SPHERE, 0, 0};
        p[i].type = TYPES[i];
        p[i].collisionType = COLLISIONS[i];
        p[i].acceptsMessages = true;
        p[i].specificClass = CLASSES[i];
        // Shots run without a script; the ship is the one prototype that gets one.
        p[i].aiScriptClass = i == SHIP ? "ShipScript" : nullptr;
        p[i].protoName = NAMES[i];
        p[i].bodyPath = i == CARRIER ? nullptr : "../data/bodies/unit";
        Entity* proto = w->createPrototype(&p[i], nullptr);
        // Null for the ship, which has no shot definition to load.
        WeaponEntity* shot = proto ? dynamic_cast<WeaponEntity*>(proto->getSpecific()) : nullptr;
        // The carrier burst is left out because writeData writes no entity file for it.
        if (shot && i != CARRIER) {
            std::string path = std::string("../data/objects/entities/") + NAMES[i] + ".txt";
            File file(path.c_str(), File::READ, File::TEXT);
            shot->loadDefinition(&file, WeaponEntity::DEFINITION_MODE);
        }
        return proto;
    }

    // Writes a weapon definition that names every entry of Weapon::fieldNames in its order, with
    // the value from given or 0. A line in given whose name is not in fieldNames is dropped
    // without notice, so a misspelt field ends up as 0.
    static std::string weaponFile(const char* fireEffect, const char* name, const char* given) {
        std::string out = std::string("fireEffect ") + fireEffect + "\nicon global " + name + ".dds\nname " +
                          name + "\ntooltip A weapon\n";
        for (const char* field : Weapon::fieldNames) {
            // The newline in front and the space behind make the search match a whole name at the
            // start of a line: "range" is not found in "maxRange 700". For maxRange the line is
            // copied as it stands, and for a field not given, such as "heating", the output is
            // "heating 0".
            std::string key = std::string("\n") + field + " ";
            // The added newline lets the first line of given match too.
            std::string all = std::string("\n") + given;
            std::size_t at = all.find(key);
            if (at == std::string::npos)
                out += std::string(field) + " 0\n";
            else
                out += all.substr(at + 1, all.find('\n', at + 1) - at - 1) + "\n";
        }
        return out;
    }

    // Follows a chain of names: bolter.wpn names the fire effect bolter, bolter.eff names the
    // carrier bolt, and bolt.eff and bolt.txt describe what that shot does.
    static void writeData(const RunTree& tree, bool modifiers) {
        tree.write("data/Demo.cfg", "rtProfiling = false\n");
        // One body serves the ship, the bolt, the orb, the beam and the play area; it names the
        // two files written next.
        tree.write("data/bodies/unit/unit.body", "unit.skel\nunit.phys\nnone\nnone\nnone\n");
        tree.write("data/bodies/unit/unit.skel", "1\nbone\n0\n-1\n-1\n0 0 0 1 0 0 0 1 1 1\n0\n}\n");
        tree.write("data/bodies/unit/unit.phys", "1\nphysicsSector\n0\n0\n1\n0\n}\n0\n");
        // Opening lines shared by the three damage blocks; the amount and the closing brace are
        // added at each use.
        const std::string damage = "toWhom 0\nparentAgeEffect 0\ntargetDistanceEffect 0\nconsiderArmor yes\n";
        const std::string toTarget = "spawnTime 0\nspawnFreq 1\nsrcLocation 0\nfireDirection 3\n";
        // Speed 600 times lifetime 1.2 gives 720, a little more than the bolter's maxRange of 700.
        // For the orber, 400 times 2.5 gives 1000 against 900. Changing one of these numbers
        // changes how the others fit.
        tree.write("data/objects/effects/weapon/bolter.eff",
                   "carrier bolt birth {\n" + toTarget + "fireSpeed 600 0\nlifetime 1.2 0\n}\n");
        tree.write("data/objects/effects/weapon/orber.eff",
                   "carrier orb birth {\n" + toTarget + "fireSpeed 400 0\nlifetime 2.5 0\n}\n");
        tree.write("data/objects/effects/weapon/rayer.eff",
                   "carrier ray birth {\n" + toTarget + "fireSpeed 0 0\nlifetime 1.5 0\n}\n");
        // Does not use toTarget because its spawnTime and spawnFreq differ. It fires the same bolt
        // as the bolter, so bolt.eff applies to both.
        tree.write("data/objects/effects/weapon/swarmer.eff",
                   "carrier bolt birth {\nspawnTime 0.4\nspawnFreq 10\nsrcLocation 0\nfireDirection 3\n"
                   "fireSpeed 600 0\nlifetime 1.2 0\n}\n");
        // The bolt is the one shot whose damage also lists hit_friend.
        tree.write("data/objects/effects/weapon/bolt.eff", "damage hit_enemy hit_friend {\n" + damage +
                                                               "amount 12 additive 3\n}\n" +
                                                               hitModifiers(modifiers, 0));
        tree.write("data/objects/effects/weapon/orb.eff", "damage hit_enemy {\n" + damage +
                                                              "amount 20 additive 5\n}\n" +
                                                              hitModifiers(modifiers, 1));
        // The last argument is the row of HIT_MODIFIERS, so bolt, orb and ray pass 0, 1 and 2.
        tree.write("data/objects/effects/weapon/ray.eff",
                   "damage hit_enemy {\n" + damage + "amount 3\n}\n" + hitModifiers(modifiers, 2));
        // Depends on the same flag as hitModifiers, so the effects name modifiers just when their
        // files are written.
        if (modifiers)
            writeModifiers(tree);
        // The bolt is spent by its hit, while the orb below flies on after one, with a cycle
        // length of 0.5.
        tree.write("data/objects/entities/bolt.txt", "properties {\nonHitDies yes\ncycleLength 0\n}\n");
        tree.write("data/objects/entities/orb.txt", "properties {\nonHitDies no\ncycleLength 0.5\n}\n");
        tree.write("data/objects/entities/ray.txt",
                   "properties {\nprepareTime 0\nlenghtenSpeed 2000\nfireOnce no\n}\n");
        tree.write("data/objects/weapons/bolter.wpn",
                   weaponFile("bolter", "Bolter", "category 0\ncarrierType 1\nmaxRange 700\ncooldown 1\n"));
        tree.write("data/objects/weapons/orber.wpn",
                   weaponFile("orber", "Orber", "category 1\ncarrierType 2\nmaxRange 900\ncooldown 2\n"));
        // The one weapon here with a heating value; for the others weaponFile fills in 0.
        tree.write(
            "data/objects/weapons/rayer.wpn",
            weaponFile("rayer", "Rayer", "category 0\ncarrierType 4\nmaxRange 500\ncooldown 2\nheating 5\n"));
        tree.write("data/objects/weapons/swarmer.wpn",
                   weaponFile("swarmer", "Swarmer",
                              "category 0\ncarrierType 1\nmaxRange 700\ncooldown 3\nfireAndForget yes\n"));
    }

    // The modifiers that the shots of a kind (0 bolt, 1 orb, 2 ray) put on
    // what they hit (and a friend's bolt a mirror image): with the two auras
    // every class of the catalogue.
    static constexpr const char* HIT_MODIFIERS[3][13] = {
        {"breeder", "parasites", "punisher", "soften", "return", "hybernate", "embrace", "forbidden",
         "petrifier", "cooldown", "speed", "fog", "amplify"},
        {"tranquilizer", "freezer", "obey", "exchange", "intruder", "reconstruct", "sacrifice",
         "armorincrease", "invulnerability", "temperaturemod", "modifyinrange", "oneforall", "bloodrain"},
        {"bluefog", "genetherapy", "placenta", "purify"}};
    // Gives the lines to append to a shot's effect file, or an empty string without modifiers,
    // which leaves the damage block alone. kind must be 0, 1 or 2.
    static std::string hitModifiers(bool modifiers, int kind) {
        std::string lines;
        // The third row names 4 of its 13 places and the rest are null, hence the test of name.
        for (const char* name : HIT_MODIFIERS[kind])
            if (modifiers && name)
                lines += std::string("modifier ") + name + " hit_enemy\n";
        // an image of every ship a friend's bolt hits: rare enough
        if (modifiers && kind == 0)
            lines += "modifier mirrorimage hit_friend\n";
        return lines;
    }

    // Each name in HIT_MODIFIERS and AURAS, and mirrorimage, needs an entry here. The first
    // argument is the file stem by which effects and genes refer to the modifier; the second is
    // the class that carries it out.
    static void writeModifiers(const RunTree& tree) {
        // Puts the same general lines before the modifier's own, so all of them share weight
        // factor 1 and lifetime 2.
        const auto file = [&](const char* name, const char* className, const char* lines) {
            tree.write(
                std::string("data/objects/modifiers/") + name + ".mdf",
                std::string("class ") + className + "\ndisplayName " + className +
                    "\nicon global m.dds\ntooltip A modifier\ncategory 1\nweightFactor 1\nlifetime 2\n" +
                    lines);
        };
        file("armoraura", "ArmorAura", "armorIncrease 20\nrange 300\n");
        file("churchbellaura", "ChurchBellAura", "damageEffect 15\nrange 250\n");
        file("tranquilizer", "Tranquilizer", "speedEff 1\npercEff 0\nweapEff 20\n");
        file("bluefog", "BlueFog", "perceptionDecrease 30\nstealthIncrease 10\n");
        file("amplify", "Amplify", "levelChange 1\n");
        file("armorincrease", "ArmorIncrease", "armorIncrease 5\n");
        file("cooldown", "Cooldown", "cooldownPercentage 20\n");
        file("fog", "Fog", "efficiency 20\nperceptionEffect -10\n");
        file("invulnerability", "Invulnerability", "");
        file("speed", "Speed", "speedBoostAbs 1\nspeedBoostPercent 10\n");
        // With the switch at no, activate does not make a source, so this modifier reaches ships
        // through orb hits and does not spread by itself.
        file("temperaturemod", "TemperatureMod", "temperatureChange 2\nrange 200\nspreadIfGenetic no\n");
        file("modifyinrange", "ModifyInRange",
             "range 200\nmodifierEnumIndex 24\ntoWhom 0\nmodifyCaster no\n");
        file("bloodrain", "BloodRain", "range 200\n");
        file("oneforall", "OneForAll", "range 200\n");
        file("breeder", "Breeder", "eatBlood 4\nbreederHP 60\n");
        file("freezer", "Freezer", "freeze 5\neatBlood 2\n");
        file("parasites", "Parasites", "damage 3\ncycleLength 0.5\n");
        file(
            "punisher", "Punisher",
            "movingDamage 3\nfiringDamage 4\nbaseDamage 1\ncycleLength 1\nsizeFactor 2\nfrequencyFactor 2\n");
        // Field names are spelled as in the class's getFieldNames, here damageAmount and
        // bleedingTime.
        file("soften", "Soften", "damageAmount 3\nbleedingTime 1\n");
        file("return", "Return",
             "damageTaken 70\ndamageReturned 20\nreactFreq 5\nreactSpeed 10 20\nreactLifetime 0.5 1\n");
        file("hybernate", "Hybernate", "damagePercent 10\n");
        file("embrace", "Embrace", "HP 50\n");
        // Has no definition fields, so the text is empty; the shared lifetime of 2 sets the pace
        // at which it drains.
        file("sacrifice", "Sacrifice", "");
        file("obey", "Obey", "");
        file("forbidden", "Forbidden", "amount 1\ntreshold 2\n");
        file("petrifier", "Petrifier", "armorIncrease 40\n");
        file("exchange", "Exchange", "activationTime 1\n");
        file("intruder", "Intruder", "");
        file("mirrorimage", "MirrorImage", "drainRate 50\n");
        file("reconstruct", "Reconstruct", "");
        file("genetherapy", "GeneTherapy", "");
        file("placenta", "Placenta", "");
        file("purify", "Purify", "");
        // The inside of a temperature block with its closing brace; the opening line is added at
        // each use. The amount is 0, so the auras have an effect file that changes no temperature.
        const std::string heat = "toWhom 0\nparentAgeEffect 0\ntargetDistanceEffect 0\namount 0\n}\n";
        // The file is named after the modifier with _mdf added, so a new entry in AURAS gets its
        // effect file here but still needs a call of file above.
        for (const char* aura : AURAS)
            tree.write(std::string("data/objects/effects/weapon/") + aura + "_mdf.eff",
                       "temperature mothership {\n" + heat + "temperature birth death {\n" + heat);
    }
};
