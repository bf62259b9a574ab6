#pragma once

#include "script/values/TEntity.h"

// Script type Ship: the handle of a ship. Least form; its value operations and
// elements are the base's until the script library fills them in.
class TShip : public TEntity {};
