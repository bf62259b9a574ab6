/*
 * Releases the buttons of a ship's genes, weapons and abilities before its own.
 */
#include "interface/info/MShipInfo.h"

namespace MsGUI {

void MShipInfo::ReleaseControl() {
    ReleaseControls(genes);
    ReleaseControls(weapons);
    ReleaseControls(abilities);
    MGICInfo::ReleaseControl();
}

} // namespace MsGUI
