#pragma once

#include "script/values/TWord.h"

// Script type Effect: the running effects of one firing (their operations come with the effects; a word
// stands in). Least form; its value operations and elements are the base's until the script library fills
// them in.
class TEffect : public TWord {};
