// Our own order files and ship prototypes load without a message.
#include "AuthoredFixture.h"

#include "entities/CarrierBurst.h"
#include "core/EffectDefinition.h"
#include "core/Weapon.h"
#include "entities/WeaponEntity.h"

#include "graphics/body/Body.h"
#include "graphics/body/Bone.h"
#include "graphics/body/Tag.h"
#include "platform/MessageBox.h"
#include "shipai/ShipScript.h"
#include "foundation/TextBuffer.h"
#include "core/DNA.h"
#include "world/Group.h"
#include "core/Order.h"
#include "world/World.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace authored;

// These tests load the authored order files and ship prototypes into the fixture's world and check
// them at three depths: that every prototype loads without a message, that units made from
// prototypes refer to their own body, and that ships placed by a start set survive being written
// and read again. Each test calls Order::init() before it asks for a prototype or an entity.
// Messages gathered by the fixture are read through shown(), and most tests end by expecting that
// list to be empty.
TEST_F(AuthoredShipsTest, EveryOrderAndShipLoads) {
    ASSERT_TRUE(Order::init());
    // front() on an empty list would be undefined, but the text after << is evaluated only when
    // the expectation fails, and then the list holds at least one message.
    EXPECT_TRUE(shown().empty()) << shown().front();
    ASSERT_GE(Order::getNumDefiniteOrders(), 19);
    for (int i = 0; i < Order::getNumDefiniteOrders(); ++i) {
        const DefiniteOrder* d = Order::getDefiniteOrder(i);
        EXPECT_TRUE(d->valid) << d->name;
        EXPECT_NE(d->tooltip.getNumLines(), 0) << d->name;
        if (d->weapon[0]) {
            EXPECT_GE(Attribute::getWeaponIndex(d->weapon), 0) << d->name;
        }
    }
    for (const char* needed : {"back", "abort_creation", "stop"})
        EXPECT_GE(Order::getDefiniteOrderIndex(needed), 0) << needed;

    // Three bit masks gather what the ships cover, so that the checks after the loop can tell
    // whether some kind is missing from the data as a whole.
    int categories = 0, materials = 0, weights = 0;
    for (const std::string& name : prototypeNames()) {
        Entity* e = world->getPrototype(name.c_str(), false);
        ASSERT_NE(e, nullptr) << name << (shown().empty() ? "" : ": " + shown().front());
        // the weapons' shots and the carrier of bursts
        if (e->getType() & EntityType::CARRIER) {
            // A carrier prototype holds a weapon's shot and no ship. The cast gives null for
            // another class, and the continue below keeps such entities away from the ship checks,
            // where Ship::of() is expected to succeed.
            WeaponEntity* shot = dynamic_cast<WeaponEntity*>(e->getSpecific());
            ASSERT_NE(shot, nullptr) << name;
            if (name != CarrierBurst::PROTOTYPE) {
                EXPECT_NE(shot->getDefinition(), nullptr) << name << " has its hit effects";
            }
            continue;
        }
        Ship* s = Ship::of(e);
        ASSERT_NE(s, nullptr) << name << (shown().empty() ? "" : ": " + shown().front());
        // The category is already a single bit, so it is or-ed in as it is, and six categories
        // give 1+2+4+8+16+32 = 63. The technology is a plain number and has to be shifted:
        // technology 3 sets bit 8, and 1 to 4 together give 2|4|8|16.
        categories |= s->category;
        materials |= 1 << s->technology;
        // The weight class counts only for fighters. Its values are bits too, so three classes
        // give 1+2+4 = 7, and a ship of another category cannot hide a missing fighter class.
        if (s->category == Ship::FIGHTER)
            weights |= s->weightClass;
        EXPECT_GE(s->tagEffects[1], 0) << name << " has its jet";
        EXPECT_GE(int(s->weaponTags.size()), 1) << name;
        for (int p = 0; p < s->numOrderPanels; ++p)
            for (int b = 0; b < s->orderPanels[p].buttonCount; ++b)
                EXPECT_GE(s->orderPanels[p].buttons[b].definiteOrder, 0) << name << " panel " << p;
    }
    EXPECT_TRUE(shown().empty()) << shown().front();
    EXPECT_EQ(categories, 63) << "every category";
    EXPECT_EQ(materials, 2 | 4 | 8 | 16) << "every material";
    EXPECT_EQ(weights, 7) << "fighters of the three weight classes";
    // every weapon's fire effect carries a shot of ours, and its carrier is
    // one a weapon mount names (0 small, 1 big projectile, 2 beam), so the
    // ship behaviour finds the mount to fire it from
    for (int w = 0; w < Attribute::getNumWeapons(); ++w) {
        const int carrier = int(Attribute::getWeapon(w)->value(Weapon::CARRIER_TYPE));
        EXPECT_TRUE(carrier >= 0 && carrier <= 2)
            << Attribute::getWeaponName(w) << " carrierType " << carrier;
        // Follows the path a shot takes: the weapon's fireEffect number leads to an effect
        // definition, whose first entry names the prototype of the shot.
        EffectDefinition* fire =
            EffectDefinitionTable::instance()->getDefinitionByValue(Attribute::getWeaponInfo(w)->fireEffect);
        ASSERT_NE(fire, nullptr) << Attribute::getWeaponName(w);
        // An ASSERT, because the entry's name is used as a prototype name on the next line, which
        // makes sense only for an entry of the CARRIER kind.
        ASSERT_EQ(fire->entries[0].kind, WeaponEffectParams::CARRIER) << Attribute::getWeaponName(w);
        Entity* shot = world->getPrototype(fire->entries[0].name, false);
        EXPECT_NE(shot, nullptr) << fire->entries[0].name;
    }
    // Checked a second time because the weapon loop asks for prototypes by the names in the
    // effects, and those requests can report messages of their own after the first check.
    EXPECT_TRUE(shown().empty()) << shown().front();
    Ship* hive = Ship::of(world->getPrototype("hive", false));
    // An ASSERT on the number of panels, since panel 1 is read straight after it.
    ASSERT_EQ(hive->numOrderPanels, 3);
    EXPECT_EQ(hive->orderPanels[1].buttonCount, 6) << "the builder among its units";
    Ship* ark = Ship::of(world->getPrototype("ark", false));
    EXPECT_FLOAT_EQ(ark->poolCapacity, 1000.0f);
    Ship* cruiserBody = Ship::of(world->getPrototype("warden", false));
    EXPECT_TRUE(cruiserBody->hasDockingPlaces);
    EXPECT_EQ(cruiserBody->dockingTags[0].nextIn, 1);
    EXPECT_EQ(cruiserBody->numTurrets, 1);
}

// The weapons that put our modifiers on do it through the shots they carry.
TEST_F(AuthoredShipsTest, OurModifierWeaponsPutTheirModifiersOnThroughTheirShots) {
    ASSERT_TRUE(Order::init());
    // The modifiers compared below reach a weapon through its shot, so all prototypes are loaded
    // before initAdditionalWeaponInfo() gathers them. A name that fails to load stops the test
    // here, where the message still says which one it was.
    for (const std::string& name : prototypeNames())
        ASSERT_NE(world->getPrototype(name.c_str(), false), nullptr) << name;
    Attribute::initAdditionalWeaponInfo();
    EXPECT_TRUE(shown().empty()) << shown().front();
    struct Case {
        const char* weapon;
        std::vector<const char*> modifiers;
    };
    // The order inside each list matters, as the lists are compared position by position: for
    // "haste", appliedModifiers[0] must be "speed" and appliedModifiers[1] "armorincrease".
    // Changing the order of effects in the data therefore means changing the row here.
    const Case cases[] = {{"weapon_frenzy", {"cooldown"}},
                          {"haste", {"speed", "armorincrease"}},
                          {"shroud", {"fog", "invulnerability", "amplify"}},
                          {"sting", {"bluefog", "tranquilizer", "temperaturemod"}},
                          {"rally", {"modifyinrange"}},
                          {"martyr", {"bloodrain", "oneforall"}},
                          {"breeder", {"breeder"}},
                          {"freezer", {"freezer"}},
                          {"return", {"return"}},
                          {"forbidden", {"forbidden"}},
                          {"blight", {"parasites", "punisher", "soften"}},
                          {"lull", {"hybernate", "petrifier"}},
                          {"cocoon", {"embrace"}},
                          {"offering", {"sacrifice"}},
                          {"enthrall", {"obey", "intruder"}},
                          {"swap", {"exchange"}},
                          {"mirror", {"mirrorimage"}},
                          {"revive", {"reconstruct"}},
                          {"genesis", {"genetherapy"}},
                          {"cleanse", {"purify", "placenta"}}};
    for (const Case& c : cases) {
        // Adds the weapon's name to each failure in this round, which would otherwise show nothing
        // but modifier numbers.
        SCOPED_TRACE(c.weapon);
        const Attribute::WeaponInfo* info = Attribute::getWeaponInfo(Attribute::getWeaponIndex(c.weapon));
        ASSERT_NE(info, nullptr);
        // Equal counts are required before the loop, so that it reads only entries that were
        // filled in and an extra modifier does not pass unnoticed.
        ASSERT_EQ(info->numAppliedModifiers, int(c.modifiers.size()));
        for (std::size_t i = 0; i < c.modifiers.size(); ++i)
            EXPECT_EQ(info->appliedModifiers[i], Attribute::getModifierIndex(c.modifiers[i]));
    }
}

// A unit's tag records name the tags of its own body, not its prototype's.
TEST_F(AuthoredShipsTest, AUnitsTagsAreThoseOfItsOwnBody) {
    ASSERT_TRUE(Order::init());
    Ship* proto = Ship::of(world->getPrototype("warden", false));
    ASSERT_NE(proto, nullptr);
    // A separate unit is created beside the prototype, so the two sets of tag records can be
    // compared with each other.
    Entity* unit =
        world->createEntity("warden", -1, 0, nullptr, nullptr, nullptr, nullptr, 1.0f, "", nullptr, nullptr);
    ASSERT_NE(unit, nullptr);
    Ship* s = Ship::of(unit);
    Body* body = unit->getBody();
    ASSERT_NE(body, nullptr);
    // The three asserts make sure that the loops below have something to check; with empty lists
    // they would pass without looking at a tag.
    ASSERT_GT(s->numDockingTags, 0);
    ASSERT_GT(int(s->weaponTags.size()), 0);
    ASSERT_EQ(s->numTurrets, 1);
    // Takes the id of the tag's bone, looks up the bone with that id in the unit's body and
    // compares the two addresses. A tag still belonging to the prototype's body has a bone with
    // the same id but at another address, so it fails, and so does a null tag.
    auto ownTag = [body](Tag* t) { return t && t->getBone() == body->getBone(t->getBone()->getId()); };
    for (int i = 0; i < s->numDockingTags; ++i) {
        // The tag must be a different object from the prototype's yet have the same index: the
        // same place on the hull, found on another body.
        EXPECT_NE(s->dockingTags[i].tag, proto->dockingTags[i].tag);
        EXPECT_TRUE(ownTag(s->dockingTags[i].tag)) << i;
        EXPECT_EQ(s->dockingTags[i].tag->getIndex(), proto->dockingTags[i].tag->getIndex());
    }
    for (int i = 0; i < int(s->weaponTags.size()); ++i)
        EXPECT_TRUE(ownTag(s->weaponTags[i].tag)) << i;
    for (int i = 0; i < int(s->signalLights.size()); ++i)
        EXPECT_TRUE(ownTag(s->signalLights[i].tag)) << i;
    EXPECT_TRUE(ownTag(s->turrets[0].tag));
    // Searches the unit's graphics objects for the one the turret record points to. A single match
    // is enough, and it proves that the turret turns a part of this body.
    bool ownObject = false;
    for (int i = 0; i < body->getNumGraphObjs(); ++i)
        ownObject |= body->getGraphicsObject(i) == s->turrets[0].object;
    EXPECT_TRUE(ownObject);
    EXPECT_NE(s->turrets[0].object, proto->turrets[0].object);
}

// The workers on the hauler's body dock by the pipe of their own body: the
// docking steps find its root and mouth on the unit's own bone.
TEST_F(AuthoredShipsTest, TheHaulersBodyCarriesItsDockingPipe) {
    ASSERT_TRUE(Order::init());
    for (const char* worker : {"mender", "menhir", "shaper"}) {
        SCOPED_TRACE(worker);
        Entity* unit = world->createEntity(worker, -1, 0, nullptr, nullptr, nullptr, nullptr, 1.0f, "",
                                           nullptr, nullptr);
        ASSERT_NE(unit, nullptr);
        ShipScript* s = ShipScript::of(unit);
        ASSERT_NE(s, nullptr);
        const Ship* sh = Ship::of(unit);
        const DockingTag* root = nullptr;
        const DockingTag* mouth = nullptr;
        // Keeps the first tag of each kind, because a pointer once set blocks later matches. The
        // pointers lead into the ship's own array and stay good while the unit exists.
        for (int k = 0; k < sh->numDockingTags; ++k) {
            const DockingTag& d = sh->dockingTags[k];
            if (d.kind == DockingTag::PIPAK_START && !root)
                root = &d;
            if (d.kind == DockingTag::PIPAK_END && !mouth)
                mouth = &d;
        }
        // Both ends must have been found before their tags are followed below.
        ASSERT_NE(root, nullptr) << "the pipe's root";
        ASSERT_NE(mouth, nullptr) << "the pipe's mouth";
        EXPECT_EQ(root->tag->getBone(), unit->getBody()->getBone(0)) << "the unit's own tags";
        EXPECT_EQ(mouth->tag->getBone(), unit->getBody()->getBone(0));
        // Nothing but a root and a mouth found on the pose give a length.
        EXPECT_NEAR(s->tagDistance(), 1.0f, 0.05f) << "the pipe's length";
    }
    EXPECT_TRUE(shown().empty()) << shown().front();
}

// A ship flying into the ark's bay asks for the bay to open and, leaving,
// to close.
TEST_F(AuthoredShipsTest, TheArksBayAsksToOpenAndClose) {
    ASSERT_TRUE(Order::init());
    // only a hull with a bay that opens asks for it: a warship's would never open
    for (const char* carrier : {"ark", "bastion"}) {
        Ship* bay = Ship::of(world->getPrototype(carrier, false));
        ASSERT_NE(bay, nullptr) << carrier;
        // There is no check for an earlier find in this loop, so with several DOCKING tags the
        // last one is the one examined.
        const DockingTag* dock = nullptr;
        for (int i = 0; i < bay->numDockingTags; ++i)
            if (bay->dockingTags[i].kind == DockingTag::DOCKING)
                dock = &bay->dockingTags[i];
        ASSERT_NE(dock, nullptr) << carrier;
        // One flag serves both ships, so the same two expectations demand the requests on the ark
        // and demand their absence on the bastion.
        const bool opens = std::string(carrier) == "ark";
        EXPECT_EQ(dock->hasDockingRequest, opens) << carrier;
        EXPECT_EQ(dock->hasLaunchRequest, opens) << carrier;
        // The request texts are compared only where a request is expected; for the bastion the two
        // flags say all there is to check.
        if (opens) {
            EXPECT_STREQ(dock->dockingRequest, "open");
            EXPECT_STREQ(dock->launchRequest, "close");
        }
    }
    EXPECT_TRUE(shown().empty()) << shown().front();
}

// The first world's start set: a ship of each prototype (beside the scenery), each reading its
// instance lines, and writing them back as they stand.
TEST_F(AuthoredShipsTest, TheFirstWorldsStartSetReadsAndWritesBack) {
    ASSERT_TRUE(Order::init());
    // The world folder is chosen before spawnSet(), which gets the path of the set without any
    // world in it.
    std::snprintf(sim.fw().worldFolder, sizeof sim.fw().worldFolder, "%s", "../worlds/first");
    Group set;
    ASSERT_TRUE(world->spawnSet(&set, true, "sets/start/first.set", false, -1, nullptr, nullptr, nullptr));
    EXPECT_TRUE(shown().empty()) << shown().front();
    std::vector<std::string> kinds;
    for (int i = 0; i < set.getSize(); ++i) {
        Entity* e = set.getEntity(i);
        ASSERT_NE(e, nullptr);
        // the set holds the world's scenery too
        if (e->getType() != EntityType::SHIP)
            continue;
        Ship* s = Ship::of(e);
        ASSERT_NE(s, nullptr) << e->getProtoName();
        kinds.push_back(e->getProtoName());
        EXPECT_STREQ(e->getAiScriptClass(), "ShipScript") << e->getProtoName();
        EXPECT_GT(s->genes->getSize(), 0) << e->getInstanceName();
        // The round trip goes: write the ship's lines, read them into a clone, write the clone and
        // compare the two texts. Both sides come from formInstanceParams(), so spacing or field
        // order in the authored set file has no influence on the result.
        TextBuffer written;
        s->formInstanceParams(&written);
        // The clone belongs to the test and not to the group, which is why it is deleted by hand
        // below.
        Ship* again = static_cast<Ship*>(s->clone(e));
        EXPECT_EQ(again->initInstance(&written), -1) << e->getInstanceName();
        TextBuffer twice;
        again->formInstanceParams(&twice);
        // The counts must agree first, because the loop uses the line numbers of one buffer to
        // read the other.
        ASSERT_EQ(twice.getNumLines(), written.getNumLines()) << e->getInstanceName();
        for (int l = 0; l < written.getNumLines(); ++l)
            EXPECT_STREQ(twice.getLine(l), written.getLine(l)) << e->getInstanceName();
        delete again;
        const std::string name = e->getInstanceName();
        if (name == "lost_dart") {
            // The wreck's hit points come from two factors applied to the base value: a base of
            // 100 would leave 0.6 * 0.5 * 100 = 30.
            EXPECT_TRUE(s->isDead);
            EXPECT_TRUE(s->wreckageStays);
            EXPECT_FLOAT_EQ(s->hitPoints, 0.6f * 0.5f * s->baseHitPoints);
        } else {
            EXPECT_FALSE(s->isDead) << name;
        }
        if (name == "drifter_post") {
            EXPECT_EQ(s->category, int(Ship::STATION));
            EXPECT_EQ(s->trade.maxGenes, 6);
            EXPECT_FLOAT_EQ(s->trade.maxBlood, 5000.0f);
            // An ASSERT on the size, because the second shipment is read on the next line.
            ASSERT_EQ(s->shipments.size(), 2u);
            EXPECT_FLOAT_EQ(s->shipments[1].startTime, 240.0f) << "no start time: one cycle";
            ASSERT_NE(s->inventory, nullptr);
            EXPECT_EQ(s->inventory->getSize(), 2);
        }
        if (name == "home_hive") {
            // Compares the whole value, so a flag too many fails just as a missing one does.
            EXPECT_EQ(s->upgradeFlags, Ship::UPGRADE_LAB_HARVEST | Ship::UPGRADE_PRODUCE_HEAVY);
        }
        if (name == "home_ark") {
            EXPECT_EQ(s->upgradeFlags, int(Ship::UPGRADE_MOTHER_PRODUCE_MEDIUM));
        }
    }
    // Sorting comes first because std::unique drops only neighbouring duplicates. Two ships of one
    // prototype then count once, and the comparison below relies on shipPrototypeNames() giving
    // its names in sorted order as well.
    std::sort(kinds.begin(), kinds.end());
    kinds.erase(std::unique(kinds.begin(), kinds.end()), kinds.end());
    // Cargo containers appear only where ships are blown apart.
    std::vector<std::string> placed;
    // The length is tested first because size() - 6 is unsigned and would wrap round to a huge
    // position for a shorter name. A name such as "hull_cargo" is left out, while "cargo" is kept.
    for (const std::string& name : shipPrototypeNames())
        if (name.size() < 6 || name.compare(name.size() - 6, 6, "_cargo") != 0)
            placed.push_back(name);
    EXPECT_EQ(kinds, placed) << "a ship of each prototype";
}

} // namespace
