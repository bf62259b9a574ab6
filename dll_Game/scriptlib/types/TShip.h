#pragma once

#include "script/values/TEntity.h"

// Script type Ship: the handle of an entity, by convention a ship; every
// value operation is the entity type's.
class TShip : public TEntity {};
