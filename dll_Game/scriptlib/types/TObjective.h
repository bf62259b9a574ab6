#pragma once

#include "script/values/TInt.h"

// Script type Objective: the id of an objective that a computer player gave
// back, -1 for none; every value operation is the int type's.
class TObjective : public TInt {};
