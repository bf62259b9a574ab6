/*
 * Tests the factory for the one platform object: repeated create calls share an instance, and
 * deleting it clears the stored pointer. Also checks that the time string fills the caller's
 * buffer.
 */
#include "drivers/ISystem.h"

#include <gtest/gtest.h>

#include "RunTree.h"

#include <regex>

TEST(ISystem, CreateReturnsTheOneInstance) {
    RunTree tree;
    ISystem* first = ISystem::create();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(ISystem::create(), first);
    EXPECT_EQ(ISystem::instance(), first);
    delete first;
    EXPECT_EQ(ISystem::instance(), nullptr);
}

TEST(ISystem, TimeStringIsZeroPaddedDateAndTime) {
    char buffer[64];
    EXPECT_EQ(ISystem::getTimeString(buffer), buffer);
    EXPECT_TRUE(std::regex_match(buffer, std::regex("[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}-[0-9]{2}-[0-9]{2}")))
        << buffer;
}
