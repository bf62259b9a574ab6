// Ship prototypes from their definition files: the positional ship lines,
// the order panels, the production and creation panels, the attribute
// records, event effects and material constants; the body's typed tags.
#include "GeneticsFixture.h"

#include "core/DNA.h"
#include "core/Order.h"
#include "core/Ship.h"
#include "world/World.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// The catalog set up in the fixture hands out these names by index, so a test can load a prototype
// only if its name stands here. The product "ghost" is left out on purpose of the tests'
// definitions and of this table.
const char* const NAMES[] = {"scout", "lab",   "rock",   "hauler", "floe",
                             "cut",   "plain", "tagged", "quarry", "crowded"};

// One bone with no tags. The 0 before the closing brace is the tag count, which skeleton() below
// replaces with the number of tags it writes.
const char* const SKEL = "1\nbone\n0\n-1\n-1\n0 0 0 1 0 0 0 1 1 1\n0\n}\n";
const char* const PHYS = "1\nphysicsSector\n0\n0\n1\n0\n}\n0\n";

// The engine's header lines of a ship with the body "hull".
std::string header(const char* body = "hull") {
    // The body name ends the "global" line, which lets define() give a ship its own skeleton. The
    // lines from top() must follow directly after "none none".
    return std::string("1\n1\n1.0\nyes\n0\nShip\nnone\nglobal ") + body + "\nnone none\n";
}

// The ship lines up to the order panels.
std::string top(int technology, const char* category, bool iconCoords = true) {
    // The lines are positional. After the category come 100 hit points, 5 genes, production time
    // 10, harvesting yes, blood capacity 50 and transfer rate 2, then a 0 where the first test
    // finds a weapon range of 200, then maintenance 3 and steering 3.5. A line added or left out
    // shifts the meaning of those after it.
    return std::string("Scout Mk 1\nA small fighter\nscout //\n") +
           (iconCoords ? "iconCoords 0 0.5 0.25 0.5\n" : "") + "none\n" + std::to_string(technology) + "\n" +
           category + "\n100\n5\n10\nyes\n50\n2\n0\n3\n3.5\n";
}

// The leading 1 is the number of panels and the 3 the number of buttons in "main". The count of
// products must follow, so the tests put "0\n" or a product list between this text and TAIL.
const char* const MAIN_PANEL = "1\nmain\n3\nstop\nmove\ninvade\n";
// Four counted lists in fixed order: abilities, weapons, modifiers (none here) and effects. The
// effect "nothing" fits no place in the ship's effect table and has to be passed over without an
// error.
const char* const TAIL = "1\nspeed 3\n1\nlaser 2\n0\n2\njet scoutjet\nnothing x\n";

// Googletest builds a new fixture for each test, so the same ship name can be defined differently
// in two tests, as "plain" and "scout" are.
class ShipDefinitionTest : public GeneticsFixture {
protected:
    // The order matters: the definition files are on disk before loadTables() and Order::init()
    // run, and the framework knows the world before the world is initialised. Ship definitions are
    // not needed yet, because prototypes are read when a test first asks for them.
    ShipDefinitionTest() {
        writeArsenal();
        // The effect is listed as "ship/scoutjet", while the ship definition names it just
        // "scoutjet"; the first test checks that the two meet.
        write("data/objects/effects/ship/scoutjet.eff", "damage birth {\ntoWhom 0\namount 1\n}\n");
        for (const char* root : {"data"}) {
            const std::string folder = std::string(root) + "/resources/bodies/hull/";
            write(folder + "hull.body", "hull.skel\nhull.phys\nnone\nnone\nnone\n");
            write(folder + "hull.skel", SKEL);
            write(folder + "hull.phys", PHYS);
        }
        order("stop", "Stop");
        order("move", "MoveToLocation");
        order("invade", "Invade");
        // The next two orders are named in no panel text of these tests. The ship puts them in
        // itself: abort_creation into the creation panel and back at the end of the production
        // panel.
        order("abort_creation", "AbortProduction");
        // The line break inside the text gives the order file one more line, the panel name that
        // SwitchPanel takes as its argument.
        order("back", "SwitchPanel\n\"main\"");
        loadTables();
        Order::init();
        world = new World();
        sim.fw().world = world;
        world->init();
        // The header names "Ship" as the class of the entity, so the factory must know how to
        // create it before the first prototype is read.
        ObjectFactory::instance()->registerClass("Ship", "SpecificEntity", Ship::create);
        // The lambdas capture nothing, so they can stand in for plain function pointers and reach
        // just static data such as NAMES.
        World::catalog.count = [] { return int(sizeof NAMES / sizeof NAMES[0]); };
        World::catalog.name = [](int i) { return NAMES[i]; };
        World::catalog.definitionFile = [](int i) {
            // The path is static because the caller gets a bare pointer into it. The pointer holds
            // until the next call, which overwrites the string.
            static std::string path;
            path = std::string("../data/objects/entities/") + NAMES[i] + ".ent";
            return path.c_str();
        };
    }
    ~ShipDefinitionTest() override {
        // The framework lets go of the world first, so that nothing reached during the deletion
        // finds a half destroyed world through it.
        sim.fw().world = nullptr;
        delete world;
        // The catalog is static and outlives the fixture. Resetting it keeps these names and
        // lambdas from reaching other tests in the same process.
        World::catalog = World::PrototypeCatalog();
        Order::shutdown();
    }
    // The template order comes last in the file, so its text may carry further lines with
    // arguments, as "back" does.
    void order(const char* name, const char* templateOrder) {
        write(std::string("data/objects/orders/") + name + ".ord",
              std::string("icon x\nhotkey k\ntooltip An order\nnumber 1\nusage common\norder ") +
                  templateOrder + "\n");
    }
    // Must run before the prototype is first asked for, directly or as another ship's product. It
    // may come after other ships were loaded: "quarry" is defined that late.
    void define(const char* name, const std::string& lines, const char* body = "hull") {
        write(std::string("data/objects/entities/") + name + ".ent", header(body) + lines);
    }
    // Loads the prototype on the first request. Null means that the definition was refused, so
    // callers check the result before using it and print the log.
    Ship* ship(const char* name) {
        Entity* e = world->getPrototype(name, false);
        return e ? Ship::of(e) : nullptr;
    }
    // A button stores the index of a definite order, not the order itself. An index that finds
    // none gives an empty name, so a comparison fails instead of reading through null.
    static const char* orderName(const OrderButton& b) {
        const DefiniteOrder* d = Order::getDefiniteOrder(b.definiteOrder);
        return d ? d->name : "";
    }

    // Owned by the fixture: created in the constructor after the tables and deleted in the
    // destructor.
    World* world = nullptr;
};

// Follows one complete definition from its first line to the last, comparing the fields in about
// the order in which the lines stand in the file.
TEST_F(ShipDefinitionTest, AFighterReadsEveryStep) {
    define("scout", top(1, "1 LIGHT") + MAIN_PANEL + "0\n" + TAIL);
    Ship* s = ship("scout");
    ASSERT_NE(s, nullptr) << sim.log();
    EXPECT_STREQ(s->displayName, "Scout Mk 1");
    ASSERT_GE(s->description.getNumLines(), 1);
    EXPECT_STREQ(s->description.getLine(0), "A small fighter");
    // The line "iconCoords 0 0.5 0.25 0.5" fills the coordinates from index 0, so index 1 is 0.5
    // and index 2 is 0.25.
    EXPECT_FLOAT_EQ(s->icons.coords[1], 0.5f);
    EXPECT_FLOAT_EQ(s->icons.coords[2], 0.25f);
    for (int sound : s->responseSounds)
        EXPECT_EQ(sound, -1);
    // Technology 1 is ORGANID, and the category line "1 LIGHT" gives both the category FIGHTER and
    // the weight class.
    EXPECT_EQ(s->technology, Ship::ORGANID);
    EXPECT_TRUE(s->isOrganic);
    EXPECT_EQ(s->category, Ship::FIGHTER);
    EXPECT_EQ(s->weightClass, Ship::LIGHT);
    EXPECT_FLOAT_EQ(s->baseHitPoints, 100.0f);
    EXPECT_EQ(s->maxGenes, 5);
    EXPECT_FLOAT_EQ(s->productionTime, 10.0f);
    EXPECT_TRUE(s->canHarvest);
    EXPECT_FLOAT_EQ(s->baseBloodCapacity, 50.0f);
    EXPECT_FLOAT_EQ(s->bloodTransferRate, 2.0f);
    // The line holds 0, yet the ship ends up with a range of 200.
    EXPECT_FLOAT_EQ(s->weaponRange, 200.0f);
    EXPECT_EQ(s->maintenance, 3);
    EXPECT_FLOAT_EQ(s->steeringValue, 3.5f);

    // the Invade button is dropped; the creation panel aborts in place of Stop
    ASSERT_EQ(s->numOrderPanels, 2);
    const OrderPanel& main = s->orderPanels[0];
    EXPECT_STREQ(main.name, "main");
    EXPECT_FALSE(main.isSubPanel);
    ASSERT_EQ(main.buttonCount, 2);
    EXPECT_STREQ(orderName(main.buttons[0]), "stop");
    EXPECT_STREQ(orderName(main.buttons[1]), "move");
    EXPECT_TRUE(main.buttons[1].ready);
    EXPECT_EQ(main.buttons[1].weapon, -1);
    // The creation panel is not in the file. It repeats the main panel, so "move" keeps its second
    // place while the first button is exchanged.
    const OrderPanel& creation = s->orderPanels[1];
    EXPECT_STREQ(creation.name, "creation");
    EXPECT_FALSE(creation.isSubPanel);
    ASSERT_EQ(creation.buttonCount, 2);
    EXPECT_STREQ(orderName(creation.buttons[0]), "abort_creation");
    EXPECT_STREQ(orderName(creation.buttons[1]), "move");

    // Indices are looked up by name because they follow the tables the fixture loaded, not the
    // order of lines in the ship definition.
    int speed = Attribute::getAbilityIndex("speed");
    EXPECT_FLOAT_EQ(s->abilityRecords[speed].level, 3.0f);
    EXPECT_TRUE(s->abilityRecords[speed].fixed);
    EXPECT_TRUE(s->abilityRecords[speed].positive);
    // An ability the definition does not mention keeps a record in the table, marked as not
    // present.
    EXPECT_FALSE(s->abilityRecords[Attribute::getAbilityIndex("armor")].present);
    int laser = Attribute::getWeaponIndex("laser");
    ASSERT_GE(laser, 0);
    EXPECT_FLOAT_EQ(s->weaponRecords[laser].baseLevel, 2.0f);
    // The gene limit of 5 read above also has to reach the DNA object that enforces the size.
    EXPECT_EQ(s->genes->getMaxSize(), 5);

    // "jet" fills place 1, the same number that Motor tags carry as their tag set in the tests
    // below. The stored value is an index into the elements of the effect type.
    Type* effects = Type::getType(Attribute::EFFECT_DEFINITION_TYPE_ID);
    EXPECT_EQ(s->tagEffects[1], effects->elements.getValue("ship/scoutjet"));
    EXPECT_GE(s->tagEffects[1], 0);
    for (int e = 2; e < Ship::NUM_TAG_EFFECTS; ++e)
        EXPECT_EQ(s->tagEffects[e], -1) << e;
    EXPECT_FLOAT_EQ(s->materialFactor, 0.0f);
    EXPECT_EQ(sim.log().find("Error reading ship definition"), std::string::npos) << sim.log();
}

TEST_F(ShipDefinitionTest, ALaboratoryProducesAndAMissingProductIsDropped) {
    define("scout", top(1, "1 LIGHT") + MAIN_PANEL + "0\n" + TAIL);
    // Six buttons make the main panel longer than the production panel, so the counts 6 and 3
    // cannot be mistaken for each other. The lab also names itself as a product, which works while
    // it is still being read.
    define("lab", top(1, "8 HEAVY") + "1\nmain\n6\nstop\nmove\nmove\nmove\nmove\nmove\n" +
                      "3\nlab\nscout\nghost\n" + TAIL);
    Ship* s = ship("lab");
    ASSERT_NE(s, nullptr) << sim.log();
    EXPECT_EQ(s->weightClass, Ship::HEAVY);
    // The count keeps the three names from the file, including "ghost", although that one gets no
    // button.
    EXPECT_EQ(s->productCount, 3);
    // With products the panels are main, production and creation, in that order. Without products
    // the middle one is missing and creation has index 1.
    ASSERT_EQ(s->numOrderPanels, 3);
    const OrderPanel& production = s->orderPanels[1];
    EXPECT_STREQ(production.name, "production");
    EXPECT_TRUE(production.isSubPanel);
    // Two products were found and the back button is added behind them: 2 + 1 = 3.
    ASSERT_EQ(production.buttonCount, 3);
    EXPECT_STREQ(orderName(production.buttons[0]), "produce_lab");
    EXPECT_STREQ(orderName(production.buttons[1]), "produce_scout");
    EXPECT_STREQ(orderName(production.buttons[2]), "back");
    // The produce orders have no file. They are made from the product: its name is the first fixed
    // value and its description becomes the tooltip.
    const DefiniteOrder* produce = Order::getDefiniteOrder(production.buttons[1].definiteOrder);
    EXPECT_EQ(produce->templateOrder, 24);
    EXPECT_EQ(produce->number, 10);
    EXPECT_EQ(produce->hotKey, 'p');
    // Fixed values are untyped pointers, so the cast has to match what the template order stores
    // in that place, here the prototype's name.
    EXPECT_STREQ(static_cast<const char*>(produce->fixedValues[0]), "scout");
    EXPECT_STREQ(produce->tooltip.getLine(0), "A small fighter");
    EXPECT_NE(sim.log().find("Production list for lab: cannot find prototype of ghost."), std::string::npos);
    const OrderPanel& creation = s->orderPanels[2];
    // One stop and five moves give six buttons, and exchanging the stop button leaves the count as
    // it is.
    EXPECT_EQ(creation.buttonCount, 6);
    EXPECT_STREQ(orderName(creation.buttons[0]), "abort_creation");
}

// Products load the prototypes they name while the table of prototypes
// grows; one naming a prototype still being read is not there yet.
TEST_F(ShipDefinitionTest, ProductsNamingEachOther) {
    define("hauler", top(1, "8") + MAIN_PANEL + "1\nfloe\n" + TAIL);
    define("floe", top(1, "8") + MAIN_PANEL + "1\nhauler\n" + TAIL);
    // Asking for hauler loads floe on the way. At that moment hauler is not finished, so floe
    // cannot find it, while hauler finds the finished floe.
    Ship* hauler = ship("hauler");
    ASSERT_NE(hauler, nullptr) << sim.log();
    // The table has grown since hauler was begun, and must still lead to the same entity.
    EXPECT_EQ(world->getPrototype("hauler", false), hauler->getEntity());
    ASSERT_EQ(hauler->numOrderPanels, 3);
    EXPECT_STREQ(orderName(hauler->orderPanels[1].buttons[0]), "produce_floe");
    // No new reading happens here: floe was loaded as hauler's product and keeps the gap in its
    // production panel.
    Ship* floe = ship("floe");
    ASSERT_NE(floe, nullptr);
    EXPECT_EQ(floe->orderPanels[1].buttonCount, 1) << "only the back button";
    EXPECT_NE(sim.log().find("Production list for floe: cannot find prototype of hauler."),
              std::string::npos);
}

TEST_F(ShipDefinitionTest, MaterialsAndTechnology) {
    // One row for a ship: the technology and category lines as written, then the values expected
    // after reading.
    struct Case {
        const char* name;
        int technology;
        const char* category;
        int expectTechnology;
        float factor, ice, pool;
        int panels;
    };
    // Technology 7 does not exist and falls back to ORGANID. METAL and ICE ships get the main
    // panel alone, the other two technologies a second one. The pool belongs to the METAL row and
    // the ice value to the ICE row.
    const Case cases[] = {
        {"rock", 3, "8", Ship::STONE, 0.0f, 0.0f, 0.0f, 2},
        {"hauler", 2, "4 MEDIUM", Ship::METAL, 0.5f, 0.0f, 1000.0f, 1},
        {"floe", 4, "2 7", Ship::ICE, 0.5f, 300.0f, 0.0f, 1},
        {"plain", 7, "1", Ship::ORGANID, 0.0f, 0.0f, 0.0f, 2},
    };
    for (const Case& c : cases) {
        define(c.name, top(c.technology, c.category, false) + MAIN_PANEL + "0\n" + TAIL);
        Ship* s = ship(c.name);
        ASSERT_NE(s, nullptr) << c.name << sim.log();
        EXPECT_EQ(s->technology, c.expectTechnology) << c.name;
        EXPECT_EQ(s->isOrganic, c.expectTechnology == Ship::ORGANID) << c.name;
        EXPECT_FLOAT_EQ(s->materialFactor, c.factor) << c.name;
        EXPECT_FLOAT_EQ(s->iceValue, c.ice) << c.name;
        EXPECT_FLOAT_EQ(s->poolCapacity, c.pool) << c.name;
        // The refill rate is set together with the capacity, so 20 is expected for hauler and 0
        // for the ships without a pool.
        EXPECT_FLOAT_EQ(s->poolRefill, c.pool > 0 ? 20.0f : 0.0f) << c.name;
        EXPECT_EQ(s->numOrderPanels, c.panels) << c.name;
        // without an "iconCoords" line the voice is the line after the icon
        EXPECT_FLOAT_EQ(s->icons.coords[2], 1.0f) << c.name;
        // Organic ships are left out by comparing 0 with 0. The others must have a maximum equal
        // to their base of 100.
        EXPECT_EQ(s->isOrganic ? 0.0f : s->maxHitPoints, s->isOrganic ? 0.0f : 100.0f) << c.name;
    }
    // The category line "2 7" gives the weight class as a number instead of a word such as LIGHT.
    EXPECT_EQ(ship("floe")->weightClass, 7);
    EXPECT_NE(sim.log().find("Technology for ship: \"plain\" is not defined!\nSetting technology to ORGANID"),
              std::string::npos);
    // a STONE ship makes its products from a target
    define("quarry", top(3, "8", false) + MAIN_PANEL + "1\nquarry\n" + TAIL);
    Ship* quarry = ship("quarry");
    ASSERT_NE(quarry, nullptr);
    // The order is looked up by the name made from "produce_" and the product, without going
    // through the panel. It uses template 31 and number 11, where the lab's order for scout had 24
    // and 10.
    const DefiniteOrder* produce = Order::getDefiniteOrder(Order::getDefiniteOrderIndex("produce_quarry"));
    ASSERT_NE(produce, nullptr);
    EXPECT_EQ(produce->templateOrder, 31);
    EXPECT_EQ(produce->number, 11);
}

TEST_F(ShipDefinitionTest, ABrokenDefinitionIsRefusedOrSkipsWhatItCannotRead) {
    // The panel announces three buttons but the file stops after the first. Missing lines make the
    // whole definition fail, unlike the unknown names further down.
    define("cut", top(1, "1") + "1\nmain\n3\nstop\n");
    EXPECT_EQ(ship("cut"), nullptr);
    EXPECT_NE(sim.log().find("Ship definition ../data/objects/entities/cut.ent ends early"),
              std::string::npos);

    // An unknown order, ability, weapon or modifier still uses up its line, so the reader stays in
    // step with the counts. The second panel lists 13 moves, one more than a panel holds.
    define("plain", top(1, "1") + "2\nmain\n2\nstop\nteleport\nmore\n13\n" +
                        "move\nmove\nmove\nmove\nmove\nmove\nmove\nmove\nmove\nmove\nmove\nmove\nmove\n0\n" +
                        "2\nspeed 3\nflying 2\n1\nsword 1\n1\nnobody 1\n0\n");
    Ship* s = ship("plain");
    ASSERT_NE(s, nullptr) << sim.log();
    // Two panels from the file plus the creation panel.
    ASSERT_EQ(s->numOrderPanels, 3);
    // "teleport" was announced in the count of 2 but leaves no empty button behind.
    EXPECT_EQ(s->orderPanels[0].buttonCount, 1);
    EXPECT_EQ(s->orderPanels[1].buttonCount, 12) << "a thirteenth button is ignored";
    std::string log = sim.log();
    for (const char* said :
         {"unknown definite order \"teleport\"", "too many buttons (at most 12 in a panel): \"move\"",
          "unknown or incomplete ability \"flying\"", "unknown or incomplete weapon \"sword\"",
          "unknown or incomplete modifier \"nobody\""})
        EXPECT_NE(log.find(said), std::string::npos) << said;
    EXPECT_NE(log.find("plain.ent, line "), std::string::npos);
}

// A skeleton of version 1 whose root bone carries the tags.
std::string skeleton(const std::vector<std::string>& tags) {
    // The same single bone as in SKEL, but with the real tag count. That count must match the
    // lines appended below.
    std::string s = "1\nbone\n0\n-1\n-1\n0 0 0 1 0 0 0 1 1 1\n" + std::to_string(tags.size()) + "\n";
    // A tag line holds seven numbers for its place on the bone and then its typed text in quotes.
    for (const std::string& t : tags)
        s += "0 0 0 1 0 0 0 \"" + t + "\"\n";
    return s + "}\n";
}

TEST_F(ShipDefinitionTest, TheBodysTypedTags) {
    const std::string folder = "data/resources/bodies/tagged/";
    write(folder + "tagged.body", "tagged.skel\ntagged.phys\nnone\nnone\nnone\n");
    write(folder + "tagged.phys", PHYS);
    // NextIn and NextOut refer to the ordinals noted at the right, which count the typed tags of
    // each kind together. "Kind:Docking" does not begin with its type and uses up no ordinal, so
    // the tag after Motor's 8 is 9.
    write(folder + "tagged.skel", skeleton({
                                      "Type:Docking;NextIn:3;Location:Inner;DockingReq:open", // 0
                                      "Type:DockingFirst;NextIn:3;ActivatesOn:Garage",        // 1
                                      "Type:Weapon;Category:Artillery;Carrier:Beam",          // 2
                                      "Type:Waypoint;NextOut:0;LaunchReq:none",               // 3
                                      "Type:SignalLight;FadeInTime:0;RGB:0.5:0.25:1;Size:2",  // 4
                                      "Type:Turret;ThetaMin:-90;ThetaMax:45;PhiMax:30",       // 5
                                      "Type:CollisionElipsoid;A:10;B:20;C:30",                // 6
                                      "Type:CollisionElipsoid;CollisionType:BoundingBox;A:1", // 7
                                      "Type:Motor;ActivatesOn:2",                             // 8
                                      "Kind:Docking",                                         // no ordinal
                                      "Type:Docking;NextIn:40",                               // 9
                                      "Type:Consuming",                                       // 10
                                      "Type:WeaponLocation;Organ:jaw",                        // 11
                                  }));
    define("tagged", top(1, "2") + MAIN_PANEL + "0\n" + TAIL, "tagged");
    Ship* s = ship("tagged");
    ASSERT_NE(s, nullptr) << sim.log();
    // The docking records come from ordinals 0, 1, 3, 9 and 10, and stand in that order at indices
    // 0 to 4.
    ASSERT_EQ(s->numDockingTags, 5);
    const DockingTag* d = s->dockingTags;
    EXPECT_EQ(d[0].kind, DockingTag::DOCKING);
    EXPECT_EQ(d[0].location, DockingTag::INNER);
    EXPECT_EQ(d[0].nextIn, 2) << "ordinal 3 is the third docking record";
    EXPECT_TRUE(d[0].hasDockingRequest);
    EXPECT_STREQ(d[0].dockingRequest, "open");
    // DockingFirst is reported as a wrong type in the log but still read as a docking tag.
    // Consuming is treated likewise and becomes HARVESTING.
    EXPECT_EQ(d[1].kind, DockingTag::DOCKING);
    EXPECT_EQ(d[1].activatesOn, DockingTag::GARAGE);
    EXPECT_EQ(d[1].nextIn, 2);
    EXPECT_EQ(d[2].kind, DockingTag::WAYPOINT);
    // Ordinal 0 happens to be record 0 as well. "LaunchReq:none" counts as having no request,
    // where "open" above is kept as text.
    EXPECT_EQ(d[2].nextOut, 0);
    EXPECT_FALSE(d[2].hasLaunchRequest);
    EXPECT_EQ(d[3].nextIn, -1) << "out of range";
    EXPECT_EQ(d[4].kind, DockingTag::HARVESTING);
    EXPECT_TRUE(s->hasDockingPlaces);
    EXPECT_TRUE(s->hasHarvestingPlaces);

    ASSERT_EQ(int(s->weaponTags.size()), 2);
    EXPECT_EQ(s->weaponTags[0].category, 1);
    EXPECT_EQ(s->weaponTags[0].carrier, 2);
    EXPECT_EQ(s->weaponTags[0].bone, 0);
    EXPECT_STREQ(s->weaponTags[1].organ, "jaw");
    // The second weapon tag names no carrier and gets 3, a different value from the 2 of Beam.
    EXPECT_EQ(s->weaponTags[1].carrier, 3);

    ASSERT_EQ(int(s->signalLights.size()), 1);
    // A fade time of 0 is raised to 0.01, and the stay time, which the tag does not give, becomes
    // 0.4.
    EXPECT_FLOAT_EQ(s->signalLights[0].fadeInTime, 0.01f);
    EXPECT_FLOAT_EQ(s->signalLights[0].stayTime, 0.4f);
    EXPECT_FLOAT_EQ(s->signalLights[0].rgb[1], 0.25f);
    EXPECT_FLOAT_EQ(s->signalLights[0].size, 2.0f);

    ASSERT_EQ(s->numTurrets, 1);
    // Tags give angles in degrees and the ship keeps radians: -90 becomes -pi/2 and 30 becomes
    // pi/6. PhiMin is not given and stays 0.
    EXPECT_NEAR(s->turrets[0].thetaMin, -M_PI / 2, 1e-5);
    EXPECT_NEAR(s->turrets[0].thetaMax, M_PI / 4, 1e-5);
    EXPECT_NEAR(s->turrets[0].phiMax, M_PI / 6, 1e-5);
    EXPECT_NEAR(s->turrets[0].phiMin, 0.0, 1e-6);
    EXPECT_NEAR(s->turrets[0].restAngle, 0.0, 1e-5);

    Entity* e = world->getPrototype("tagged", false);
    ASSERT_EQ(e->getCollisionTagCount(), 2);
    EXPECT_FLOAT_EQ(e->getCollisionTag(0)->sx, 1.0f) << "version 1 skeletons are scaled by 0.1";
    EXPECT_FLOAT_EQ(e->getCollisionTag(0)->sz, 3.0f);
    EXPECT_EQ(e->getCollisionTag(1)->shape, CollisionTag::BOX);
    ASSERT_GE(e->getTagLinkCount(), 1);
    // The Motor tag is the last one that makes an effect link, so its link stands at the end and
    // carries tag set 1.
    EXPECT_EQ(e->getTagLink(e->getTagLinkCount() - 1)->tagSet, 1);

    // an instance copies the records and gets the two skins of the collision tags
    Entity* instance =
        world->createEntity("tagged", -1, 0, nullptr, nullptr, nullptr, nullptr, 1.0f, "", nullptr, nullptr);
    ASSERT_NE(instance, nullptr);
    Ship* copy = Ship::of(instance);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->numDockingTags, 5);
    // Links between docking records are indices, not pointers, so they stay right in the copied
    // table.
    EXPECT_EQ(copy->dockingTags[0].nextIn, 2);
    EXPECT_EQ(copy->numTurrets, 1);
    EXPECT_EQ(copy->numOrderPanels, s->numOrderPanels);
    EXPECT_STREQ(copy->displayName, "Scout Mk 1");
    EXPECT_NE(instance->getDetailSkin(), nullptr);
    EXPECT_NE(instance->getCoarseSkin(), nullptr);

    std::string log = sim.log();
    for (const char* said :
         {"Must specify type first!", "Wrong tag type: DockingFirst\nfor entity: tagged",
          "Wrong tag type: Consuming\nfor entity: tagged", "NextIn out of range for entity: tagged, id:3"})
        EXPECT_NE(log.find(said), std::string::npos) << said;
}

TEST_F(ShipDefinitionTest, EffectKindsAndTheTablesLimits) {
    // What one tag kind is expected to leave behind: an effect link, a docking record or neither,
    // and whether the log complains.
    struct Case {
        const char* kind;
        int effect;  // the effect tag's kind, -1 none
        int docking; // the docking kind, -1 none
        bool wrong;  // the wrong-type message
    };
    // ConsumingDead and HarvestingDead are reported and still give effect 0. "Unheard" leaves no
    // record and no wrong-type message.
    const Case cases[] = {
        {"Surface", 0, -1, false},       {"Invade", 0, -1, false},        {"Invading", 0, -1, false},
        {"ConsumingDead", 0, -1, true},  {"HarvestingDead", 0, -1, true}, {"Motor", 1, -1, false},
        {"MotorLocation", 1, -1, false}, {"Heal", 2, -1, false},          {"DockEffect", 3, -1, false},
        {"Smoke", 4, -1, false},         {"PhysicsEff", 5, -1, false},    {"Harvesting", -1, 8, false},
        {"Birth", -1, 9, false},         {"PipakStart", -1, 10, false},   {"PipakEnd", -1, 11, false},
        {"Unheard", -1, -1, false},
    };
    std::vector<std::string> tags;
    for (const Case& c : cases)
        tags.push_back(std::string("Type:") + c.kind + ";ActivatesOn:Storage");
    // past the tables: 12 turrets, and docking tags up to 12 in all
    for (int i = 0; i < 12; ++i)
        tags.push_back("Type:Turret");
    // The table above already holds four docking kinds, so these eight make twelve, two more than
    // the limit of 10.
    for (int i = 0; i < 8; ++i)
        tags.push_back("Type:Waypoint;NextIn:0");
    const std::string folder = "data/resources/bodies/crowded/";
    write(folder + "crowded.body", "crowded.skel\ncrowded.phys\nnone\nnone\nnone\n");
    write(folder + "crowded.phys", PHYS);
    write(folder + "crowded.skel", skeleton(tags));
    define("crowded", top(1, "2") + MAIN_PANEL + "0\n" + TAIL, "crowded");
    Ship* s = ship("crowded");
    ASSERT_NE(s, nullptr) << sim.log();
    Entity* e = world->getPrototype("crowded", false);
    // Links and docking records are stored in the order of their tags. Two counters walking along
    // the cases are enough to find the record of each row.
    int link = 0, dock = 0;
    std::string log = sim.log();
    for (const Case& c : cases) {
        if (c.effect >= 0) {
            ASSERT_LT(link, e->getTagLinkCount()) << c.kind;
            EXPECT_EQ(e->getTagLink(link)->tagSet, c.effect) << c.kind;
            EXPECT_EQ(e->getTagLink(link)->reserved, DockingTag::STORAGE) << c.kind;
            ++link;
        }
        if (c.docking >= 0) {
            EXPECT_EQ(s->dockingTags[dock].kind, c.docking) << c.kind;
            EXPECT_EQ(s->dockingTags[dock].activatesOn, DockingTag::STORAGE) << c.kind;
            ++dock;
        }
        // The line break closes the search text, so that a message about MotorLocation would not
        // count as one about Motor.
        EXPECT_EQ(log.find(std::string("Wrong tag type: ") + c.kind + "\n") != std::string::npos, c.wrong)
            << c.kind;
    }
    // The eleven effect rows must account for all links, which shows that turrets, docking tags
    // and "Unheard" made none.
    EXPECT_EQ(e->getTagLinkCount(), link);
    EXPECT_EQ(s->numTurrets, Ship::MAX_TURRETS) << "an eleventh turret is ignored";
    EXPECT_EQ(s->numDockingTags, Ship::MAX_DOCKING_TAGS);
    EXPECT_NE(log.find("Too many docking tags (at most 10)\nfor entity: crowded"), std::string::npos);
    EXPECT_TRUE(s->hasHarvestingPlaces);
    // Waypoints fill most of the docking table, but without a tag of kind DOCKING the ship has no
    // docking places.
    EXPECT_FALSE(s->hasDockingPlaces);
}

} // namespace
