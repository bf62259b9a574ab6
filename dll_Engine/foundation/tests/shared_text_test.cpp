// The texts held once for many records: cut as a field of that size cuts
// them, and every holder of one text holds the same copy.
#include "foundation/SharedText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(SharedTextTest, CutsAsAFieldOfThatSize) {
    struct Case {
        const char* text;
        std::size_t size;
        const char* held;
        bool fit;
    };
    const Case cases[] = {
        {"ShipScript", 64, "ShipScript", true},
        {"abcdef", 4, "abc", false},
        {"abc", 4, "abc", true},
        {nullptr, 64, "", true},
        {"abc", 0, "", false},
    };
    for (const Case& c : cases) {
        SharedText t;
        EXPECT_EQ(t.set(c.text, c.size), c.fit) << (c.text ? c.text : "(null)") << " in " << c.size;
        EXPECT_STREQ(t.c_str(), c.held);
    }
    SharedText part;
    part.setPart("\"mount\" rest", 5);
    EXPECT_STREQ(part, "\"moun");
}

TEST(SharedTextTest, OneCopyServesEveryHolderAndOutlivesThem) {
    std::string source = "../data/resources/bodies/ship";
    SharedText a, b;
    a.set(source.c_str(), 300);
    {
        SharedText c;
        c.set(source.c_str(), 300);
        b = c;
    }
    source.assign("changed");
    EXPECT_EQ(a.c_str(), b.c_str());
    EXPECT_STREQ(a, "../data/resources/bodies/ship");
    SharedText other;
    other.set("../data/resources/bodies/rock", 300);
    EXPECT_NE(std::strcmp(other, a), 0);
    EXPECT_STREQ(SharedText(), "");
}
