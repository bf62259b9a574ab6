/*
 * Checks RTDebugger, which shows an object as lines of name, type and value and lets a caller edit
 * them. Objects take part by registering the addresses of their fields with PropertySet, so an
 * edit writes straight into the object. toggle and edit address an entry by line number, and
 * opening or closing an entry shifts the lines below it; each index in these tests therefore
 * depends on the toggles before it. print returns the number of lines, and refresh closes a child
 * whose object was replaced.
 */
#include "foundation/PropertySet.h"
#include "foundation/RTDebugger.h"

#include "TextLines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Engine : PropertySet {
    int power = 3;
    Engine() { registerProperty("power", &power, Property::INT); }
};

// Adds no fields; it serves as a second engine of another type to replace the first.
struct OtherEngine : Engine {};

struct Ship : PropertySet {
    int count = 7;
    float speeds[3] = {1.0f, 2.5f, 3.0f};
    char name[8] = "abc";
    Engine* engine = nullptr;
    Ship() {
        registerProperty("count", &count, Property::INT);
        // The 3 is the number of elements, which makes this one entry that opens into three lines.
        registerProperty("speeds", speeds, Property::FLOAT, 3);
        registerProperty("name", name, Property::STRING, 1, nullptr, sizeof name);
        // Registers the address of the pointer and not of the engine, so the debugger can notice
        // when the pointer changes.
        registerProperty("engine", &engine, Property::PS_POINTER);
    }
};

} // namespace

TEST(RTDebugger, BrowsesAndEditsAReflectedObject) {
    Engine first;
    Ship ship;
    ship.engine = &first;
    RTDebugger dbg(&ship);

    ASSERT_EQ(dbg.print(), 4);
    EXPECT_EQ(linesOf(dbg.getNameColumn()), (Lines{"count", "speeds", "name", "engine"}));
    EXPECT_EQ(linesOf(dbg.getTypeColumn()), (Lines{"int", "array of floats", "string", "ps pointer"}));
    // Numbers print with a trailing space and strings without one; the header of an array has no
    // value.
    EXPECT_EQ(dbg.getValueColumn().getLine(0), std::string("7 "));
    EXPECT_EQ(dbg.getValueColumn().getLine(1), std::string(""));
    EXPECT_EQ(dbg.getValueColumn().getLine(2), std::string("abc"));

    // open the array: its elements are indented below it
    EXPECT_TRUE(dbg.toggle(1));
    ASSERT_EQ(dbg.print(), 7);
    EXPECT_EQ(linesOf(dbg.getNameColumn()),
              (Lines{"count", "speeds", "   speeds[0]", "   speeds[1]", "   speeds[2]", "name", "engine"}));
    EXPECT_EQ(dbg.getValueColumn().getLine(3), std::string("2.500 "));

    // edit values through their lines; a header and a missing line refuse
    EXPECT_TRUE(dbg.edit(0, "42"));
    EXPECT_EQ(ship.count, 42);
    EXPECT_TRUE(dbg.edit(4, "-1.25"));
    EXPECT_FLOAT_EQ(ship.speeds[2], -1.25f);
    EXPECT_TRUE(dbg.edit(5, "longer")); // the string keeps its current length
    // The field held three characters, so three are taken from the new text, although the array
    // has room for more.
    EXPECT_STREQ(ship.name, "lon");
    EXPECT_TRUE(dbg.edit(5, "x"));
    EXPECT_STREQ(ship.name, "x");
    EXPECT_FALSE(dbg.edit(1, "9"));
    EXPECT_FALSE(dbg.edit(99, "9"));
    EXPECT_FALSE(dbg.toggle(99));

    // the pointed-to engine opens as a child set
    EXPECT_TRUE(dbg.toggle(6));
    ASSERT_EQ(dbg.print(), 8);
    EXPECT_EQ(dbg.getNameColumn().getLine(7), std::string("   power"));
    EXPECT_EQ(dbg.getValueColumn().getLine(7), std::string("3 "));
    EXPECT_TRUE(dbg.edit(7, "12"));
    EXPECT_EQ(first.power, 12);

    // an unchanged object stays open; a replaced one closes
    dbg.refresh();
    EXPECT_EQ(dbg.print(), 8);
    OtherEngine second;
    ship.engine = &second;
    dbg.refresh();
    // Only the power line goes; the array stays open.
    EXPECT_EQ(dbg.print(), 7);

    // closing the array removes its lines
    EXPECT_TRUE(dbg.toggle(1));
    EXPECT_EQ(dbg.print(), 4);
    // a null pointer opens to nothing
    ship.engine = nullptr;
    dbg.refresh();
    EXPECT_FALSE(dbg.toggle(3));
}

TEST(RTDebugger, OpensSetsHeldInPlaceAndStringArrays) {
    struct Fleet : PropertySet {
        Engine engines[2];
        char a[4] = "one", b[4] = "two";
        // Holds pointers to a and b, so an edit of names[1] changes b itself.
        char* names[2] = {a, b};
        Fleet() {
            // Differs from the default of 3, so the value column shows which engine was opened.
            engines[1].power = 8;
            // sizeof(Engine) tells how far apart the two sets lie in the array.
            registerProperty("engines", engines, Property::PS, 2, nullptr, sizeof(Engine));
            registerProperty("names", names, Property::STRINGS, 2);
        }
    } fleet;
    RTDebugger dbg(&fleet);
    EXPECT_TRUE(dbg.toggle(0)); // engines[0], engines[1]
    EXPECT_TRUE(dbg.toggle(2)); // engines[1] holds power
    EXPECT_TRUE(dbg.toggle(4)); // names[0], names[1]
    ASSERT_EQ(dbg.print(), 7);
    EXPECT_EQ(linesOf(dbg.getNameColumn()), (Lines{"engines", "   engines[0]", "   engines[1]", "      power",
                                                   "names", "   names[0]", "   names[1]"}));
    EXPECT_EQ(linesOf(dbg.getTypeColumn())[0], "array of pss");
    EXPECT_EQ(dbg.getValueColumn().getLine(3), std::string("8 "));
    EXPECT_EQ(dbg.getValueColumn().getLine(6), std::string("two"));
    EXPECT_TRUE(dbg.edit(6, "t"));
    EXPECT_STREQ(fleet.b, "t");
    EXPECT_FALSE(dbg.edit(1, "x")); // a set held in place has no text form to write
}

// The twenty-first registration is dropped and the earlier ones stay, so the last entry still
// points to values[19].
TEST(PropertySet, KeepsAtMostTwentyProperties) {
    PropertySet set;
    int values[21] = {};
    for (int i = 0; i < 21; ++i)
        set.registerProperty("v", &values[i], Property::INT);
    int count = 0;
    Property** props = set.getProperties(count);
    EXPECT_EQ(count, 20);
    EXPECT_EQ(props[19]->getData(), &values[19]);
    set.emptyPropertySet();
    set.getProperties(count);
    EXPECT_EQ(count, 0);
}
