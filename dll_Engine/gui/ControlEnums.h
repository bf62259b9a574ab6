#pragma once

namespace MsGUI {

// How a graphic element maps its texture ("TMAPTYPE"); it wins over the
// behaviour.
enum CONTROL_TMAP : int {
    CTMAP_DEFAULT = 0,
    CTMAP_SKIN = 1,
    CTMAP_SKIN9 = 2,
};

// How a graphic element draws and reacts to states ("DRAWTYPE").
enum CONTROL_BEHAVIOUR : int {
    CB_TEXTURED = 0,
    CB_GLOW = 1,
    CB_STRIP4 = 2,
    CB_UNTEXTURED = 3,
    CB_VIDEO = 4,
    CB_OUTLINE = 5,
    CB_CUSTOM = 6,
    CB_STRIP2 = 7,
    CB_GENE = 8,
    CB_SHIP = 9,
    CB_SELECTION_BOX = 10,
    CB_SOFT_SELECTION = 11,
    CB_FLIPPED_Y = 12,
    CB_WEAPON = 13,
};

} // namespace MsGUI
