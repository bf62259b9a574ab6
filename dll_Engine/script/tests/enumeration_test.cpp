/*
 * Checks how enumeration types get their elements: from inline texts, from numbered ids files,
 * from scanned folders and from single additions. The tests feed a Type through these routes and
 * compare names, values, states and layers, as well as the ids files written back. Listed elements
 * carry their ids into a later scan, so loading comes before scanning. Paths given to the engine
 * start with "../", which leads to the root of the temporary tree the files are written to. The
 * last test runs the whole rebuild with a world set and an extern table attached.
 */
#include "ScriptTypesFixture.h"

#include "framework/Framework.h"
#include "script/ExternTable.h"
#include "script/Type.h"
#include "script/values/TEnum.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

using Enumerations = ScriptTypesFixture;

using Elements = std::vector<std::pair<std::string, int>>;

// Lists the elements in index order, so comparing the result checks their order along with names
// and values.
Elements elementsOf(const Type* t) {
    Elements out;
    for (int i = 0; i < t->elements.getSize(); ++i)
        out.emplace_back(t->elements[i].name, t->elements[i].value);
    return out;
}

// An element without a value gets the previous one plus one, starting from 0: "A = 5 _ B _ C = 10
// _ D" gives 5, 6, 10, 11. Underscores inside a name such as UPG_NONE don't separate; the one
// standing between blanks does. 0xffffffff fills all 32 bits and reads as -1. A missing closing
// brace still keeps the elements read so far.
TEST_F(Enumerations, InlineTexts) {
    struct Case {
        const char* text;
        Elements expected;
    } cases[] = {
        {"{ UPG_NONE=0 _ UPG_LAB_HARVEST=1 _ UPG_LAB_PRODUCE_HEAVY=2 _ UPG_MOTHER_PRODUCE_MEDIUM=4 }",
         {{"UPG_NONE", 0},
          {"UPG_LAB_HARVEST", 1},
          {"UPG_LAB_PRODUCE_HEAVY", 2},
          {"UPG_MOTHER_PRODUCE_MEDIUM", 4}}},
        {"{ FORWARD _ BACKWARD }", {{"FORWARD", 0}, {"BACKWARD", 1}}},
        {"{ PILOT = 1 _ LIFESUPPORT = 2 _ SWAT = 4 _ SPECIAL_ABILITIES = 8 _ ORDERS = 16 _ ALL = 0xFFFF }",
         {{"PILOT", 1},
          {"LIFESUPPORT", 2},
          {"SWAT", 4},
          {"SPECIAL_ABILITIES", 8},
          {"ORDERS", 16},
          {"ALL", 65535}}},
        {"{ MUSIC = 0x00000001 _ ALL = 0xffffffff }", {{"MUSIC", 1}, {"ALL", -1}}},
        {"{ A = 5 _ B _ C = 10 _ D }", {{"A", 5}, {"B", 6}, {"C", 10}, {"D", 11}}},
        {"{ ENTITY _ GENE_POOL _ SELL_BASKET _ HEAL_SHIP}",
         {{"ENTITY", 0}, {"GENE_POOL", 1}, {"SELL_BASKET", 2}, {"HEAL_SHIP", 3}}},
        {"{FIRST _ SECOND}", {{"FIRST", 0}, {"SECOND", 1}}},
        {"{ LAST = 7}", {{"LAST", 7}}},
        {"{ }", {}},
        {"{", {}},
        {"", {}},
        {"{ UNCLOSED _ LIST", {{"UNCLOSED", 0}, {"LIST", 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TEnum t;
        t.initEnumeration(c.text);
        EXPECT_EQ(elementsOf(&t), c.expected);
        // Inline elements have no file to wait for, so they count as present at once.
        for (int i = 0; i < t.elements.getSize(); ++i)
            EXPECT_EQ(t.elements[i].state, EnumElement::PRESENT);
    }
}

TEST_F(Enumerations, InlineTextsAppend) {
    TEnum t;
    t.initEnumeration("{ A _ B }");
    t.initEnumeration("{ C }");
    // The numbering starts again at 0 with each text, so C shares its value with A. Appending
    // doesn't guard against equal values.
    EXPECT_EQ(elementsOf(&t), (Elements{{"A", 0}, {"B", 1}, {"C", 0}}));
}

TEST_F(Enumerations, SymbolsIgnoreCase) {
    Type* t = Type::getType(Type::LINEAR_DIRECTION);
    EXPECT_EQ(t->elements.findIndex("backward", false), 1);
    // An unknown name gives -1, and with false as the second argument no message box appears.
    EXPECT_EQ(t->elements.findIndex("nothing", false), -1);
    EXPECT_TRUE(boxes.empty());
    t->renameEnumElement("FoRwArD", "AHEAD");
    EXPECT_EQ(t->elements.getValue("ahead"), 0);
    // The first rename already took this name away, so the second finds nothing and reports it in
    // a box.
    t->renameEnumElement("FORWARD", "AGAIN");
    EXPECT_EQ(boxes.size(), 1u);
}

// The type of file-based elements, without folders on its own.
Type* sequences() {
    return Type::getType(Type::SEQUENCE);
}

TEST_F(Enumerations, IdsFilesNumberTheElements) {
    // The number ends at the first blank or tab and the name is the rest of the line, spaces
    // included. The empty line is skipped.
    tree.write("w/ids/sequences.ids", "3 intro\n\n7 my long name\n1\tsecond\n");
    Type* t = sequences();
    t->loadEnumTable("sequences", "../w");
    EXPECT_EQ(elementsOf(t), (Elements{{"intro", 3}, {"my long name", 7}, {"second", 1}}));
    for (int i = 0; i < t->elements.getSize(); ++i) {
        // Being named in an ids file only lists an element; it takes a scan or an addition with a
        // layer to make it present.
        EXPECT_EQ(t->elements[i].state, EnumElement::LISTED);
        EXPECT_EQ(t->elements[i].layer, EnumElement::NONE);
    }
    // A missing file adds nothing and says nothing.
    t->loadEnumTable("nothing", "../w");
    EXPECT_EQ(t->elements.getSize(), 3);
    EXPECT_TRUE(boxes.empty());

    t->saveEnumTable("saved", "../w");
    // Elements are saved in their order in the list, not sorted by id, and with a single space
    // even where the file read had a tab.
    EXPECT_EQ(tree.read("w/ids/saved.ids"), "3 intro\n7 my long name\n1 second\n");
}

TEST_F(Enumerations, ScannedFilesJoinTheListedOnes) {
    tree.write("w/ids/sequences.ids", "7 my long name\n2 gone\n");
    tree.write("w/sequences/my long name.seq", "");
    // The extension is matched without regard to case but stored as found, hence the "SEQ"
    // expected below.
    tree.write("w/sequences/b.SEQ", "");
    tree.write("w/sequences/notes.txt", "");
    tree.write("w/sequences/act1/c.seq", "");
    Type* t = sequences();
    t->loadEnumTable("sequences", "../w");
    t->scanFolders("../w/sequences", "", "seq", true, EnumElement::WORLD);
    // Present ones first in found order (folders first), then the listed ones.
    EXPECT_EQ(elementsOf(t), (Elements{{"act1/c", 8}, {"b", 9}, {"my long name", 7}, {"gone", 2}}));
    EXPECT_EQ(t->elements[2].state, EnumElement::PRESENT);
    EXPECT_EQ(t->elements[3].state, EnumElement::LISTED);
    EXPECT_STREQ(t->elements[1].extension, "SEQ");
    EXPECT_EQ(t->findFreeIdInEnumeration(), 10);
}

// The same name found in the data folder and then in the world folder stays one element, whose
// layer changes from DATA to BOTH.
TEST_F(Enumerations, AFileInBothFoldersHasLayerTwo) {
    tree.write("data/texts/hello.txt", "");
    tree.write("w/texts/hello.txt", "");
    Type* t = Type::getType(Type::TEXT);
    // File names are built as the root of the layer, this folder and the element's name, so it has
    // to be set for the path checks below.
    std::snprintf(t->folder, sizeof t->folder, "texts");
    t->scanFolders("../data/texts", "", "txt", true, EnumElement::DATA);
    t->scanFolders("../w/texts", "", "txt", true, EnumElement::WORLD);
    ASSERT_EQ(t->elements.getSize(), 1);
    EXPECT_EQ(t->elements[0].layer, EnumElement::BOTH);
    char path[400];
    // Asking for BOTH picks the world's file over the one in data; asking for DATA reaches the
    // other.
    t->getEnumElementFileName(0, path, sizeof path, EnumElement::BOTH, "../w");
    EXPECT_STREQ(path, "../w/texts/hello.txt");
    t->getEnumElementFileName(0, path, sizeof path, EnumElement::DATA, "../w");
    EXPECT_STREQ(path, "../data/texts/hello.txt");
    // An index past the end gives an empty path, so a stale path can't remain in the buffer.
    t->getEnumElementFileName(5, path, sizeof path, EnumElement::DATA, "../w");
    EXPECT_STREQ(path, "");
}

TEST_F(Enumerations, AMissingScanFolderIsCreated) {
    // The folder lies inside the tree, so it is made on the way. The next test covers the folders
    // that must not be.
    sequences()->scanFolders("../sequences", "", "seq", true, EnumElement::WORLD);
    EXPECT_TRUE(tree.exists("sequences"));
    EXPECT_EQ(sequences()->elements.getSize(), 0);
}

// Before a world folder is set the world's folders name ones at the
// filesystem's root (once "/objects/effects" was made at every start): a
// folder outside the game is neither scanned nor made, nor an ids file read.
TEST_F(Enumerations, FoldersOutsideTheGameAreLeftAlone) {
    const std::string outside = tree.path("outside");
    sequences()->scanFolders((outside + "/sequences").c_str(), "", "seq", true, EnumElement::WORLD);
    // One "../" leads to the tree's root and the second out of it, so the folder would appear
    // beside the tree, where the check below looks.
    sequences()->scanFolders("../../escaped", "", "seq", true, EnumElement::WORLD);
    EXPECT_FALSE(tree.exists("outside"));
    EXPECT_FALSE(std::filesystem::exists(tree.path("../escaped")));
    EXPECT_EQ(sequences()->elements.getSize(), 0);
    // This time the file does exist, so an empty enumeration shows that it was refused and not
    // merely missing.
    tree.write("outside/ids/x.ids", "1 one\n");
    sequences()->loadEnumTable("x", outside.c_str());
    EXPECT_EQ(sequences()->elements.getSize(), 0);
}

// With true the path below the scanned folder becomes part of the name, as in "a/b/y"; with false
// only the file's own name is left. Subfolders come before files at each level, so y is numbered
// before x. Two types are used so that both scans start from an empty list.
TEST_F(Enumerations, PrefixesOfSubFolders) {
    tree.write("d/a/x.ent", "");
    tree.write("d/a/b/y.ent", "");
    Type* kept = Type::getType(Type::SET);
    kept->scanFolders("../d", "", "ent", true, EnumElement::DATA);
    EXPECT_EQ(elementsOf(kept), (Elements{{"a/b/y", 0}, {"a/x", 1}}));
    Type* dropped = Type::getType(Type::SET_BLUEPRINT);
    dropped->scanFolders("../d", "", "ent", false, EnumElement::DATA);
    EXPECT_EQ(elementsOf(dropped), (Elements{{"y", 0}, {"x", 1}}));
}

TEST_F(Enumerations, PrototypesMatchByTheirLastNamePart) {
    Type* t = Type::getType(Type::PROTOTYPE);
    t->addElementToEnumeration(4, "ships/fighter", EnumElement::NONE, nullptr);
    t->elements[0].state = EnumElement::LISTED;
    // A value of -1 means that the caller has no id to give. The name matches "ships/fighter" by
    // its last part and ignoring case, so the element keeps its id 4 and its full name and only
    // becomes present.
    t->addElementToEnumeration(-1, "FIGHTER", EnumElement::DATA, "ent");
    EXPECT_EQ(elementsOf(t), (Elements{{"ships/fighter", 4}}));
    EXPECT_EQ(t->elements[0].state, EnumElement::PRESENT);
    // Other types match whole names only.
    Type* s = sequences();
    s->addElementToEnumeration(4, "act/intro", EnumElement::NONE, nullptr);
    s->addElementToEnumeration(-1, "intro", EnumElement::WORLD, "seq");
    // Under the prototype rule "intro" would have matched "act/intro" and left one element.
    EXPECT_EQ(s->elements.getSize(), 2);
}

TEST_F(Enumerations, ANameWithAnotherValueIsAConflict) {
    Type* t = sequences();
    t->addElementToEnumeration(3, "intro", EnumElement::WORLD, "seq");
    t->elements[0].state = EnumElement::LISTED;
    // Names are compared ignoring case, so this is the element with id 3 again. The clash of 3 and
    // 5 is reported and the old id stays, yet the element is marked present.
    t->addElementToEnumeration(5, "INTRO", EnumElement::WORLD, "seq");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "ERROR: Name conflict in enumeration\nCould not add element");
    EXPECT_EQ(elementsOf(t), (Elements{{"intro", 3}}));
    EXPECT_EQ(t->elements[0].state, EnumElement::PRESENT);
}

// With denseIds an element's value is also its index, so gaps are filled with placeholders: the
// ids 0, 1 and 4 give five elements, with 2 and 3 empty. Placeholders can't be found by value or
// by name and are not saved, but their ids count as free.
TEST_F(Enumerations, DenseIdsKeepEachValueAtItsIndex) {
    tree.write("w/ids/dense.ids", "0 zero\n1 one\n4 four\n");
    Type* t = sequences();
    t->denseIds = true;
    t->loadEnumTable("dense", "../w");
    ASSERT_EQ(t->elements.getSize(), 5);
    EXPECT_TRUE(t->elements[2].isPlaceholder());
    EXPECT_TRUE(t->elements[3].isPlaceholder());
    EXPECT_STREQ(t->elements[2].name, "<empty>");
    EXPECT_EQ(t->elements.findIndex(2, false), -1);
    EXPECT_EQ(t->elements.findIndex("<empty>", false), -1);
    EXPECT_EQ(t->findFreeIdInEnumeration(), 2);
    // Takes the first hole, 2, where an enumeration without dense ids would continue after the
    // highest id with 5.
    t->addElementToEnumeration(-1, "two", EnumElement::WORLD, "seq");
    EXPECT_EQ(t->elements.findIndex(2, false), 2);
    EXPECT_EQ(t->findFreeIdInEnumeration(), 3);
    // Removing leaves a placeholder, so the indices stay.
    t->removeElementFromEnumeration(1);
    EXPECT_EQ(t->elements.getSize(), 5);
    EXPECT_EQ(t->findFreeIdInEnumeration(), 1);
    t->saveEnumTable("dense", "../w");
    EXPECT_EQ(tree.read("w/ids/dense.ids"), "0 zero\n2 two\n4 four\n");
}

// Id 3 comes first and creates placeholders for 0 to 2; id 1 then has to replace its placeholder
// in place. Appending it would give five elements instead of four.
TEST_F(Enumerations, DenseIdsListedOutOfOrderFillTheirPlaceholders) {
    tree.write("w/ids/dense.ids", "3 three\n1 one\n");
    Type* t = sequences();
    t->denseIds = true;
    t->loadEnumTable("dense", "../w");
    ASSERT_EQ(t->elements.getSize(), 4);
    EXPECT_STREQ(t->elements[1].name, "one");
    EXPECT_STREQ(t->elements[3].name, "three");
}

// A dense list is as long as its highest id, so an id of two billion would ask for as many
// placeholders. Such an id and a negative one are each refused with a box naming the file and the
// line, counted from 1, and reading goes on with the next line.
TEST_F(Enumerations, DenseIdsAboveTheLimitAreRefused) {
    tree.write("w/ids/dense.ids", "0 zero\n2000000000 huge\n-3 negative\n1 one\n");
    Type* t = sequences();
    t->denseIds = true;
    t->loadEnumTable("dense", "../w");
    EXPECT_EQ(elementsOf(t), (Elements{{"zero", 0}, {"one", 1}}));
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NE(boxes[0].find("../w/ids/dense.ids(2)"), std::string::npos) << boxes[0];
    EXPECT_NE(boxes[0].find("2000000000"), std::string::npos) << boxes[0];
    EXPECT_NE(boxes[1].find("dense.ids(3)"), std::string::npos) << boxes[1];
    // 9999 itself is allowed.
    t->elements.clear();
    tree.write("w/ids/edge.ids", "9999 last\n");
    t->loadEnumTable("edge", "../w");
    // The ids 0 to 9999 make 10,000 elements, of which all but the last are placeholders.
    EXPECT_EQ(t->elements.getSize(), 10000);
}

// Without dense ids the next id is the highest plus one, or 0 for an empty list: after 41 comes
// 42. Removing takes the element out of the list, leaving no placeholder.
TEST_F(Enumerations, FreeIdsWithoutDenseIds) {
    Type* t = sequences();
    EXPECT_EQ(t->findFreeIdInEnumeration(), 0);
    t->addElementToEnumeration(41, "a", EnumElement::WORLD, "seq");
    t->addElementToEnumeration(-1, "b", EnumElement::WORLD, "seq");
    EXPECT_EQ(t->elements.getValue("b"), 42);
    t->removeElementFromEnumeration(41);
    EXPECT_EQ(elementsOf(t), (Elements{{"b", 42}}));

    // The largest id taken: the first free one instead of an overflow.
    tree.write("w/ids/top.ids", "2147483647 top\n0 zero\n99999999999 beyond\n");
    t->elements.clear();
    t->loadEnumTable("top", "../w");
    // 99999999999 doesn't fit an int and ends up at the largest one, so two elements share that
    // value.
    EXPECT_EQ(elementsOf(t), (Elements{{"top", 2147483647}, {"zero", 0}, {"beyond", 2147483647}}));
    // 2147483647 plus one would overflow, so the ids are searched from 0 upwards; 0 is taken and 1
    // is free.
    EXPECT_EQ(t->findFreeIdInEnumeration(), 1);
}

TEST_F(Enumerations, NamesThatWouldNotReadBackAreRefused) {
    // A lone carriage return or any other control character would be read
    // back as another name, or end the line.
    tree.write("w/ids/odd.ids", "1 plain\n2 cr\r\r\n3 bell\x07\n4 tab\tinside\n");
    Type* t = sequences();
    t->loadEnumTable("odd", "../w");
    // A tab within a name survives, unlike the other control characters. The two refused lines
    // cause a box each and don't stop the reading.
    EXPECT_EQ(elementsOf(t), (Elements{{"plain", 1}, {"tab\tinside", 4}}));
    EXPECT_EQ(boxes.size(), 2u);
    boxes.clear();
    // Names that come from a scan obey the same rule as those read from a file, and an empty name
    // is refused too.
    t->addElementToEnumeration(-1, "scanned\r", EnumElement::WORLD, "seq");
    t->addElementToEnumeration(-1, "", EnumElement::WORLD, "seq");
    EXPECT_EQ(t->elements.getSize(), 2);
    t->saveEnumTable("again", "../w");
    EXPECT_EQ(tree.read("w/ids/again.ids"), "1 plain\n4 tab\tinside\n");
}

// Counts what the rebuild asks of its table.
class RecordingTable : public ExternTable {
public:
    void clear() override { calls.push_back("clear"); }
    // Logs the index and the layer as numbers, so "load 0 2" is element 0 with layer BOTH. Only
    // clear and load are logged, in call order.
    bool load(int index, EnumElement::Layer layer) override {
        calls.push_back("load " + std::to_string(index) + " " + std::to_string(int(layer)));
        return true;
    }
    bool check(const char*, char*) override { return true; }
    void remove(int) override {}
    std::vector<std::string> calls;
};

class WorldEnumerations : public Enumerations {
protected:
    void SetUp() override {
        Enumerations::SetUp();
        // Sets the world folder that the rebuild reads its ids files and scans from, and that a
        // null folder stands for in getEnumElementFileName.
        startFramework("../worlds/w");
    }
};

TEST_F(WorldEnumerations, RebuildReadsIdsScansAndReloadsExternTables) {
    tree.write("worlds/w/ids/sequences.ids", "5 intro\n6 outro\n");
    tree.write("worlds/w/sequences/intro.seq", "");
    tree.write("worlds/w/sequences/extra.seq", "");
    // Has an id but no .ent file, so it must stay listed and must not be loaded into the extern
    // table. It also occupies id 0, which pushes fighter to 1.
    tree.write("worlds/w/ids/prototypes.ids", "0 listed_only\n");
    tree.write("data/objects/entities/ships/fighter.ent", "");
    tree.write("worlds/w/objects/entities/ships/fighter.ent", "");
    // Only the first word of a line is the name, and the empty line takes no number, so nebula
    // gets 1.
    tree.write("data/realms.txt", "space first\n\nnebula\n");
    RecordingTable prototypes;
    // The type outlives this test while the table is a local, so the pointer has to be reset
    // before the end.
    Type::getType(Type::PROTOTYPE)->externTable = &prototypes;
    // Inline enumerations are never rebuilt, even when changed.
    Type::getType(Type::LINEAR_DIRECTION)->elements.clear();

    // A count of 0 with no list rebuilds all the types that are rebuilt at all; a count with a
    // list, as further down, restricts it to those.
    ASSERT_TRUE(Type::initEnumerations(true, 0, nullptr));
    Type* seq = Type::getType(Type::SEQUENCE);
    EXPECT_EQ(elementsOf(seq), (Elements{{"extra", 7}, {"intro", 5}, {"outro", 6}}));
    EXPECT_STREQ(seq->folder, "sequences");
    Type* proto = Type::getType(Type::PROTOTYPE);
    EXPECT_EQ(elementsOf(proto), (Elements{{"ships/fighter", 1}, {"listed_only", 0}}));
    EXPECT_EQ(proto->elements[0].layer, EnumElement::BOTH);
    // The table is cleared once and then loaded with the present element only. The index passed is
    // the one after sorting, 0, and not the id 1.
    EXPECT_EQ(prototypes.calls, (std::vector<std::string>{"clear", "load 0 2"}));
    EXPECT_EQ(elementsOf(Type::getType(Type::REALM)), (Elements{{"space", 0}, {"nebula", 1}}));
    EXPECT_EQ(Type::getType(Type::LINEAR_DIRECTION)->elements.getSize(), 0);

    char path[400];
    seq->getEnumElementFileName(1, path, sizeof path, EnumElement::WORLD, nullptr);
    EXPECT_STREQ(path, "../worlds/w/sequences/intro.seq");

    // Chosen types only; resources count every listed element as present.
    tree.write("worlds/w/ids/sets.ids", "1 kept\n");
    Type* colors = Type::getType(43);
    colors->addElementToEnumeration(0, "red", EnumElement::NONE, nullptr);
    colors->elements[0].state = EnumElement::LISTED;
    int ids[] = {Type::SET, 43};
    prototypes.calls.clear();
    ASSERT_TRUE(Type::initEnumerations(true, 2, ids));
    EXPECT_EQ(elementsOf(Type::getType(Type::SET)), (Elements{{"kept", 1}}));
    EXPECT_EQ(colors->elements[0].state, EnumElement::PRESENT);
    // Prototypes were not among the chosen types, so their table is neither cleared nor loaded
    // again.
    EXPECT_TRUE(prototypes.calls.empty());

    Type::clearExternTables();
    EXPECT_EQ(prototypes.calls, (std::vector<std::string>{"clear"}));
    proto->externTable = nullptr;
}

} // namespace
