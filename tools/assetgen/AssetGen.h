#pragma once

#include "Output.h"

// Every generated asset, written under out's root in a fixed order: the
// same bytes on every run. Hand-written assets (shaders, lights,
// billboards, the worlds) are kept in the repository, not made here.
bool generateAssets(Output& out);
