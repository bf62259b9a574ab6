/*
 * Keeps the minimap's view and paints it. In a collection pass beginPass empties the object maps
 * and applies the zoom asked for earlier, then collectCamera and addObject fill in the camera and
 * the records; drawMap only reads that state. Zoom, offset, extents and centre together form the
 * mapping: worldToMap places a world point on the zoomed map, clampOffset picks the 1280 x 1024
 * window shown, and mapToWorld leads back from a window point. A new zoom therefore needs a new
 * offset.
 */
#include "interface/MGuiMiniMapInfo.h"

#include "foundation/collision/MBox.h"
#include "framework/Framework.h"
#include "graphics/FontManager.h"
#include "graphics/ITextureManager.h"
#include "graphics/physics/SimClock.h"
#include "view/PolarCamera.h"
#include "gui/GuiDrawSink.h"
#include "gui/MBaseControl.h"
#include "gui/MFunctionManager.h"
#include "gui/MGameEvent.h"
#include "gui/MGraphicElement.h"
#include "interface/MGuiInfoCollector.h"
#include "world/Entity.h"
#include "world/EntityType.h"
#include "world/World.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace MsGUI {

namespace {

using MMath::MVector2;
using MMath::MVector3;

// The order follows the ICON_ values, which index the vector built from this table.
const char* const ICON_FILES[MGuiMiniMapInfo::NUM_ICONS] = {
    "../data/resources/textures/Gui/station_symbol.dds", "../data/resources/textures/Gui/SignalAlies.dds",
    "../data/resources/textures/Gui/SignalAliesAnim.dds"};

float clampZoom(float z) {
    return std::min(std::max(z, MGuiMiniMapInfo::MIN_ZOOM), MGuiMiniMapInfo::MAX_ZOOM);
}

ITexture* textureOf(const ResourceHandle<ITexture>& h) {
    return ITextureManager::manager ? ITextureManager::manager->getResource(h) : nullptr;
}

// A square of that half size about a point, texture corners (0,0) (1,0)
// (1,1) (0,1) unless a strip frame is given.
void square(GuiDrawSink* sink, float x, float y, float half, float u0 = 0.0f, float u1 = 1.0f) {
    const GuiDrawSink::Vertex corners[4] = {{x - half, y - half, u0, 0.0f},
                                            {x + half, y - half, u1, 0.0f},
                                            {x + half, y + half, u1, 1.0f},
                                            {x - half, y + half, u0, 1.0f}};
    sink->quad(corners);
}

// The whole 1280 x 1024 of the GUI's projection at a depth.
void screenAt(GuiDrawSink* sink, float z) {
    const GuiDrawSink::Vertex3 corners[4] = {
        {0, 0, z, 0, 0}, {1280, 0, z, 1, 0}, {1280, 1024, z, 1, 1}, {0, 1024, z, 0, 1}};
    sink->quad3(corners);
}

} // namespace

MGuiMiniMapInfo::MGuiMiniMapInfo() {
    // One handle is pushed per file even without a texture manager, so the ICON_ values stay valid
    // indices.
    for (const char* file : ICON_FILES)
        icons.push_back(ITextureManager::manager ? ITextureManager::manager->load(file, false, false)
                                                 : ResourceHandle<ITexture>());
    if (FontManager::manager)
        font = FontManager::manager->create("new");
}

MGuiMiniMapInfo::~MGuiMiniMapInfo() {
    release();
    objects.clear();
    stationObjects.clear();
}

void MGuiMiniMapInfo::release() {
    icons.clear();
    font = ResourceHandle<Font>();
}

// The area's low corner moves to 0 and the extents stretch to 1280 x zoom by 1024 x zoom; the
// second axis is turned over, so the highest z lands on 0. With extents of 1000, centre 0 and zoom
// 2, x = 250 and z = 250 give u = 1920 and t = 1536, hence (1920, 512).
MVector2 MGuiMiniMapInfo::worldToMap(const MVector3& p) const {
    const float u = (p.x - centre.x + float(extentX) / 2.0f) * zoom * 1280.0f / float(extentX);
    const float t = (p.z - centre.z + float(extentZ) / 2.0f) * zoom * 1024.0f / float(extentZ);
    return MVector2(u, zoom * 1024.0f - t);
}

// Undoes worldToMap for a window point, offset included. b runs against the drawn y: what drawMap
// puts at window height y is b = 1024 - y here.
MVector3 MGuiMiniMapInfo::mapToWorld(float a, float b) const {
    const float x = (offset.x + a) * float(extentX) / 1280.0f / zoom - float(extentX) / 2.0f;
    const float z = (b - offset.y) * float(extentZ) / 1024.0f / zoom - float(extentZ) / 2.0f;
    return MVector3(x, 0.0f, z) + centre;
}

// Scales to the 1280 x 1024 window first, so x = 101 in a control 202 wide becomes 640. A 32-bit
// product would overflow from x = 1677722 on.
bool MGuiMiniMapInfo::fromControl(int x, int y, int width, int height, MVector3& out) const {
    // The size comes from the screens' Lua.
    if (width <= 0 || height <= 0)
        return false;
    // In 64 bits: the point comes from the screens' Lua too.
    out = mapToWorld(float(int64_t(x) * 1280 / width), float(int64_t(y) * 1024 / height));
    return true;
}

void MGuiMiniMapInfo::clampOffset(const MVector2& p) {
    // 640 is the middle of the window, and the upper limit is the map width that does not fit in
    // it. At zoom 1 both limits are 0 and nothing scrolls.
    offset.x = std::min(std::max(p.x - 640.0f, 0.0f), (zoom - 1.0f) * 1280.0f);
    // drawMap also shifts the map by -(zoom - 1) * 1024, so this offset is 0 or negative. At zoom
    // 2, map y 1024 gives -512 and is drawn at 1024 - 1024 + 512 = 512, the middle.
    offset.y = std::min(std::max(p.y - (zoom - 0.5f) * 1024.0f, -(zoom - 1.0f) * 1024.0f), 0.0f);
}

void MGuiMiniMapInfo::centreOn(const MVector3& p) {
    if (followCamera) {
        clampOffset(worldToMap(p));
        // Remembers the last followed view, so that switching the following off freezes the map
        // there.
        fixedOffset = offset;
    } else {
        offset = fixedOffset;
    }
}

void MGuiMiniMapInfo::fitToPlayArea(const MCore::MCollision::MBox* box) {
    extentX = extentZ = 1000;
    centre = MVector3(0, 0, 0);
    if (!box)
        return;
    const MVector3& lo = box->GetMin();
    const MVector3& hi = box->GetMax();
    centre = (lo + hi) * 0.5f;
    centre.y = 0.0f;
    // A thin area still maps onto the whole control.
    extentX = std::max(1, int(std::fabs(hi.x - lo.x)));
    extentZ = std::max(1, int(std::fabs(hi.z - lo.z)));
}

void MGuiMiniMapInfo::reset(const MCore::MCollision::MBox* box, int party) {
    objects.clear();
    stationObjects.clear();
    zoom = targetZoom = 1.0f;
    followCamera = true;
    viewFilter = 0;
    // The fit must precede SetBestView, which reads the extents. SetBestView leaves followCamera
    // off, so the map rests on its choice until following is toggled.
    fitToPlayArea(box);
    SetBestView(party);
}

void MGuiMiniMapInfo::zoomIn(const MCore::MCollision::MBox* box) {
    // Only a request, which beginPass clamps and applies. It counts from zoom, not targetZoom, so
    // two calls before the next pass still add 1.5 once.
    targetZoom = zoom + 1.5f;
    fitToPlayArea(box);
}

void MGuiMiniMapInfo::zoomOut(const MCore::MCollision::MBox* box) {
    targetZoom = zoom - 1.5f;
    fitToPlayArea(box);
}

void MGuiMiniMapInfo::SetBestView(int party) {
    float minX = 0.0f, minZ = 0.0f, maxX = 1.0f, maxZ = 1.0f;
    if (World* world = World::current()) {
        const int it = world->openIterator(nullptr);
        while (Entity* e = world->nextEntity(it)) {
            if (!(e->getType() & EntityType::SHIP) || !e->getBody() || !e->isDrawable())
                continue;
            if (party >= 0 && !(e->getVisibility(party) > 0.0f))
                continue;
            float p[3];
            e->getPosition(p, 1);
            minX = std::min(minX, p[0]);
            maxX = std::max(maxX, p[0]);
            minZ = std::min(minZ, p[2]);
            maxZ = std::max(maxZ, p[2]);
        }
        world->closeIterator(it);
    }
    const float cx = (minX + maxX) / 2.0f, cz = (minZ + maxZ) / 2.0f;
    const float zx = maxX > minX ? float(extentX) / (maxX - minX) : 1.0f;
    const float zz = maxZ > minZ ? float(extentZ) / (maxZ - minZ) : 1.0f;
    // The smaller ratio lets both axes fit. With extents of 1000 and bounds 400 by 250 the ratios
    // are 2.5 and 4, so m is 2.5 and the zoom is cut to 2.
    const float m = std::min(zx, zz);
    // With no ship counted the bounds are still 0 to 1, and zoom 1 shows the whole area.
    zoom = maxX == 1.0f && maxZ == 1.0f ? 1.0f : std::trunc(m);
    zoom = clampZoom(zoom);
    if (zoom - m > 0.5f)
        zoom += 0.5f;
    // centreOn moves the offset only while following, so the flag is raised for this call and then
    // dropped to hold the view.
    followCamera = true;
    centreOn(MVector3(cx, 0.0f, cz));
    followCamera = false;
    targetZoom = zoom;
}

void MGuiMiniMapInfo::beginPass() {
    objects.clear();
    stationObjects.clear();
    if (targetZoom != zoom) {
        if (followCamera) {
            // The offset is left to collectCamera, whose centreOn works it out with the new zoom.
            zoom = clampZoom(targetZoom);
        } else {
            // The point under the map's centre stays there.
            const MVector3 kept = mapToWorld(640.0f, 512.0f);
            zoom = clampZoom(targetZoom);
            clampOffset(worldToMap(kept));
            fixedOffset = offset;
        }
    }
    // Drops what the clamp cut off: a target of 15.5 ends as 15 and is not tried again in the next
    // pass.
    targetZoom = zoom;
}

void MGuiMiniMapInfo::collectCamera(PolarCamera* camera) {
    // Without a camera the position falls back to the origin and the corners keep their last
    // values.
    cameraPosition = MVector3(0, 0, 0);
    if (camera) {
        camera->GetCameraProjectedVertices(viewCorners);
        float p[3];
        camera->pose.getPosition(p, 1);
        cameraPosition = MVector3(p);
    }
    centreOn(cameraPosition);
}

void MGuiMiniMapInfo::addObject(MGuiObjectInfo record) {
    record.applyMiniMapStyle(viewFilter);
    // Stations have their own map so that drawMap can paint them last, over the other objects and
    // the signals. A second record with the same handle replaces the first.
    if (record.objectClass == MGuiObjectInfo::STATION)
        stationObjects[record.handle] = record;
    else
        objects[record.handle] = record;
}

void MGuiMiniMapInfo::registerDrawCallback() {
    MFunctionManager::Instance()->RegisterFunction(MString("MiniMapRenderFunction"),
                                                   &MGuiMiniMapInfo::render);
}

void MGuiMiniMapInfo::render(MGraphicElement* element) {
    World* world = World::current();
    MGuiInfoCollector* gui = MGuiInfoCollector::Existing();
    if (!element || !world || !world->getScene() || !gui)
        return;
    gui->GetMiniMapInfo().drawMap(element);
}

void MGuiMiniMapInfo::drawMap(MGraphicElement* element) const {
    GuiDrawSink* sink = GuiDrawSink::current();
    element->ApplyViewport();
    MBaseControl* owner = element->GetOwner();
    const float a = owner ? owner->GetCurrOpacity() : element->GetCurrOpacity();
    ITexture* frame = textureOf(element->GetTexture(0));

    // The frame's alpha marks where the map may draw.
    sink->enable(GuiDrawSink::LIGHTING, false);
    sink->blend(false);
    sink->enable(GuiDrawSink::ALPHA_TEST, true);
    sink->enable(GuiDrawSink::STENCIL_TEST, true);
    sink->stencilWrite(1);
    // Colour stays off while the stencil is marked, so this pass leaves no visible picture; the
    // frame itself appears in the last draw.
    sink->colorMask(false, false, false, true);
    sink->bindTexture(frame);
    sink->color(1, 1, 1, a);
    screenAt(sink, 0.0f);
    sink->colorMask(true, true, true, true);
    sink->bindTexture(nullptr);

    sink->enable(GuiDrawSink::ALPHA_TEST, false);
    sink->enable(GuiDrawSink::DEPTH_TEST, false);
    sink->stencilEqual(1);
    sink->blend(true);
    sink->color(0, 0, 0, a);
    screenAt(sink, -1.0f);

    int w = 0, h = 0;
    sink->windowSize(&w, &h);
    const float sx = float(w) / 1280.0f, sy = float(h) / 1024.0f;
    // The rectangle is meant for a 1280 x 1024 screen and scaled to the window: 1920 x 1080 gives
    // 30, 31, 303, 221.
    sink->pushViewport(int(20 * sx), int(30 * sy), int(202 * sx), int(210 * sy));
    sink->loadIdentity();
    sink->translate(0.0f, -(zoom - 1.0f) * 1024.0f, 0.0f);
    sink->translate(-offset.x, -offset.y, 0.0f);

    // The camera's corners may wind either way once mapped, and culling could drop the quad.
    sink->enable(GuiDrawSink::CULL_FACE, false);
    GuiDrawSink::Vertex3 view[4];
    for (int i = 0; i < 4; ++i) {
        const MVector2 p = worldToMap(viewCorners[i]);
        view[i] = {p.x, p.y, -0.5f, 0.0f, 0.0f};
    }
    sink->color(0.5f, 0.5f, 0.5f, 0.3f * a);
    sink->quad3(view);

    for (const auto& entry : objects) {
        const MGuiObjectInfo& o = entry.second;
        const MVector2 p = worldToMap(o.position);
        sink->color(o.colour[0], o.colour[1], o.colour[2], o.colour[3] * a);
        square(sink, p.x, p.y, 3.0f * float(o.iconSize));
    }

    if (std::vector<MGameSignal>* signals = MGameEvent::Instance()->GetAllEvents()) {
        // The strip holds 16 frames of 0.0625 each, every one shown for two ticks, and g runs half
        // a cycle apart from f. At tick 20, f is 10 and g is 2, so the squares start at u = 0.625
        // and 0.125.
        const int f = (SimClock::tickCount() % 32) / 2;
        const int g = (f + 8) % 16;
        sink->bindTexture(textureOf(icons.size() > ICON_SIGNAL_ANIM ? icons[ICON_SIGNAL_ANIM]
                                                                    : ResourceHandle<ITexture>()));
        sink->color(1, 1, 1, a);
        for (const MGameSignal& s : *signals) {
            if (!s.active || s.kind == MSIGNAL_NONE)
                continue;
            const MVector2 p = worldToMap(s.position);
            square(sink, p.x, p.y, 128.0f, float(f) * 0.0625f, float(f + 1) * 0.0625f);
            square(sink, p.x, p.y, 128.0f, float(g) * 0.0625f, float(g + 1) * 0.0625f);
        }
    }

    sink->bindTexture(textureOf(icons.empty() ? ResourceHandle<ITexture>() : icons[ICON_STATION]));
    for (const auto& entry : stationObjects) {
        const MGuiObjectInfo& o = entry.second;
        const MVector2 p = worldToMap(o.position);
        sink->color(o.colour[0], o.colour[1], o.colour[2], o.colour[3] * a);
        square(sink, p.x, p.y, 4.0f * float(o.iconSize));
    }
    sink->bindTexture(nullptr);
    sink->popViewport();

    // The frame over the map.
    sink->enable(GuiDrawSink::STENCIL_TEST, false);
    sink->enable(GuiDrawSink::DEPTH_TEST, false);
    sink->depthMask(false);
    sink->blend(true);
    sink->bindTexture(frame);
    sink->color(1, 1, 1, a);
    screenAt(sink, 0.0f);
    sink->bindTexture(nullptr);
    sink->enable(GuiDrawSink::DEPTH_TEST, true);

    char text[32];
    std::snprintf(text, sizeof text, "%.1f%s", double(zoom), "x");
    sink->color(1, 1, 1, a);
    sink->text(text, 10, 10, 50, 50,
               FontManager::manager ? FontManager::manager->getResource(font) : nullptr);
    element->ResetViewport();
}

} // namespace MsGUI
