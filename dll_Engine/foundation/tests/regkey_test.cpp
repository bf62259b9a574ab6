/*
 * Checks RegKey, which gives access to registry keys stored under the directory in
 * XDG_CONFIG_HOME. Each test creates a TempRegistry before it opens a key, so the store lies in
 * the test's own run tree. A key is opened to read, write or create, and indexing it by name gives
 * a proxy that reads as text and writes when text is assigned. The second test passes values to a
 * child process and back.
 */
#include "foundation/RegKey.h"
#include "platform/RegistryStore.h"

#include "RunTree.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Every registry file of the test lands in the run tree.
struct TempRegistry {
    // Declared first, so the tree exists before the constructor asks for its root and is removed
    // only after the destructor has restored the variable.
    RunTree run;
    // Empty stands for a variable that was not set, in which case the destructor removes it again.
    std::string old;
    TempRegistry() {
        if (const char* o = getenv("XDG_CONFIG_HOME"))
            old = o;
        setenv("XDG_CONFIG_HOME", run.root().c_str(), 1);
    }
    ~TempRegistry() {
        if (old.empty())
            unsetenv("XDG_CONFIG_HOME");
        else
            setenv("XDG_CONFIG_HOME", old.c_str(), 1);
    }
};

// Gives a missing value a printable form, since a std::string must not be built from null.
std::string text(const char* s) {
    return s ? s : "<null>";
}

} // namespace

TEST(RegKey, ValuesAndModes) {
    TempRegistry reg;
    // Neither READ nor WRITE makes a missing key; CREATE does, together with its parents.
    EXPECT_FALSE(RegKey(HKEY_CURRENT_USER, "Software\\Helmora", RegKey::READ).isValid());
    EXPECT_FALSE(RegKey(HKEY_CURRENT_USER, "Software\\Helmora", RegKey::WRITE).isValid());
    RegKey key(HKEY_CURRENT_USER, "Software\\Helmora\\Settings", RegKey::CREATE);
    ASSERT_TRUE(key.isValid());
    EXPECT_TRUE(RegKey(HKEY_CURRENT_USER, "software/helmora", RegKey::READ).isValid()); // parents exist
    // The same path under the other root is a separate key.
    EXPECT_FALSE(RegKey(HKEY_LOCAL_MACHINE, "Software\\Helmora\\Settings", RegKey::READ).isValid());
    // Without a subkey even the mode value 7 gives a valid key; the next line shows it refused for
    // Software, which exists by now.
    EXPECT_TRUE(RegKey(HKEY_CURRENT_USER, nullptr, (RegKey::mode_t)7).isValid());
    EXPECT_FALSE(RegKey(HKEY_CURRENT_USER, "Software", (RegKey::mode_t)7).isValid());

    key["Player"] = "Ann \"the\" Pilot\nsecond line";
    // These two are stored as numbers. RegKey reads them back as signed decimal text, so
    // 0xFFFFFFFF comes out as -1.
    ASSERT_TRUE(RegistryStore::setNumber(HKEY_CURRENT_USER, "Software\\Helmora\\Settings", "Build", 1318));
    ASSERT_TRUE(
        RegistryStore::setNumber(HKEY_CURRENT_USER, "Software\\Helmora\\Settings", "Minus", 0xFFFFFFFF));

    RegKey reader(HKEY_CURRENT_USER, "SOFTWARE\\helmora\\settings", RegKey::READ);
    struct Case {
        const char* name;
        const char* value;
    } cases[] = {{"player", "Ann \"the\" Pilot\nsecond line"},
                 {"Build", "1318"},
                 {"Minus", "-1"},
                 {"Missing", "<null>"}};
    for (const Case& c : cases)
        EXPECT_EQ(text(reader[c.name]), c.value) << c.name;

    reader["Player"] = "refused"; // opened for reading only
    EXPECT_EQ(text(key["Player"]), "Ann \"the\" Pilot\nsecond line");
    RegKey::Value proxy = key["Build"];
    proxy = reader["Player"]; // shares that proxy: no value is copied
    EXPECT_EQ(text(proxy), "Ann \"the\" Pilot\nsecond line");
    EXPECT_EQ(text(key["Build"]), "1318");
    EXPECT_STREQ(RegKey::Value(), "");

    // The texts handed out stay valid while the key lives.
    const char* first = key["Build"];
    // This second read must leave the text behind first unchanged, so the two cannot share one
    // buffer.
    const char* second = key["Player"];
    EXPECT_STREQ(first, "1318");
    EXPECT_STREQ(second, "Ann \"the\" Pilot\nsecond line");
}

TEST(RegKey, ValuesSurviveAnotherProcess) {
    TempRegistry reg;
    {
        // The inner scope closes this key before the child process starts.
        RegKey key(HKEY_LOCAL_MACHINE, "Software\\Helmora", RegKey::CREATE);
        key["Path"] = "C:\\Games\\Helmora";
    }
    // A second process reads what this one wrote and writes its own values.
    EXPECT_EXIT(
        {
            RegKey key(HKEY_LOCAL_MACHINE, "Software\\Helmora", RegKey::WRITE);
            bool ok = key.isValid() && text(key["Path"]) == "C:\\Games\\Helmora";
            key["FromChild"] = "written by the child";
            RegKey mouse(HKEY_CURRENT_USER, "Control Panel\\Mouse", RegKey::CREATE);
            ok = ok &&
                 RegistryStore::setNumber(HKEY_CURRENT_USER, "Control Panel\\Mouse", "SwapMouseButtons", 1);
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    // Opened after the child has exited, so it can see what the child wrote.
    RegKey key(HKEY_LOCAL_MACHINE, "Software\\Helmora", RegKey::READ);
    EXPECT_EQ(text(key["FromChild"]), "written by the child");
    EXPECT_EQ(text(RegKey(HKEY_CURRENT_USER, "Control Panel\\Mouse", RegKey::READ)["SwapMouseButtons"]), "1");
    // The child wrote this name under the machine root, so the user root must not have it.
    EXPECT_EQ(text(RegKey(HKEY_CURRENT_USER, "Software\\Helmora", RegKey::READ)["FromChild"]), "<null>");
}
