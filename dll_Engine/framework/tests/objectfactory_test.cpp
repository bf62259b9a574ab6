/*
 * Exercises the process-wide class registry through its public calls: register, look up, sort,
 * remove, cut long names, load plugins and create by role. The stub create functions return fixed
 * addresses, so comparing the returned pointer tells which registration won. Only one record is
 * ever removed here, so what a test registers stays in place for the tests after it, and their
 * class and parent names must not collide.
 */
#include "framework/ObjectFactory.h"

#include "RunTree.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// Only the addresses matter: one marks makeA, the other makeB.
int tokenA = 1, tokenB = 2;
void* makeA(void*) {
    return &tokenA;
}
void* makeB(void*) {
    return &tokenB;
}
// With a null argument the result is null, just as for a missing class, so the test passes a real
// address.
void* echo(void* arg) {
    return arg;
}

// Each test uses its own class names: the registry is one per process.
struct Names {
    std::string prefix;
    // The result is a temporary, so a c_str() taken from it is valid only until the end of the
    // statement; the registry has to keep its own copy of the name.
    std::string operator()(const char* n) const { return prefix + n; }
};

} // namespace

TEST(ObjectFactory, RegistrationAndLookupByExactName) {
    ObjectFactory* f = ObjectFactory::instance();
    EXPECT_EQ(f, ObjectFactory::instance());
    Names n{"Reg_"};
    EXPECT_TRUE(f->registerClass(n("Alpha").c_str(), "Base", makeA));
    // A second registration under the same name keeps the first create function.
    EXPECT_TRUE(f->registerClass(n("Alpha").c_str(), "Other", makeB));
    EXPECT_EQ(f->create(n("Alpha").c_str(), nullptr), &tokenA);
    // The duplicate call reported success, yet its parent was dropped along with its create
    // function.
    EXPECT_EQ(f->queryIndex("Other", n("Alpha").c_str()), -1);

    int arg = 7;
    f->registerClass(n("Echo").c_str(), "Base", echo);
    EXPECT_EQ(f->create(n("Echo").c_str(), &arg), &arg); // argument passed through

    // Near misses: wrong case, one character short, a trailing space and an empty name.
    struct Case {
        const char* name;
        bool found;
    } cases[] = {
        {"Reg_Alpha", true}, {"reg_alpha", false},  {"Reg_ALPHA", false},
        {"Reg_Alph", false}, {"Reg_Alpha ", false}, {"", false},
    };
    for (const Case& c : cases) {
        HCreateFunc h = f->getHandle(c.name);
        EXPECT_EQ(h.index >= 0, c.found) << c.name;
        EXPECT_EQ(f->create(h, nullptr) != nullptr, c.found) << c.name;
        EXPECT_EQ(f->create(c.name, nullptr) != nullptr, c.found) << c.name;
    }
    // The cast selects the overload that takes a name.
    EXPECT_EQ(f->create(static_cast<const char*>(nullptr), nullptr), nullptr);
    HCreateFunc none;
    EXPECT_EQ(f->create(none, nullptr), nullptr);
}

TEST(ObjectFactory, QueriesFollowSortedOrderAfterUpdate) {
    ObjectFactory* f = ObjectFactory::instance();
    const char* parent = "QueryParent";
    f->registerClass("QZeta", parent, makeA);
    f->registerClass("QAlpha", parent, makeA);
    f->registerClass("QMid", "SomethingElse", makeA);
    f->registerClass("QBeta", parent, makeB);

    // Before a sort: registration order.
    EXPECT_EQ(f->queryNumber(parent), 3);
    EXPECT_STREQ(f->queryName(parent, 0), "QZeta");
    // QMid has another parent and takes no index: QZeta is 0, QAlpha 1 and QBeta 2.
    EXPECT_EQ(f->queryIndex(parent, "QBeta"), 2);

    f->update();
    EXPECT_STREQ(f->queryName(parent, 0), "QAlpha");
    EXPECT_STREQ(f->queryName(parent, 1), "QBeta");
    EXPECT_STREQ(f->queryName(parent, 2), "QZeta");
    // One past the last index and a negative index both give null.
    EXPECT_EQ(f->queryName(parent, 3), nullptr);
    EXPECT_EQ(f->queryName(parent, -1), nullptr);
    EXPECT_EQ(f->queryIndex(parent, "QZeta"), 2);
    EXPECT_EQ(f->queryIndex(parent, "QMid"), -1);
    EXPECT_EQ(f->queryNumber("NoSuchParent"), 0);

    // Removing a record moves the later ones down and keeps the order.
    EXPECT_TRUE(f->unregisterClass("QBeta"));
    EXPECT_TRUE(f->unregisterClass("QBeta")); // unknown names are ignored
    EXPECT_EQ(f->getHandle("QBeta").index, -1);
    EXPECT_EQ(f->queryNumber(parent), 2);
    EXPECT_STREQ(f->queryName(parent, 1), "QZeta");
}

// A 100-character name is stored as its first 63 characters, and a name passed to a lookup is
// matched as if cut the same way. The full name and its 63-character prefix therefore reach one
// record, while 62 characters match nothing.
TEST(ObjectFactory, LongNamesAreCutNotOverrun) {
    ObjectFactory* f = ObjectFactory::instance();
    std::string longName(100, 'L');
    f->registerClass(longName.c_str(), "LongParent", makeA);
    const char* stored = f->queryName("LongParent", 0);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(std::strlen(stored), 63u);
    EXPECT_EQ(f->create(longName.substr(0, 63).c_str(), nullptr), &tokenA);
    // The long name finds its cut record: a second registration keeps the one.
    EXPECT_EQ(f->create(longName.c_str(), nullptr), &tokenA);
    f->registerClass(longName.c_str(), "LongParent", makeB);
    EXPECT_EQ(f->queryNumber("LongParent"), 1);
    EXPECT_EQ(f->queryIndex("LongParent", longName.c_str()), 0);
    EXPECT_EQ(f->create(longName.c_str(), nullptr), &tokenA);
    EXPECT_EQ(f->create(longName.substr(0, 62).c_str(), nullptr), nullptr);
}

TEST(ObjectFactory, InitKeepsOnlyPluginsWithInitialize) {
    RunTree tree;
    namespace fs = std::filesystem;
    fs::create_directories("plugins");
    fs::copy_file(VX_TEST_PLUGIN_DIR "/vx_testplugin_init.so", "plugins/a_with_init.so");
    fs::copy_file(VX_TEST_PLUGIN_DIR "/vx_testplugin_noinit.so", "plugins/b_without_init.so");
    tree.write("bin/plugins/c_broken.so", "not a library");
    tree.write("bin/plugins/readme.txt", "ignored");

    ObjectFactory* f = ObjectFactory::instance();
    // The registry may already hold libraries, so the check is on the increase: of the four files
    // only a_with_init.so may count.
    int before = f->loadedLibraryCount();
    EXPECT_TRUE(f->init());
    EXPECT_EQ(f->loadedLibraryCount(), before + 1);
    EXPECT_NE(f->create("TestPluginProbe", nullptr), nullptr);
    EXPECT_EQ(f->queryNumber("TestPlugin"), 1);

    // The library without "initialize" is no longer mapped into the process.
    std::ifstream maps("/proc/self/maps");
    std::string all((std::istreambuf_iterator<char>(maps)), std::istreambuf_iterator<char>());
    // This also proves that the map was read; an empty text would let the next check pass for
    // nothing.
    EXPECT_NE(all.find("a_with_init.so"), std::string::npos);
    EXPECT_EQ(all.find("b_without_init.so"), std::string::npos);
}

// The parent chain is followed by name: Derived leads to Kind and then to Base, so it passes,
// while Other ends at Elsewhere, which has no record.
TEST(ObjectFactory, AClassMadeForARoleMustBeRegisteredUnderItsBase) {
    ObjectFactory* f = ObjectFactory::instance();
    Names n{"Role_"};
    f->registerClass(n("Kind").c_str(), n("Base").c_str(), makeA);
    f->registerClass(n("Derived").c_str(), n("Kind").c_str(), makeB);
    f->registerClass(n("Other").c_str(), n("Elsewhere").c_str(), makeB);
    // Two records naming each other as parent end the walk too.
    f->registerClass(n("LoopA").c_str(), n("LoopB").c_str(), makeA);
    f->registerClass(n("LoopB").c_str(), n("LoopA").c_str(), makeA);
    const std::string base = n("Base");
    struct Case {
        std::string name;
        void* made;
    } cases[] = {
        {n("Kind"), &tokenA},  {n("Derived"), &tokenB}, {n("Other"), nullptr},
        {n("LoopA"), nullptr}, {n("Missing"), nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(f->createAs(c.name.c_str(), base.c_str(), nullptr), c.made) << c.name;
        EXPECT_EQ(f->inherits(c.name.c_str(), base.c_str()), c.made != nullptr) << c.name;
    }
}
