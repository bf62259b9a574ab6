#pragma once

#include <cstdint>

// One button of an order panel: a definite order, and the weapon it fires
// when the order names one.
struct OrderButton {
    int32_t weapon = -1;
    float cooldownFraction = 0.0f;
    int32_t definiteOrder = -1;
    bool ready = false;
    bool flag2 = false;
    bool enabled = true;
    bool flag4 = false;
    // What the order panel shows: the button at all, pressed, and the part
    // of a running task done (0 none).
    bool shown = true;
    bool checked = false;
    float progress = 0.0f;
    // Why the button cannot be used, or its price, is made when the
    // interface reads it (ShipScript::orderTooltip): the button keeps none.
    // A production button's product: the prototype catalog's index, found
    // by the product's name once for the definite order productOrder (-1
    // not yet).
    int32_t product = -1;
    int32_t productOrder = -1;
    // The tick whose run of the ship's own panel update decided enabled (-1
    // none): the production permissions leave it for that tick.
    int32_t decidedTick = -1;
};
