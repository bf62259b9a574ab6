#pragma once

#include "script/values/TEntity.h"

// Entity types that only narrow what a parameter accepts.
class TCamera : public TEntity {};
class TRegion : public TEntity {};
class TLight : public TEntity {};
