#pragma once

#include "script/values/TResource.h"

// Script type ShipAttribute: an ability or a weapon. Least form; its value operations and
// elements are the base's until the script library fills them in.
class TShipAttribute : public TResource {};
