/*
 * Gives a record its minimap look: filter 1 recolours it by relation, while other filters keep the
 * colour it came with.
 */
#include "interface/MGuiObjectInfo.h"

namespace MsGUI {

namespace {
void set(float* c, float r, float g, float b, float a) {
    c[0] = r;
    c[1] = g;
    c[2] = b;
    c[3] = a;
}
} // namespace

void MGuiObjectInfo::applyMiniMapStyle(int viewFilter) {
    if (viewFilter == 1) {
        if (relation == HOSTILE)
            set(colour, 1, 0, 0, 0.7f);
        else if (relation == NEUTRAL)
            set(colour, 0, 1, 1, 0.7f);
        else if (relation == FRIENDLY || relation == OWN)
            set(colour, 0, 1, 0, 0.7f);
    }
    iconSize = objectClass == MOTHERSHIP ? 4 : objectClass == STATION ? 5 : 2;
    // Comes last, so a solid is faint white whatever its relation or the filter.
    if (objectClass == SOLID)
        set(colour, 1, 1, 1, 0.4f);
}

} // namespace MsGUI
