/*
 * Checks how configuration text becomes typed variables, how they are changed and saved, and how
 * bad names and numbers are refused. Most tests write a small text into a RunTree, parse it
 * through readText, and then compare the variables found by name, the text that save produces, or
 * the message boxes raised on the way. Several read the saved file again, since what is written
 * must parse to the same names and types. The tests that use a config declare the tree first, so
 * the config is destroyed before it.
 */
#include "foundation/Config.h"

#include "RunTree.h"
#include "platform/MessageBox.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

// The plain new stands inside this struct, so a constructor open only to this struct can be
// reached; std::make_unique would call it from outside.
struct ConfigTestAccess {
    static std::unique_ptr<Config> read(const char* path) {
        return std::unique_ptr<Config>(new Config(path));
    }
};

namespace {

// The tree's data/test.cfg is ../data/test.cfg to the program, which runs in a folder beside data.
// The config remembers that path, and save() without an argument writes there.
std::unique_ptr<Config> readText(RunTree& tree, const std::string& text) {
    tree.write("data/test.cfg", text);
    return ConfigTestAccess::read("../data/test.cfg");
}

} // namespace

TEST(Config, TypedValues) {
    // The text decides the type: a '.' makes a FLOAT, so 70.0 and 70 differ; a quoted value is a
    // STRING, cut at its first blank; lower-case true and false are BOOL, while TRUE and yes read
    // as the INT 0. Only the column that belongs to the type is compared.
    const struct {
        const char* line;
        const char* name;
        CfgVar::Type type;
        int i;
        float f;
        const char* s;
    } cases[] = {
        {"width = 1024", "width", CfgVar::INT, 1024, 0, nullptr},
        {"width=1024", "width", CfgVar::INT, 1024, 0, nullptr},
        {"width 1024", "width", CfgVar::INT, 1024, 0, nullptr},
        {"width\t1024 ; the window", "width", CfgVar::INT, 1024, 0, nullptr},
        {"fov = 70.0", "fov", CfgVar::FLOAT, 0, 70.0f, nullptr},
        {"fov = 70", "fov", CfgVar::INT, 70, 0, nullptr},
        {"titleSpeed = 0.1", "titleSpeed", CfgVar::FLOAT, 0, 0.1f, nullptr},
        {"log = true", "log", CfgVar::BOOL, 1, 0, nullptr},
        {"log = false", "log", CfgVar::BOOL, 0, 0, nullptr},
        {"log = TRUE", "log", CfgVar::INT, 0, 0, nullptr},
        {"log = yes", "log", CfgVar::INT, 0, 0, nullptr},
        {"logFileName = \"../debug.txt\"", "logFileName", CfgVar::STRING, 0, 0, "../debug.txt"},
        {"logFileName = \"../my log.txt\"", "logFileName", CfgVar::STRING, 0, 0, "../my"},
        {"logFileName = \"\"", "logFileName", CfgVar::STRING, 0, 0, ""},
        {"hWindow = -5", "hWindow", CfgVar::INT, -5, 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        RunTree tree;
        auto cfg = readText(tree, std::string(c.line) + "\n");
        CfgVar* v = cfg->get(c.name);
        ASSERT_NE(v, nullptr);
        EXPECT_STREQ(v->name, c.name);
        EXPECT_EQ(v->type, c.type);
        if (c.type == CfgVar::INT || c.type == CfgVar::BOOL) {
            EXPECT_EQ(v->value.i, c.i); // a bool also reads as the int 0 or 1
        } else if (c.type == CfgVar::FLOAT) {
            EXPECT_EQ(v->value.f, c.f);
        } else {
            EXPECT_STREQ(v->value.s, c.s);
        }
    }
}

TEST(Config, CommentsFirstOccurrenceAndWriteBack) {
    RunTree tree;
    auto cfg = readText(tree, "; a comment = 5\n"
                              "width = 1024 ; the width\n"
                              "\n"
                              "name = \"pilot\"\n"
                              "speed 0.5\n"
                              "twice = 1\n"
                              "hWindow = 1234\n"
                              "on = true\n"
                              "twice = 2\n"
                              "lonely\n");
    EXPECT_EQ(cfg->get(";"), nullptr);
    EXPECT_EQ(cfg->get("a"), nullptr);
    EXPECT_EQ(cfg->get("Width"), nullptr); // names keep their case
    EXPECT_EQ(cfg->get("lonely"), nullptr);
    ASSERT_NE(cfg->get("twice"), nullptr);
    // With a name given twice, lookup finds the first line, so the value is 1 and not 2.
    EXPECT_EQ(cfg->get("twice")->value.i, 1);

    ASSERT_TRUE(cfg->save());
    // Saving resets hWindow in the record itself, not only in the written text: 1234 becomes 0.
    EXPECT_EQ(cfg->get("hWindow")->value.i, 0);
    // Comments, blank lines and the name without a value are gone. Both "twice" lines remain, but
    // each is written with the value found by name, so the second changes from 2 to 1.
    EXPECT_EQ(tree.read("data/test.cfg"), "width\t1024\n"
                                          "name\t\"pilot\"\n"
                                          "speed\t0.500000\n"
                                          "twice\t1\n"
                                          "hWindow\t0\n"
                                          "on\ttrue\n"
                                          "twice\t1\n");
    // The written form reads back the same.
    auto again = ConfigTestAccess::read("../data/test.cfg");
    // 0.5 is exact in binary and in six decimals, so the exact comparison holds after the round
    // trip.
    EXPECT_EQ(again->get("speed")->value.f, 0.5f);
    EXPECT_STREQ(again->get("name")->value.s, "pilot");
    EXPECT_EQ(again->get("on")->type, CfgVar::BOOL);
}

TEST(Config, AddRemoveAndRunTimeValuesStayOnOneLine) {
    RunTree tree;
    auto cfg = readText(tree, "a = 1\nb = \"x\"\n");
    cfg->add(CfgVar("c", 2.5f), true);
    cfg->add(CfgVar("a", 7), false);
    // Adding a name that exists replaces its value and keeps its place: "a" is still the first
    // line saved below.
    EXPECT_EQ(cfg->get("a")->value.i, 7);
    EXPECT_EQ(cfg->get("a")->flag, 0);
    cfg->remove("b");
    EXPECT_EQ(cfg->get("b"), nullptr);
    // This value tries to close its quotes and start a line of its own. The quote and the line
    // break are dropped, so it stays one string on one line.
    cfg->add(CfgVar("evil", "x\"\nmalicious = 1"), true);
    cfg->get("c")->setString("two\r\nlines");
    // Written straight into the record, past the setters.
    CfgVar* a = cfg->get("a");
    a->type = CfgVar::STRING;
    // strcpy goes round setString, so only save can still keep the value on one line.
    std::strcpy(a->value.s, "ok\nhWindow = 99");
    ASSERT_TRUE(cfg->save("../data/out.cfg"));
    // The two routes differ: setString removes the line break and joins the parts, giving
    // "twolines", while save cuts a raw value at the break, giving "ok".
    EXPECT_EQ(tree.read("data/out.cfg"), "a\t\"ok\"\n"
                                         "c\t\"twolines\"\n"
                                         "evil\t\"xmalicious = 1\"\n");
    EXPECT_FALSE(cfg->save("../missing-folder/out.cfg"));
    // Saving under another path does not change the config's own path.
    EXPECT_STREQ(cfg->getPath(), "../data/test.cfg");
}

TEST(Config, NamesThatWouldNotReadBackAreRefused) {
    RunTree tree;
    // From the file: a quote would be lost, a ';' after blanks would save as a comment.
    auto cfg = readText(tree, "  ;hidden = 5\nq\"uote = 1\nkept = 2\n");
    EXPECT_EQ(cfg->get(";hidden"), nullptr);
    EXPECT_EQ(cfg->get("q\"uote"), nullptr);
    // The quote is not stripped to make a usable name; the whole line is left out.
    EXPECT_EQ(cfg->get("quote"), nullptr);
    // Read back, a blank, a tab or '=' would end the name early, and a line break would split the
    // line. The last name has 34 characters, past the limit of 31.
    const char* bad[] = {
        "a\"b", ";x", "x y", "x\ty", "x=y", "x\ny", "x\ry", "", "0123456789012345678901234567890123"};
    for (const char* name : bad) {
        cfg->add(CfgVar(name, 3), true);
        EXPECT_EQ(cfg->get(name), nullptr) << name;
        EXPECT_FALSE(CfgVar::isStorableName(name)) << name;
    }
    EXPECT_EQ(cfg->get(""), nullptr);
    cfg->add(CfgVar("x;y\"", 4), true);
    EXPECT_EQ(cfg->get("x;y"), nullptr); // never stored under a changed name
    // A ';' inside a name is allowed; it is refused only at the front, where the line would read
    // as a comment.
    cfg->add(CfgVar("x;y", 4), true);
    cfg->add(CfgVar("0123456789012345678901234567890", 6), true); // 31 characters fit
    ASSERT_TRUE(cfg->save("../data/out.cfg"));
    EXPECT_EQ(tree.read("data/out.cfg"), "kept\t2\nx;y\t4\n0123456789012345678901234567890\t6\n");
    auto again = ConfigTestAccess::read("../data/out.cfg");
    EXPECT_EQ(again->get("x;y")->getInt(), 4);
    EXPECT_EQ(again->get("0123456789012345678901234567890")->getInt(), 6);
}

TEST(Config, FloatsBeyondTheIntRangeSaturate) {
    RunTree tree;
    // The trailing '.' makes 9e9 a FLOAT, which may hold it; only getInt has to clamp it to the
    // int limits. 2.9 is truncated to 2, and a NaN reads as 0.
    auto cfg = readText(tree, "x 9e9.\ny -9e9.\nw 2.9\n");
    EXPECT_EQ(cfg->get("x")->getInt(), 2147483647);
    EXPECT_EQ(cfg->get("y")->getInt(), -2147483647 - 1);
    EXPECT_EQ(cfg->get("w")->getInt(), 2);
    cfg->get("w")->setFloat(std::nanf(""));
    EXPECT_EQ(cfg->get("w")->getInt(), 0);
    ASSERT_TRUE(cfg->save("../data/out.cfg"));
    auto again = ConfigTestAccess::read("../data/out.cfg");
    // The saved text must still contain a '.', or these values would come back as integers out of
    // range and be refused.
    for (const char* name : {"x", "y"})
        EXPECT_EQ(again->get(name)->type, CfgVar::FLOAT) << name;
}

namespace {

std::vector<std::string>& configBoxes() {
    static std::vector<std::string> shown;
    return shown;
}

// The handler gets no context argument, so it leaves each box in the shared list, as "caption:
// text".
int recordConfigBox(const char* text, const char* caption, int) {
    configBoxes().push_back(std::string(caption) + ": " + text);
    return 1;
}

} // namespace

// A number that does not fit its type is refused with its file, line and
// value and left out, so that a required setting is missing rather than
// another number: "width 4294968576" once read as 1280, a float past the
// float's range as infinity. Text that is no number still reads as 0.
TEST(Config, NumbersPastTheirTypeAreRefusedWithTheirLine) {
    const struct {
        const char* value;
        const char* message; // null: read
        int i;
    } cases[] = {
        {"4294968576", "test.cfg(2): width 4294968576 is outside -2147483648..2147483647", 0},
        {"-2147483649", "test.cfg(2): width -2147483649 is outside -2147483648..2147483647", 0},
        {"99999999999999999999", "width 99999999999999999999 is outside", 0},
        {"1e39.", "test.cfg(2): width 1e39. is outside -3.40282e+38..3.40282e+38", 0},
        {"-1e39.", "width -1e39. is outside", 0},
        {"inf.", "width inf. is outside", 0},
        {"nan.0", "width nan.0 is outside", 0},
        {"2147483647", nullptr, 2147483647},
        {"-2147483648", nullptr, -2147483647 - 1},
        {"wide", nullptr, 0},
        {"1280px", nullptr, 1280},
    };
    // The handler is process-wide, so the previous one is kept and put back after the loop.
    platform::MessageBoxHandler kept = platform::setMessageBoxHandler(recordConfigBox);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        configBoxes().clear();
        RunTree tree;
        auto cfg = readText(tree, std::string("; the window\nwidth = ") + c.value + "\nheight = 1024\n");
        EXPECT_EQ(cfg->get("height")->getInt(), 1024) << "the lines after it still read";
        EXPECT_EQ(cfg->getLine("height"), 3);
        if (c.message) {
            // A refused setting is absent altogether, not present with the value 0.
            EXPECT_EQ(cfg->get("width"), nullptr);
            ASSERT_EQ(configBoxes().size(), 1u);
            EXPECT_NE(configBoxes()[0].find(c.message), std::string::npos) << configBoxes()[0];
            // rfind with position 0 tests only the start of the string, so this asks whether the
            // caption is "Error".
            EXPECT_EQ(configBoxes()[0].rfind("Error: ", 0), 0u);
        } else {
            ASSERT_NE(cfg->get("width"), nullptr);
            EXPECT_EQ(cfg->get("width")->getInt(), c.i);
            EXPECT_TRUE(configBoxes().empty());
        }
    }
    platform::setMessageBoxHandler(kept);
}

TEST(ConfigDeathTest, UnreadableFileEndsTheProcess) {
    RunTree tree;
    // The read runs in a child process, so its exit does not end the test run. An exit code of -1
    // would be seen as 255, since only the low eight bits survive. The middle of the pattern lets
    // other output stand between the two messages.
    EXPECT_EXIT(ConfigTestAccess::read("../data/none.cfg"), testing::ExitedWithCode(255),
                "Cannot open config file(.|\n)*Cannot read config file : \\.\\./data/none\\.cfg\nCurrent dir "
                ": [^\n]*bin");
}
