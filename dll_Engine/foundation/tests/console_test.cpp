/*
 * Checks that console calls arrive as events with the right level and text. The static Console
 * functions post to the global reactor, ExecuteAll delivers to the two handlers, and these copy
 * what they get into gPosted, which is compared in call order. The reactor is emptied before the
 * handlers are registered, so older events cannot mix in.
 */
#include "foundation/Console.h"
#include "lua/EventReactor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Posted {
    std::string name;
    std::vector<int> types;
    // No expected level is -1, so a level that was never filled in cannot pass.
    double level = -1;
    std::string text;
};
std::vector<Posted> gPosted;

// Argument 0 is the level and argument 1 the text, which is copied so that the record outlives the
// event.
void onOutput(const std::vector<EventData>& args, void*) {
    Posted p;
    p.name = "console_output";
    for (const EventData& a : args)
        p.types.push_back(a.getType());
    p.level = double(args[0]);
    p.text = static_cast<const char*>(args[1]);
    gPosted.push_back(p);
}
void onClear(const std::vector<EventData>& args, void*) {
    Posted p;
    p.name = "console_clear";
    for (const EventData& a : args)
        p.types.push_back(a.getType());
    gPosted.push_back(p);
}

} // namespace

TEST(Console, LevelsAndTextsArePostedAsEvents) {
    gEventReactor.ClearAll();
    gEventReactor.registerHandler("console_output", onOutput, nullptr);
    gEventReactor.registerHandler("console_clear", onClear, nullptr);
    gPosted.clear();

    std::string longText(2000, 'z');
    Console* c = Console::Instance();
    EXPECT_EQ(c, Console::Instance());
    Console::printf("%d", 5);
    Console::errorf("bad %s", "thing");
    Console::debugf("dbg");
    // output passes all 2000 characters on, while the formatted printf below cuts the same text to
    // 1023.
    Console::output(1, longText.c_str());
    Console::printf("%s", longText.c_str());
    Console::clear();
    gEventReactor.ExecuteAll();

    ASSERT_EQ(gPosted.size(), 6u);
    const struct {
        double level;
        std::string text;
    } expect[] = {{1, "5"}, {2, "bad thing"}, {0, "dbg"}, {1, longText}, {1, longText.substr(0, 1023)}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(gPosted[i].name, "console_output");
        EXPECT_EQ(gPosted[i].level, expect[i].level) << i;
        EXPECT_EQ(gPosted[i].text, expect[i].text) << i;
        ASSERT_GE(gPosted[i].types.size(), 2u);
        EXPECT_EQ(gPosted[i].types[0], EventData::NUMBER);
        EXPECT_EQ(gPosted[i].types[1], EventData::STRING);
        // Arguments after the first two may be present, but must be empty.
        for (size_t k = 2; k < gPosted[i].types.size(); ++k)
            EXPECT_EQ(gPosted[i].types[k], EventData::NONE);
    }
    EXPECT_EQ(gPosted[5].name, "console_clear");
    for (int t : gPosted[5].types)
        EXPECT_EQ(t, EventData::NONE);

    gEventReactor.unregisterHandler("console_output", onOutput);
    gEventReactor.unregisterHandler("console_clear", onClear);
}
