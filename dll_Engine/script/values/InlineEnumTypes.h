#pragma once

#include "script/values/TEnum.h"

// The engine's enumerations with inline texts; they add nothing to TEnum.
class TLinearDirection : public TEnum {};
class TPlanarDirection : public TEnum {};
class TTravelPosition : public TEnum {};
class TTravelOrientation : public TEnum {};
