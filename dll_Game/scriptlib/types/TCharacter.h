#pragma once

#include "script/values/TEntity.h"

// Script type Character: the handle of a cut-scene character. Least form; its value operations and
// elements are the base's until the script library fills them in.
class TCharacter : public TEntity {};
