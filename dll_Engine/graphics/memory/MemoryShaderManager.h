#pragma once

#include "graphics/IShaderManager.h"

// The shader manager's least form until shaders exist.
class MemoryShaderManager : public IShaderManager {};
