// Puts the font's measures into the foundation's hooks when the engine library
// is loaded, so that text buffers lay out text in a font without including the
// graphics room.
#include "foundation/EngineHooks.h"
#include "graphics/Font.h"

namespace {

float textWidth(const Font* font, const char* text, int count) {
    return count < 0 ? font->calcWidth(text) : font->calcWidth(text, count);
}

int textFit(const Font* font, const char* text, float width, float scale) {
    return font->calcFit(text, width, scale);
}

float spaceWidth(const Font* font) {
    return font->getSpaceWidth();
}

struct InstallFontMeasure {
    InstallFontMeasure() {
        EngineHooks& hooks = engineHooks();
        hooks.textWidth = textWidth;
        hooks.textFit = textFit;
        hooks.spaceWidth = spaceWidth;
    }
} installFontMeasure;

} // namespace
