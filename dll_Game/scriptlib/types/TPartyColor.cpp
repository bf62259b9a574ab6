/*
 * Fills the colour list from the current match's palette, using the palette index as each value.
 */
#include "scriptlib/types/TPartyColor.h"

#include "core/GameState.h"

void TPartyColor::initEnumeration(const char*) {
    const GameState* state = GameState::current();
    if (elements.getSize() > 0 || !state)
        return;
    // A palette count above MAX_COLORS is cut off there.
    for (int i = 0; i < state->numColors && i < GameState::MAX_COLORS; ++i) {
        EnumElement e;
        e.setName(state->colorNames[i]);
        e.value = i;
        e.layer = EnumElement::NONE;
        e.state = EnumElement::PRESENT;
        elements.add(e);
    }
}
