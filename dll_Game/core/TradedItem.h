#pragma once

#include "foundation/Handle.h"

#include <cstdint>

// One item of a trade offer, on its cell of the trade grid.
struct TradedItem {
    enum Kind { SHIP = 0, GENE = 1, FRIENDSHIP = 2 };

    int32_t kind = SHIP;
    int32_t x = 0;
    int32_t y = 0;
    Handle ship;        // kind SHIP; empty otherwise
    int32_t geneId = 0; // kind GENE: the gene's id in the giver's gene pool
};
