#include "interface/InGameDrawCallbacks.h"

namespace MsGUI {
namespace ingamedraw {

// The screens may name these already; they paint nothing yet.
void RenderBattleView(MGraphicElement*) {}
void RenderDiplomacyRoomView(MGraphicElement*) {}
void RenderCurrentEntityView(MGraphicElement*) {}
void RenderShipIcon(MGraphicElement*) {}
void RenderShipInspectView(MGraphicElement*) {}
void RenderBuildUnitButton(MGraphicElement*) {}
void RenderWeaponGene(MGraphicElement*) {}
void RenderTexts(MGraphicElement*) {}
void RenderGene(MGraphicElement*) {}
void RenderShipInvadeBar(MGraphicElement*) {}
void RenderModifier(MGraphicElement*) {}
void RenderProjectile(MGraphicElement*) {}

} // namespace ingamedraw
} // namespace MsGUI
