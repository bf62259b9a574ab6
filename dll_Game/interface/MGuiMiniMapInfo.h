#pragma once

#include "foundation/Handle.h"
#include "foundation/MSmartPtr.h"
#include "foundation/math/MVector2.h"
#include "foundation/math/MVector3.h"
#include "graphics/Font.h"
#include "graphics/ITexture.h"
#include "graphics/ResourceHandle.h"
#include "interface/MGuiObjectInfo.h"

#include <map>
#include <vector>

class PolarCamera;

namespace MCore {
namespace MCollision {
class MBox;
}
} // namespace MCore

namespace MsGUI {

class MGraphicElement;

// The minimap of the battle screen: the mapped part of the play area, its
// zoom and scroll, whether the view follows the camera, the colour filter,
// this pass's object records and what the map draws with.
//
// Map coordinates run from 0 to 1280 x zoom across and 1024 x zoom up; the
// offset scrolls the 1280 x 1024 window shown over them, so the view's
// centre sits at (640, 512) of the window.
class MGuiMiniMapInfo {
public:
    enum { ICON_STATION = 0, ICON_SIGNAL = 1, ICON_SIGNAL_ANIM = 2, NUM_ICONS = 3 };
    static constexpr float MIN_ZOOM = 1.0f;
    static constexpr float MAX_ZOOM = 15.0f;

    MGuiMiniMapInfo();
    ~MGuiMiniMapInfo();
    MGuiMiniMapInfo(const MGuiMiniMapInfo&) = delete;
    MGuiMiniMapInfo& operator=(const MGuiMiniMapInfo&) = delete;

    // Lets go of the icons and the font (at the game's shutdown, while
    // their managers still exist).
    void release();

    // ---- conversions ----
    MMath::MVector2 worldToMap(const MMath::MVector3& p) const;
    MMath::MVector3 mapToWorld(float a, float b) const;
    // A point of a width x height control to the world; false, out
    // untouched, for a control of no size.
    bool fromControl(int x, int y, int width, int height, MMath::MVector3& out) const;

    // ---- the view ----
    // The offset that centres a map point, clamped to the map.
    void clampOffset(const MMath::MVector2& mapPoint);
    // Centres a world point while the view follows the camera; else the
    // kept offset stays.
    void centreOn(const MMath::MVector3& p);
    // Extents and centre from the box (1000 x 1000 about the origin without
    // one; never thinner than 1).
    void fitToPlayArea(const MCore::MCollision::MBox* box);
    // A new play area: empty, zoom 1, following the camera, party colours,
    // fitted, then the best view for the party (-1: for everybody).
    void reset(const MCore::MCollision::MBox* box, int party);
    void zoomIn(const MCore::MCollision::MBox* box);
    void zoomOut(const MCore::MCollision::MBox* box);
    // The zoom and centre that show every ship the party sees.
    void SetBestView(int party);
    void toggleFollowCamera() { followCamera = !followCamera; }
    void toggleViewFilter() { viewFilter = viewFilter == 0 ? 1 : 0; }

    // ---- each collection pass ----
    void beginPass();
    // The camera's view corners and position; the view follows it.
    void collectCamera(PolarCamera* camera);
    // Styled with the view filter and stored under its handle.
    void addObject(MGuiObjectInfo record);

    // The minimap control's draw callback, "MiniMapRenderFunction".
    static void render(MGraphicElement* element);
    static void registerDrawCallback();
    // The drawing itself, into the element's viewport.
    void drawMap(MGraphicElement* element) const;

    MMath::MVector3 viewCorners[4];
    MMath::MVector3 cameraPosition;
    std::map<Handle, MGuiObjectInfo> objects;
    std::map<Handle, MGuiObjectInfo> stationObjects;
    int extentX = 1;
    int extentZ = 1;
    MMath::MVector3 centre;
    float zoom = 1.0f;
    MMath::MVector2 offset;
    MMath::MVector2 fixedOffset;
    bool followCamera = true;
    int viewFilter = 0;
    std::vector<ResourceHandle<ITexture>> icons;
    ResourceHandle<Font> font;
    float targetZoom = 1.0f;
};

} // namespace MsGUI
