#pragma once

struct EngineHooks;

// Puts the font's measures into the foundation's hooks, so that text buffers
// lay out text in a font without including the graphics room.
void installFontMeasure(EngineHooks& hooks);
