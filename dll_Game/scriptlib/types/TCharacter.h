#pragma once

#include "script/values/TEntity.h"

// Script type Character: the handle of an entity, by convention a cut-scene
// character; every value operation is the entity type's.
class TCharacter : public TEntity {};
