#pragma once

#include "gui/MPoint.h"
#include "gui/MRectangle.h"

namespace MsGUI {

class MBaseControl;
class MControlDescription;
class MGraphicElement;

// What several control kinds build their looks from.

// Wide enough that a caption laid out in it stays on one line.
constexpr int UNWRAPPED_WIDTH = 10000000;
MRectangle Unwrapped(const MRectangle& r);
// The skin follows the control rectangle, moved by the parent translation;
// returns that translation.
MPoint PlaceSkin(MBaseControl& c);
// The control rectangle less the text padding.
MRectangle PaddedRect(const MControlDescription& d);
// A second element of the kind (check glyph, caret, highlight): skin
// texture 1 (or the skin's current one) through the first additional
// rectangle, or fallback without one, in white.
MGraphicElement* MakeKindElement(const MControlDescription& d, const MRectangle& fallback);

} // namespace MsGUI
