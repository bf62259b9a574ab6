#pragma once

namespace MsGUI {

class MGraphicElement;

// The named draw callbacks of the in-game screens' controls: the battle
// view, the unit views, the bars and icons over units, the texts. The GUI
// calls each with the element being drawn; the collector's Lua
// registration publishes them by name.
namespace ingamedraw {

void RenderBattleView(MGraphicElement* element);
void RenderDiplomacyRoomView(MGraphicElement* element);
void RenderCurrentEntityView(MGraphicElement* element);
void RenderShipIcon(MGraphicElement* element);
void RenderShipInspectView(MGraphicElement* element);
void RenderBuildUnitButton(MGraphicElement* element);
void RenderWeaponGene(MGraphicElement* element);
void RenderTexts(MGraphicElement* element);
void RenderGene(MGraphicElement* element);
void RenderShipInvadeBar(MGraphicElement* element);
void RenderModifier(MGraphicElement* element);
void RenderProjectile(MGraphicElement* element);

// A party's colour from the match's colour table; white for none.
const float* partyColour(int party);

// Lets go of the battle view's debug font and pedestal texture while their
// managers still exist (the game's shutdown).
void ReleaseResources();

} // namespace ingamedraw

} // namespace MsGUI
