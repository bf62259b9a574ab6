/*
 * Holds the table of script types to a written list of ids, names and parents, and then checks the
 * rules that rest on it: value sizes, name lookup, word types, inheritance, enumerations and path
 * helpers. The tests use the table without starting it, so the fixture has to have done that
 * before each body runs. Error messages raised on the way are collected in boxes, which tests read
 * to see whether something was reported. One test takes the table down and starts it again, and it
 * has to put the class registrations back before it ends.
 */
#include "ScriptTypeStandIns.h"
#include "ScriptTypesFixture.h"

#include "script/Type.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using TypeTable = ScriptTypesFixture;

struct Row {
    int id;
    const char* name;
    // The id of the type this one derives from, or -1 for a type that stands at the top of its own
    // chain.
    int parent;
};

// Every id, name and parent: saved games and sequences depend on them.
const Row ROWS[] = {
    {0, "Word", -1},
    {1, "Enum", 0},
    {2, "String", -1},
    {3, "Point", -1},
    {4, "Void", 0},
    {5, "Reference", 0},
    {6, "Resource", 0},
    {7, "Int", 0},
    {8, "Float", 0},
    {9, "Bool", 0},
    {10, "Entity", -1},
    {11, "PlayingSound", -1},
    {12, "Camera", 10},
    {13, "Region", 10},
    {14, "Light", 10},
    {15, "Prototype", 5},
    {16, "Action", 5},
    {17, "Background", 5},
    {18, "Sequence", 5},
    {19, "Set", 5},
    {20, "SetBlueprint", 5},
    {21, "Realm", 6},
    {22, "SkeletalAnimation", 5},
    {23, "MeshAnimation", 5},
    {24, "Picture", 5},
    {25, "Text", 5},
    {26, "Trajectory", 5},
    {27, "LinearDirection", 1},
    {28, "PlanarDirection", 1},
    {29, "TravelPosition", 1},
    {30, "TravelOrientation", 1},
    {31, "LuaScript", 5},
    {32, "ShipOrder", -1},
    {33, "Objective", 7},
    {34, "Gene", -1},
    {35, "Ship", 10},
    {36, "Character", 10},
    {37, "EntityType", 1},
    {38, "ShipSubsystem", 1},
    {39, "GeneLocation", 1},
    {40, "ShipCategory", 1},
    {41, "OrderDoneStatus", 1},
    {42, "Party", 5},
    {43, "PartyColor", 6},
    {44, "EffectDefinition", 5},
    {45, "ShipAttribute", 6},
    {46, "Ability", 45},
    {47, "Weapon", 45},
    {48, "WeaponTargetingEntity", 47},
    {49, "WeaponTargetingLocation", 47},
    {50, "WeaponTargetless", 47},
    {51, "WeaponAutofireCapable", 47},
    {52, "Modifier", 45},
    {53, "WeaponCategory", 1},
    {54, "SoundCategory", 1},
    {55, "UIElement", 1},
    {56, "PlayerInteraction", 1},
    {57, "MorphDirection", 1},
    {58, "Sound", 5},
    {59, "Effect", -1},
    {60, "MouseSelectionStyle", 1},
    {61, "SelectionKeyOperation", 1},
    {62, "CameraFocusStyle", 1},
    {63, "CameraDefocusStyle", 1},
    {64, "CameraMovementMode", 1},
    {65, "SelectionOwnership", 1},
    {66, "MouseSelectionOperation", 1},
    {67, "PartyRelation", 1},
    {68, "GridMode", 1},
    {69, "UpgradeType", 1},
    {70, "Material", 1},
    {71, "TradeAction", 1},
    {72, "DiplomaticAnswerStyle", 1},
    {73, "MapLocation", 5},
    {74, "MapLocationStatus", 1},
    {75, "ShipUpgrade", 1},
    {76, "ShipProduce", 1},
    {77, "DefendStyle", 1},
    {78, "CollectResourcesStyle", 1},
    {79, "ProduceUnitsStyle", 1},
    {80, "UpgradeFleetStyle", 1},
    {81, "SalvageRemainsStyle", 1},
    {82, "ExpandStyle", 1},
    {83, "HelpAlliesStyle", 1},
    {84, "HelpPartyStyle", 1},
    {85, "HealFleetStyle", 1},
    {86, "GeneticEngineerStyle", 1},
    {87, "LimitStrengthStyle", 1},
    {88, "Policy", 1},
    {89, "UseDefaultStrategicAreasStyle", 1},
    {90, "UseResourcesOutsideAreasStyle", 1},
};

// Compares the number of rows with the number of types at compile time, so a type added without a
// row stops the build. It does not notice a wrong or repeated id; the test below does that through
// the lookups.
static_assert(sizeof(ROWS) / sizeof(ROWS[0]) == Type::COUNT, "a row for every type");

TEST_F(TypeTable, EveryTypeHasItsIdNameAndParent) {
    for (const Row& row : ROWS) {
        SCOPED_TRACE(row.name);
        Type* t = Type::getType(row.id);
        // An assertion and not an expectation, because the next lines read through the pointer.
        ASSERT_NE(t, nullptr);
        EXPECT_STREQ(t->name, row.name);
        EXPECT_EQ(t->id, row.id);
        EXPECT_EQ(t->parentId, row.parent);
        // Looks the type up the other way, from name to id, so two types sharing a name would show
        // here as a wrong id.
        EXPECT_EQ(Type::getTypeId(row.name), row.id);
    }
    // The ids just outside both ends, -1 and COUNT, give null and do not read beside the table.
    EXPECT_EQ(Type::getType(-1), nullptr);
    EXPECT_EQ(Type::getType(Type::COUNT), nullptr);
}

TEST_F(TypeTable, ValueSizesFollowTheValueClasses) {
    struct {
        int id;
        // Bytes of a single value, as getSize is asked for level 0. A word takes 4, a handle with
        // its index and id takes 8, a point of three floats takes 12, and a string takes 256 with
        // its terminating zero.
        int size;
    } cases[] = {{Type::WORD, 4},   {Type::INT, 4},  {Type::STRING, 256},      {Type::POINT, 12},
                 {Type::ENTITY, 8}, {35, 8},         {Type::PLAYING_SOUND, 8}, {Type::SEQUENCE, 4},
                 {37, 4},           {Type::REALM, 4}};
    for (auto c : cases)
        EXPECT_EQ(Type::getType(c.id)->getSize(0), c.size) << Type::getType(c.id)->name;
}

TEST_F(TypeTable, NamesAreLookedUpWithRegardToCase) {
    EXPECT_EQ(Type::getTypeId("Int"), 7);
    // Type names must match exactly, unlike enumeration symbols and variable names, which are
    // found in either case. Empty and null names give -1 like unknown ones.
    EXPECT_EQ(Type::getTypeId("int"), -1);
    EXPECT_EQ(Type::getTypeId("INT"), -1);
    EXPECT_EQ(Type::getTypeId(""), -1);
    EXPECT_EQ(Type::getTypeId(nullptr), -1);
}

TEST_F(TypeTable, WordTypesAreTheWordAndEverythingBelowIt) {
    // The types whose parent chain does not end at Word: the seven others with parent -1, and the
    // five that derive from Entity (12, 13, 14, 35 and 36).
    std::vector<int> notWords = {2, 3, 10, 11, 12, 13, 14, 32, 34, 35, 36, 59};
    for (const Row& row : ROWS) {
        bool word = std::find(notWords.begin(), notWords.end(), row.id) == notWords.end();
        EXPECT_EQ(Type::getType(row.id)->isWord, word) << row.name;
    }
}

TEST_F(TypeTable, InheritanceFollowsTheParentChainAndIsReflexive) {
    Type* t = Type::getType(48);
    for (int id = 0; id < Type::COUNT; ++id) {
        // The chain of type 48, followed by hand through the rows: 48 to 47, 45, 6 and 0. The type
        // counts as inheriting from itself, and every other id has to be refused.
        bool expected = id == 48 || id == 47 || id == 45 || id == 6 || id == 0;
        EXPECT_EQ(t->inheritsFrom(id), expected) << id;
    }
    EXPECT_TRUE(Type::getType(Type::CAMERA)->inheritsFrom(Type::ENTITY));
    EXPECT_FALSE(Type::getType(Type::ENTITY)->inheritsFrom(Type::CAMERA));
}

TEST_F(TypeTable, InlineEnumerationsAreBuiltAtStartUp) {
    EXPECT_EQ(Type::getType(Type::LINEAR_DIRECTION)->elements.getValue("BACKWARD"), 1);
    EXPECT_EQ(Type::getType(38)->elements.getValue("ALL"), 0xFFFF);
    EXPECT_EQ(Type::getType(54)->elements.getValue("ALL"), -1);
    // The value has its top bit set, so as a signed word it is -16777216. The cast keeps both
    // sides of the comparison signed.
    EXPECT_EQ(Type::getType(37)->elements.getValue("ENGINE"), int(0xff000000u));
    EXPECT_EQ(Type::getType(39)->elements.getSize(), 4);
    EXPECT_EQ(Type::getType(88)->elements.getValue("GENETIC_ENGINEER"), 9);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(TypeTable, PathHelpers) {
    EXPECT_STREQ(Type::withoutPath("objects/a/b"), "b");
    EXPECT_STREQ(Type::withoutPath("b"), "b");
    // A writable array, since the name is cut in place. The cut is made at the first dot, so both
    // endings go.
    char name[] = "intro.seq.bak";
    Type::removeExtension(name);
    EXPECT_STREQ(name, "intro");
    char plain[] = "intro";
    Type::removeExtension(plain);
    EXPECT_STREQ(plain, "intro");
}

TEST_F(TypeTable, StartUpRefusesAMissingGameClassAndLeavesNoTable) {
    // The fixture's table has to go first, so that init builds a new one and meets the missing
    // class.
    Type::shutdown();
    unregisterScriptTypeStandIn("TWeaponTargetless");
    EXPECT_FALSE(Type::init());
    // Registered again before the assertion below, which would leave the test at once on failure
    // and skip this step.
    registerScriptTypeStandIns();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("TWeaponTargetless"), std::string::npos) << boxes[0];
    // A failed start must not leave part of a table behind: even types listed before the missing
    // class, which has id 50, give null.
    for (int id = 0; id < Type::COUNT; ++id)
        EXPECT_EQ(Type::getType(id), nullptr) << id;
    // Registered again, the start-up goes through.
    EXPECT_TRUE(Type::init());
    EXPECT_STREQ(Type::getType(50)->name, "WeaponTargetless");
}

TEST_F(TypeTable, AGameClassKeepsItsOwnBehaviourUnderTheEngineName) {
    // The stand-in for the ship is an entity class: its values are handles.
    Type* ship = Type::getType(35);
    void* v = ship->newValue(0, nullptr);
    // A new handle value carries id -1, and the text shows it as an entity without a name.
    EXPECT_EQ(shown(35, 0, v), "<unknown: -1>");
    ship->deleteValue(0, v, true);
}

} // namespace
