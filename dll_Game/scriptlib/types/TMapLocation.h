#pragma once

#include "script/values/TReference.h"

// Script type MapLocation: a map location of the current world. Least form; its value operations and
// elements are the base's until the script library fills them in.
class TMapLocation : public TReference {};
