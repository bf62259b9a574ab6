#include "gui/MGraphicElement.h"

#include "gui/MControlStateTime.h"

namespace MsGUI {

MMath::MVector2 (*MGraphicElement::OwnerScale)(const MBaseControl*) = nullptr;
int (*MGraphicElement::ActiveGroupID)() = nullptr;

MGraphicElement::MGraphicElement() {}
MGraphicElement::MGraphicElement(ResourceHandle<ITexture>, MRectangle*, MColor*) {}
MGraphicElement::MGraphicElement(const MGraphicElement&) {}
MGraphicElement& MGraphicElement::operator=(const MGraphicElement&) {
    return *this;
}
MGraphicElement::~MGraphicElement() {}
void MGraphicElement::DefultElement() {}
void MGraphicElement::SetControlRect(const MRectangle&, const MPoint*) {}
void MGraphicElement::SetSkinScale(float, float) {}
void MGraphicElement::SetRenderFunction(MRenderFunction) {}
void MGraphicElement::SetColor(const MColor&, int) {}
void MGraphicElement::SetImage(ResourceHandle<ITexture>, int, MRectangle*) {}
void MGraphicElement::SetTextureUV(int, const MRectangle&) {}
void MGraphicElement::RefreshElement() {}
void MGraphicElement::SetState(int) {}
void MGraphicElement::SetStateColor(int) {}
void MGraphicElement::SetStateUW(int, int) {}
ResourceHandle<ITexture> MGraphicElement::GetTexture(int) const {
    return m_Texture;
}
MRectangle MGraphicElement::GetTextureRect(int) const {
    return MRectangle();
}
MMath::MVector4 MGraphicElement::GetDimesion() const {
    return MMath::MVector4();
}
void MGraphicElement::Draw() {}
void MGraphicElement::Draw(MControlStateTime*) {}
void MGraphicElement::DrawSciss(const MRectangle&) {}
void MGraphicElement::DrawCallbackRender() {}
MGraphicElement::Viewport MGraphicElement::ApplyViewport() {
    return Viewport();
}
void MGraphicElement::ResetViewport() {}
void MGraphicElement::DrawCoolDown(float, const MColor&) {}
void MGraphicElement::DrawTestRect(const MRectangle&, const MRectangle&, const MColor&) {}
void MGraphicElement::DrawTransformed(float) {}
void MGraphicElement::DrawBasic() {}
void MGraphicElement::DrawFlipedByY() {}
void MGraphicElement::DrawAVI() {}
void MGraphicElement::DrawQuadNoUW() {}
void MGraphicElement::DrawLine() {}
void MGraphicElement::DrawSelectionBox() {}
void MGraphicElement::DrawSkin() {}
void MGraphicElement::DrawSkin9() {}
void MGraphicElement::DrawGene() {}
void MGraphicElement::DrawShip() {}
void MGraphicElement::DrawSoftSelection() {}
void MGraphicElement::DrawWeapon() {}

} // namespace MsGUI
