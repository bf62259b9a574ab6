#pragma once

#include "core/Attribute.h"

// The readers of weapon and modifier files, and what the ability table reads.
namespace AttributeFiles {

// A ".wpn" file; true always (a missing or broken file gives a weapon that never fires).
bool readWeapon(Attribute::WeaponInfo& info, const char* path);
// A ".mdf" file; false when its modifier cannot be made or its definition does not read.
bool readModifier(Attribute::ModifierInfo& info, const char* path);
// Formats text into the tooltip with the "tooltipFont" font.
void formatTooltip(TextBuffer& tooltip, const char* text);
// A texture of the renderer, empty without one.
ResourceHandle<ITexture> loadIcon(const char* path);

} // namespace AttributeFiles
