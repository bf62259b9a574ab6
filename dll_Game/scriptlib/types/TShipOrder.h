#pragma once

#include "script/values/TWord.h"

// Script type ShipOrder: an order value (its operations come with the order vocabulary; a word stands in).
// Least form; its value operations and elements are the base's until the script library fills them in.
class TShipOrder : public TWord {};
