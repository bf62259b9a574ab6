#pragma once

#include "graphics/shader/DefinedShaderManager.h"

// Headless runs parse shader files and keep their definitions; nothing is
// built for a device.
class MemoryShaderManager : public DefinedShaderManager {};
