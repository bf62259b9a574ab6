/*
 * Fails whenever engineGetBuildNo returns anything but the one expected number.
 */
#include "framework/BuildNo.h"

#include <gtest/gtest.h>

TEST(BuildNo, EngineBuildNumber) {
    EXPECT_EQ(engineGetBuildNo(), 60928);
}
