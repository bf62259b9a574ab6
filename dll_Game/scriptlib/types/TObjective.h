#pragma once

#include "script/values/TInt.h"

// Script type Objective: the id of a computer player's objective, -1 for none. Least form; its value
// operations and elements are the base's until the script library fills them in.
class TObjective : public TInt {};
