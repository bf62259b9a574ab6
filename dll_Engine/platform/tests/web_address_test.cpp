// Which texts are web addresses the browser may be given, and how the
// opener is started.
#include "platform/WebAddress.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Filled by record and read by the test of the opener; it holds the arguments of the latest start.
std::vector<std::string> started;

// Stands in for the process starter: it copies the arguments, starts nothing and reports success.
// The list must end in a null pointer, as that is what stops the loop.
bool record(const char* const* argv) {
    started.clear();
    for (; *argv; ++argv)
        started.push_back(*argv);
    return true;
}

TEST(WebAddress, OnlyHttpAndHttpsWithAHost) {
    struct Case {
        std::string text;
        bool accepted;
    };
    const std::vector<Case> cases = {
        {"http://example.com", true},
        {"https://example.com/path/to?x=1&y=%20#frag", true},
        {"HTTPS://Example.COM:8080/a", true},
        {"http://127.0.0.1/", true},
        {"https://a-b.example.org/~user/(x)", true},
        {"", false},
        {"example.com", false},
        {"ftp://example.com", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"/usr/bin/xterm", false},
        {"../../bin/sh", false},
        {"--help", false},
        {"-e http://example.com", false},
        {"http://", false},
        {"http:///etc/passwd", false},
        {"http://-option.example.com", false},
        {"http://.example.com", false},
        {"http://user@example.com", false},
        {"http://example.com:", false},
        {"http://example.com:123456", false},
        {"http://exa mple.com", false},
        {"http://example.com/a b", false},
        {"http://example.com/\ttab", false},
        {"http://example.com/\nline", false},
        {"http://example.com/\"quote", false},
        {"http://example.com/`cmd`", false},
        {"http://example.com/\xc3\xa9", false},
        {"http://example.com\\path", false},
        {"http://example.com/" + std::string(platform::MAX_WEB_ADDRESS, 'a'), false},
        {"http://example.com/" + std::string(platform::MAX_WEB_ADDRESS - 19, 'a'), true},
    };
    // The failure message shows at most 60 characters, which keeps the two long rows readable.
    for (const Case& c : cases)
        EXPECT_EQ(platform::isWebAddress(c.text.c_str()), c.accepted) << c.text.substr(0, 60);
    EXPECT_FALSE(platform::isWebAddress(nullptr));
}

TEST(WebAddress, TheOpenerGetsTheAddressAsItsOnlyArgument) {
    platform::ProcessStarter before = platform::setWebAddressStarter(record);
    started.clear();
    EXPECT_TRUE(platform::openWebAddress("https://example.com/?q=a;b"));
    // The semicolon must arrive inside one argument, not split the address or end a command.
    EXPECT_EQ(started, std::vector<std::string>({"xdg-open", "https://example.com/?q=a;b"}));
    started.clear();
    // The refused address must also leave the list empty, which shows that the starter was not
    // called at all.
    EXPECT_FALSE(platform::openWebAddress("file:///etc/passwd"));
    EXPECT_TRUE(started.empty());
    platform::setWebAddressStarter(before);
}

} // namespace
