#pragma once

#include "core/TradedItem.h"

#include <cstdint>
#include <vector>

// What one party offers another in a trade: items on the grid, blood and
// its acceptance. The trading rules fill it through the trade events.
struct TradeOffer {
    bool reserved = false;
    bool open = false;
    std::vector<TradedItem> items;
    int32_t cell = -1;
    int32_t blood = 0;
    bool accepted = false;
    // What the battle screen last reported; written only by its pass (and
    // here), never summed or sent.
    bool displayedOpen = false;
    int32_t displayedBlood = -1;

    void reset() {
        open = false;
        accepted = false;
        items.clear();
        cell = -1;
        blood = 0;
        // The next pass reports the blood of a new trade.
        displayedBlood = -1;
    }
};
