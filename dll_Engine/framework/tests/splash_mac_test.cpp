/*
 * Checks the text form of hardware addresses, with fixed bytes and with whatever the machine
 * reports, and that a splash screen can be set up, shown and hidden without a bitmap file.
 */
#include "framework/GetMACaddress.h"
#include "framework/SplashScreen.h"

#include "RunTree.h"

#include <gtest/gtest.h>

#include <cctype>

TEST(GetMACaddress, Format) {
    const uint8_t three[] = {0, 12, 41};
    const uint8_t six[] = {0x00, 0x0C, 0x29, 0x3A, 0x5B, 0x7D};
    EXPECT_EQ(formatMACaddress(three, 3), "00-0C-29");
    EXPECT_EQ(formatMACaddress(six, 6), "00-0C-29-3A-5B-7D");
    EXPECT_EQ(formatMACaddress(six, 0), "");

    std::vector<std::string> found;
    if (GetMACaddress(found)) { // machines without a network adapter have none
        for (const std::string& a : found) {
            // A byte takes two uppercase hex digits and a dash, so positions 2, 5, 8 and so on
            // hold the dashes.
            for (size_t i = 0; i < a.size(); ++i)
                EXPECT_TRUE(i % 3 == 2 ? a[i] == '-'
                                       : (isdigit((unsigned char)a[i]) || (a[i] >= 'A' && a[i] <= 'F')))
                    << a;
        }
    }
}

TEST(SplashScreen, ShowsOrDoesNothingHeadless) {
    RunTree run; // no bitmap file: an empty splash
    SplashScreen splash;
    EXPECT_TRUE(splash.init(nullptr, 101));
    splash.show();
    splash.hide();
}
