#pragma once

#include "script/values/TWord.h"

// A script integer: a word with nothing changed.
class TInt : public TWord {};
