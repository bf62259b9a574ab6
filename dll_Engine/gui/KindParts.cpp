/*
 * Gives control kinds shared helpers for laying out captions, placing skins and making a second
 * graphic element.
 */
#include "gui/KindParts.h"

#include "gui/MBaseControl.h"
#include "gui/MControlDescription.h"
#include "gui/MGraphicElement.h"

namespace MsGUI {

MRectangle Unwrapped(const MRectangle& r) {
    MRectangle wide = r;
    wide.SetWidth(UNWRAPPED_WIDTH);
    return wide;
}

MPoint PlaceSkin(MBaseControl& c) {
    const MPoint translation = c.CalculateParentTranslation(nullptr);
    // A control without a description has no skin, but the translation is still returned.
    if (MGraphicElement* skin = c.GetSkin())
        skin->SetControlRect(c.GetDimension(), &translation);
    return translation;
}

MRectangle PaddedRect(const MControlDescription& d) {
    MRectangle r = d.m_Rect;
    // GetPaddedRect changes r in place, hence the copy.
    r.GetPaddedRect(d.m_TextSettings.m_Padding);
    return r;
}

MGraphicElement* MakeKindElement(const MControlDescription& d, const MRectangle& fallback) {
    // A local copy, so the element is not handed the description's own rectangle.
    MRectangle rect = d.m_AdditionalRects.empty() ? fallback : d.m_AdditionalRects.front();
    MColor white(1, 1, 1, 1);
    return new MGraphicElement(d.GetTexture(1), &rect, &white);
}

} // namespace MsGUI
