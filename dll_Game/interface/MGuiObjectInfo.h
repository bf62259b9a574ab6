#pragma once

#include "foundation/Handle.h"
#include "foundation/math/MVector3.h"

namespace MsGUI {

// The screen record of one visible object of a collection pass: where it
// is, where it lies on the virtual screen, what it is to the local player
// and how the minimap shows it.
class MGuiObjectInfo {
public:
    enum Class { SHIP = 1, MOTHERSHIP = 2, STATION = 4, SOLID = 8 };
    enum Relation { HOSTILE = 1, NEUTRAL = 2, FRIENDLY = 4, OWN = 8 };

    // The minimap's colours (filter 1: by relation) and icon size.
    void applyMiniMapStyle(int viewFilter);

    Handle handle;
    MMath::MVector3 position;
    float colour[4] = {0, 0, 0, 0};
    int objectClass = 0;
    // 2, 4 for a mothership, 5 for a station; 20 for the camera's record.
    int iconSize = 0;
    int relation = 0;
    // On the 1280 x 1024 virtual screen, y counted upward, and the depth;
    // -1 when not projected.
    float screen[3] = {0, 0, 0};
    float radius = 0.0f;
    // From the camera.
    float distance = 0.0f;
    int onScreen = 0;
    // The side of its on-screen indicator.
    float screenSize = 0.0f;
};

} // namespace MsGUI
