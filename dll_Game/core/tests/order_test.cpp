// The order vocabulary: the template orders, definite orders read from
// order files and made by the ship definitions, and order values.
#include "SimFramework.h"

#include "foundation/File.h"
#include "script/Type.h"
#include "scriptlib/GameClasses.h"
#include "core/Order.h"
#include "core/OrderValue.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Checks the orders a ship can be given at three levels: the fixed table of templates, the named
// definite orders built on a template, and the order values that carry a template's parameters.
// The fixture registers the game classes and types before it sets up the templates, whose
// parameters refer to types by id, and shuts down in the reverse order. Tests write order files
// first, then call initDefiniteOrders, and look the results up by name or index. The value tests
// at the end use the same fixture and need only the templates.
class OrderTest : public ::testing::Test {
protected:
    OrderTest() {
        registerGameClasses();
        Type::init();
        Order::initTemplateOrders();
    }
    ~OrderTest() override {
        Order::shutdown();
        Type::shutdown();
    }

    void write(const std::string& name, const std::string& text) {
        sim.tree().write("data/objects/orders/" + name, text);
    }

    // As a member it is built before the constructor's body runs and destroyed after the
    // destructor's, so the framework is there for both setup and shutdown.
    SimFramework sim;
};

// The five lines that come before the order line; each test adds that line and whatever follows
// it. The leading words are only labels, as the shorter files below show with single letters.
const char* const HEAD = "icon x\nhotkey m\ntooltip Move there\nnumber 4\nusage common\n";

TEST_F(OrderTest, TemplateOrdersHaveTheirSignatures) {
    struct Case {
        int index;
        const char* name;
        int params;
        // How many of the parameters get their value in the definite order itself, such as the
        // unit name of CreateUnit; the others are left open.
        int fixed;
    };
    const Case cases[] = {
        {0, "Attack", 1, 0},
        {1, "Stop", 0, 0},
        {9, "JumpFromGate", 2, 0},
        {15, "FireSpecialAtEntity", 2, 0},
        {24, "CreateUnit", 1, 1},
        {29, "Upgrade", 2, 2},
        {31, "CreateUnitFromTarget", 3, 1},
        {47, "SwitchPanel", 1, 1},
        {49, "RevokeImmunity", 0, 0},
    };
    for (const Case& c : cases) {
        const Order* o = Order::getOrder(c.index);
        ASSERT_NE(o, nullptr) << c.name;
        EXPECT_STREQ(o->name, c.name);
        EXPECT_EQ(o->paramCount, c.params) << c.name;
        EXPECT_EQ(o->fixedCount, c.fixed) << c.name;
    }
    EXPECT_EQ(Order::getNumOrders(), 50);
    // The table is walked in full, since a parameter type that was not registered would show up
    // only as a negative id.
    for (int i = 0; i < Order::NUM_ORDERS; ++i) {
        const Order* o = Order::getOrder(i);
        for (int p = 0; p < o->paramCount; ++p)
            EXPECT_GE(o->params[p].typeId, 0) << o->name << " parameter " << p;
        // every order's values fit the value area of an order value
        EXPECT_LE(Type::calcStructureSize(o->params, o->paramCount), int(OrderValue::VALUE_BYTES)) << o->name;
    }
    // Order 31 has three parameters and one fixed value, and the fixed one comes first.
    EXPECT_STREQ(Order::getOrder(31)->params[0].name, "name");
    EXPECT_TRUE(Order::getOrder(31)->params[0].fixed);
    EXPECT_FALSE(Order::getOrder(31)->params[1].fixed);
}

TEST_F(OrderTest, OrderIdsAndCodesOutsideTheTable) {
    // NoOrder is a name with a meaning of its own, but it gives the same -1 as an unknown name, so
    // the id cannot tell the two apart.
    EXPECT_EQ(Order::getOrderId("noorder"), -1);
    EXPECT_EQ(Order::getOrderId("NoOrder"), -1);
    EXPECT_EQ(Order::getOrderId("attack"), 0);
    EXPECT_EQ(Order::getOrderId("SWITCHPANEL"), 47);
    EXPECT_EQ(Order::getOrderId("Teleport"), -1);
    EXPECT_EQ(Order::getOrderId(nullptr), -1);
    // Valid codes run from 0 to 49, so 50 is the first one past the end.
    for (int code : {-1, -2, 50, 1000})
        EXPECT_EQ(Order::getOrder(code), nullptr) << code;
    // No order files have been loaded in this test, so even index 0 is empty.
    EXPECT_EQ(Order::getDefiniteOrder(0), nullptr);
    EXPECT_EQ(Order::getDefiniteOrderIndex("move"), -1);
}

TEST_F(OrderTest, OrderFilesReadLineByLine) {
    struct Case {
        const char* file;
        std::string text;
        char hotKey;
        int number;
        DefiniteOrder::Usage usage;
        int templateOrder;
        bool valid;
        const char* weapon;
    };
    // Failures come in two kinds. An unknown order name keeps the hot key and number already read
    // and only leaves the order invalid, while a file that ends early or lacks its values leaves
    // the defaults: short.ord has the key z but ends up with 0. The last word of the format is
    // checked, unlike the labels: a line starting with something instead of weapon sets no weapon.
    const Case cases[] = {
        {"move.ord", std::string(HEAD) + "order MoveToLocation\n", 'm', 4, DefiniteOrder::COMMON, 5, true,
         ""},
        {"capital.ord", "i\nk x\nt a\nn 7\nu Common\no Stop\n", 'x', 7, DefiniteOrder::COMMON, 1, true, ""},
        {"other.ord", "i\nk s\nt a\nn 2\nu special\no stop\n", 's', 2, DefiniteOrder::OTHER, 1, true, ""},
        {"zap.ord", "i\nk z\nt a\nn 1\nu special\no FireSpecialAtEntity\nweapon laser\n", 'z', 1,
         DefiniteOrder::OTHER, 15, true, "laser"},
        {"notweapon.ord", "i\nk z\nt a\nn 1\nu special\no Stop\nsomething laser\n", 'z', 1,
         DefiniteOrder::OTHER, 1, true, ""},
        {"unknown.ord", "i\nk z\nt a\nn 3\nu special\no Teleport\n", 'z', 3, DefiniteOrder::OTHER, -1, false,
         ""},
        {"noorder.ord", "i\nk z\nt a\nn 3\nu special\no NoOrder\n", 'z', 3, DefiniteOrder::OTHER, -1, false,
         ""},
        {"short.ord", "i\nk z\nt a\n", 0, 0, DefiniteOrder::OTHER, -1, false, ""},
        {"notokens.ord", "i\nk\nt\nn\nu\no\n", 0, 0, DefiniteOrder::OTHER, -1, false, ""},
        // a fixed value the file does not hold
        {"cut.ord", "i\nk c\nt a\nn 3\nu special\no CreateUnit\n", 0, 0, DefiniteOrder::OTHER, -1, false, ""},
    };
    for (const Case& c : cases)
        write(c.file, c.text);
    // The doubled backslash puts a backslash and an n into the file, so the tooltip stays on one
    // file line and is split into lines when it is read.
    std::string tall = "t";
    for (int i = 0; i < 25; ++i)
        tall += " line\\n";
    write("tall.ord", "i\nk t\n" + tall + "\nn 1\nu x\no Stop\n");
    // Loading succeeds as a whole even though several of the files give invalid orders.
    ASSERT_TRUE(Order::initDefiniteOrders());
    // Invalid orders take a slot like the others, so ten cases and tall.ord make 11.
    EXPECT_EQ(Order::getNumDefiniteOrders(), int(sizeof cases / sizeof cases[0]) + 1);
    const DefiniteOrder* tallOrder = Order::getDefiniteOrder(Order::getDefiniteOrderIndex("tall"));
    ASSERT_NE(tallOrder, nullptr);
    EXPECT_EQ(tallOrder->tooltip.getNumLines(), 18) << "a tooltip holds 18 lines";
    for (const Case& c : cases) {
        std::string name = c.file;
        // An order is named after its file without the extension.
        name.erase(name.rfind('.'));
        int index = Order::getDefiniteOrderIndex(name.c_str());
        const DefiniteOrder* d = Order::getDefiniteOrder(index);
        ASSERT_NE(d, nullptr) << c.file;
        EXPECT_STREQ(d->name, name.c_str());
        EXPECT_EQ(d->hotKey, c.hotKey) << c.file;
        EXPECT_EQ(d->number, c.number) << c.file;
        EXPECT_EQ(d->usage, c.usage) << c.file;
        EXPECT_EQ(d->templateOrder, c.templateOrder) << c.file;
        EXPECT_EQ(d->valid, c.valid) << c.file;
        EXPECT_STREQ(d->weapon, c.weapon) << c.file;
    }
    // Names of definite orders are found in any case, like those of the templates.
    const DefiniteOrder* move = Order::getDefiniteOrder(Order::getDefiniteOrderIndex("MOVE"));
    ASSERT_GE(move->tooltip.getNumLines(), 1);
    EXPECT_STREQ(move->tooltip.getLine(0), "Move there");
}

// The fixed values stand on the lines after the order line, in quotes for text, and the weapon
// line comes after them. CreateUnit and SwitchPanel have one fixed value each, so one line is
// read.
TEST_F(OrderTest, FixedValuesAreReadThroughTheirTypes) {
    write("produce_scout.ord",
          "i\nk p\nt Makes a scout\nn 11\nu special\no CreateUnit\n\"scout\"\nweapon none\n");
    write("panel.ord", "i\nk b\nt Back\nn 0\nu common\no SwitchPanel\n\"production\"\n");
    Order::initDefiniteOrders();
    const DefiniteOrder* scout = Order::getDefiniteOrder(Order::getDefiniteOrderIndex("produce_scout"));
    ASSERT_NE(scout, nullptr);
    // The values are untyped pointers, so the cast to text below is right only because this
    // parameter holds a name.
    ASSERT_NE(scout->fixedValues[0], nullptr);
    EXPECT_STREQ(static_cast<const char*>(scout->fixedValues[0]), "scout");
    EXPECT_STREQ(scout->weapon, "none");
    EXPECT_TRUE(scout->valid);
    const DefiniteOrder* panel = Order::getDefiniteOrder(Order::getDefiniteOrderIndex("panel"));
    EXPECT_STREQ(static_cast<const char*>(panel->fixedValues[0]), "production");

    // a copy owns its own values
    DefiniteOrder copy = *scout;
    // Different addresses with the same text show that the value was duplicated and not shared.
    ASSERT_NE(copy.fixedValues[0], scout->fixedValues[0]);
    EXPECT_STREQ(static_cast<const char*>(copy.fixedValues[0]), "scout");
}

TEST_F(OrderTest, MoreThan300OrderFilesAreRefused) {
    // The names run from o1000 to o1301, all five characters long, which lets the refused name be
    // cut out of the log by length.
    for (int i = 0; i < 302; ++i)
        write("o" + std::to_string(1000 + i) + ".ord", std::string(HEAD) + "o Stop\n");
    Order::initDefiniteOrders();
    EXPECT_EQ(Order::getNumDefiniteOrders(), 300);
    // the files beyond 300 in the file server's order are named and left out
    std::string log = sim.log();
    const std::string said = "Too many order files (at most 300): ";
    std::size_t at = log.find(said);
    ASSERT_NE(at, std::string::npos);
    // The name is taken from the log because it is not known beforehand which two of the 302 files
    // are left out.
    std::string refused = log.substr(at + said.size(), 5);
    EXPECT_EQ(Order::getDefiniteOrderIndex(refused.c_str()), -1) << refused;
    // a full table makes no more orders
    EXPECT_EQ(Order::createDefiniteOrder("produce_x", ResourceHandle<ITexture>(), 'p', nullptr, 1,
                                         DefiniteOrder::OTHER, 24, nullptr),
              -1);
}

TEST_F(OrderTest, CreatedOrdersHoldTheirFixedValues) {
    write("back.ord", std::string(HEAD) + "o SwitchPanel\n\"main\"\n");
    Order::initDefiniteOrders();
    ASSERT_EQ(Order::getNumDefiniteOrders(), 1);
    char name[256] = "fighter";
    // Template 24 has one fixed parameter, so the array needs exactly one entry.
    void* values[] = {name};
    TextBuffer tip;
    tip.setLines((const char* const[]){"A fighter"}, 1);
    // The hot key is passed as 0x170 and only its low byte 0x70 is kept, which is the letter p.
    int index = Order::createDefiniteOrder("produce_fighter", ResourceHandle<ITexture>(), 0x170, &tip, 11,
                                           DefiniteOrder::OTHER, 24, values);
    // The order from back.ord has index 0, and created orders follow those read from files.
    EXPECT_EQ(index, 1);
    const DefiniteOrder* d = Order::getDefiniteOrder(index);
    EXPECT_STREQ(d->name, "produce_fighter");
    EXPECT_EQ(d->hotKey, 'p');
    EXPECT_EQ(d->number, 11);
    EXPECT_EQ(d->templateOrder, 24);
    EXPECT_TRUE(d->valid);
    ASSERT_NE(d->fixedValues[0], nullptr);
    // The order keeps its own copy of the text, so the caller's buffer may go away afterwards.
    EXPECT_NE(d->fixedValues[0], static_cast<void*>(name));
    EXPECT_STREQ(static_cast<const char*>(d->fixedValues[0]), "fighter");
    EXPECT_STREQ(d->tooltip.getLine(0), "A fighter");
    EXPECT_EQ(Order::getDefiniteOrderIndex("Produce_Fighter"), 1);
    // Template 50 lies just past the table, so no order is made.
    EXPECT_EQ(Order::createDefiniteOrder("bad", ResourceHandle<ITexture>(), 0, nullptr, 0,
                                         DefiniteOrder::OTHER, 50, nullptr),
              -1);
}

// Adds a ready-made value for the tests below, which rely on the template table that the base
// fixture sets up.
class OrderValueTest : public OrderTest {
protected:
    // An order to slow-move to (1, 2, 3) at speed 0.5.
    OrderValue slowMove() {
        OrderValue v;
        // Setting the index by hand gives no value area. Assigning from such a value does: it sets
        // up the area for template 11, and the four floats can then be written into it.
        OrderValue none;
        none.templateOrder = 11;
        v = none;
        float* f = reinterpret_cast<float*>(v.values);
        f[0] = 1;
        f[1] = 2;
        f[2] = 3;
        f[3] = 0.5f;
        return v;
    }
};

TEST_F(OrderValueTest, AssignSaveAndLoad) {
    OrderValue fresh;
    EXPECT_EQ(fresh.templateOrder, -1);
    EXPECT_FALSE(fresh.hasValues);

    OrderValue v = slowMove();
    EXPECT_TRUE(v.hasValues);
    OrderValue copy;
    copy = v;
    EXPECT_EQ(copy.templateOrder, 11);
    // Four floats of four bytes make up the 16 bytes compared.
    EXPECT_EQ(std::memcmp(copy.values, v.values, 16), 0);
    // Comparison answers false even for a value and itself, so contents have to be compared
    // through their bytes.
    EXPECT_FALSE(v == v);
    EXPECT_FALSE(copy == v);
    {
        File out("../data/order.txt", File::WRITE, File::TEXT);
        v.save(&out, 2);
        // A value without an order is written after the first, so the same file can be read on
        // from one record to the next.
        fresh.save(&out, 1);
    }
    std::string text = sim.tree().read("data/order.txt");
    EXPECT_EQ(text.substr(0, 5), "\t\t11\n");
    File in("../data/order.txt", File::READ, File::TEXT);
    OrderValue back;
    ASSERT_TRUE(back.load(&in));
    EXPECT_EQ(back.templateOrder, 11);
    EXPECT_EQ(std::memcmp(back.values, v.values, 16), 0);
    // The failed load also clears what the earlier one had left in back, so old parameters cannot
    // be taken for new ones.
    EXPECT_FALSE(back.load(&in)) << "index -1 reads no values";
    EXPECT_EQ(back.templateOrder, -1);
    EXPECT_FALSE(back.hasValues);
    EXPECT_FALSE(back.load(&in)) << "end of file";

    // assigning no order leaves no values
    copy = fresh;
    EXPECT_EQ(copy.templateOrder, -1);
    EXPECT_FALSE(copy.hasValues);
}

TEST_F(OrderValueTest, AnIndexOutsideTheTableReadsNoValues) {
    for (const char* index : {"50", "-7", "99999"}) {
        sim.tree().write("data/bad.txt", std::string(index) + "\n1\n2\n3\n0.5\n");
        File in("../data/bad.txt", File::READ, File::TEXT);
        // The value starts out filled, so hasValues turning false shows that the load cleared it.
        OrderValue v = slowMove();
        EXPECT_FALSE(v.load(&in)) << index;
        EXPECT_FALSE(v.hasValues) << index;
        // Reading goes on right after the index line, so a caller that wants to carry on must skip
        // the stale values itself.
        EXPECT_EQ(std::string(in.getLine()), "1") << index << ": no values were read";
    }
}

TEST_F(OrderValueTest, TheScriptTypeShipOrder) {
    Type* t = Type::getType(Type::FIRST_GAME_TYPE);
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t->name, "ShipOrder");
    EXPECT_EQ(t->size, 520);
    // The type handles its values through untyped pointers; behind each one is an OrderValue,
    // which the casts below depend on.
    void* a = t->newValue(nullptr);
    void* b = t->newValue(nullptr);
    OrderValue v = slowMove();
    t->assignValue(a, &v);
    char text[Type::TEXT_SIZE];
    t->toString(a, text, true);
    EXPECT_STREQ(text, "SlowMove");
    // Nothing was assigned to b, so it prints the name for no order and not an empty text.
    t->toString(b, text, true);
    EXPECT_STREQ(text, "NoOrder");
    // The type follows the rule of the value's own comparison: not even the same object is equal
    // to itself.
    EXPECT_FALSE(t->valueEqual(a, a));
    t->initValue(a);
    EXPECT_EQ(static_cast<OrderValue*>(a)->templateOrder, 11) << "a reset leaves the value";
    {
        File out("../data/v.txt", File::WRITE, File::TEXT);
        t->saveValue(a, &out, 0);
    }
    File in("../data/v.txt", File::READ, File::TEXT);
    // Loading into b, which held no order, shows that the index and its value area come from the
    // file alone.
    ASSERT_TRUE(t->loadValue(b, &in));
    EXPECT_EQ(static_cast<OrderValue*>(b)->templateOrder, 11);
    // The test gives back both values itself, while the types are still up; the fixture's
    // destructor shuts them down afterwards.
    t->deleteValue(a, true);
    t->deleteValue(b, true);
}

} // namespace
