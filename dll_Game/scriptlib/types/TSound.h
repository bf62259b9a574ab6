#pragma once

#include "script/values/TReference.h"

// Script type Sound: a sound file. Least form; its value operations and
// elements are the base's until the script library fills them in.
class TSound : public TReference {};
