/*
 * Fills three hooks with functions that forward to the font's virtual measures, so callers need
 * only a Font pointer.
 */
#include "graphics/FontMeasure.h"

#include "foundation/EngineHooks.h"
#include "graphics/Font.h"

namespace {

// A negative count measures the whole text.
float textWidth(const Font* font, const char* text, int count) {
    return count < 0 ? font->calcWidth(text) : font->calcWidth(text, count);
}

int textFit(const Font* font, const char* text, float width, float scale) {
    return font->calcFit(text, width, scale);
}

float spaceWidth(const Font* font) {
    return font->getSpaceWidth();
}

} // namespace

void installFontMeasure(EngineHooks& hooks) {
    hooks.textWidth = textWidth;
    hooks.textFit = textFit;
    hooks.spaceWidth = spaceWidth;
}
