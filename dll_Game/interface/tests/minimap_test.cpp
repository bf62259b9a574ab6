// The minimap: conversions, the offset clamp, the best view, zooming, the
// records' styles and its drawing as the GUI's sink records it.
#include "ViewFixture.h"

#include "../../../dll_Engine/gui/tests/GuiFixtures.h"

#include "gui/MGameEvent.h"
#include "gui/MGraphicElement.h"
#include "interface/MCursor3d.h"
#include "interface/MGuiMiniMapInfo.h"
#include "core/Ship.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace MsGUI;
using MMath::MVector2;
using MMath::MVector3;

namespace {

// Puts the minimap that the gui owns into a known state, calls one or two of its functions and
// reads its fields back. The tests touch the map directly through map() as well as through the
// gui's calls, and both act on the same object. Most tests begin from reset() or fitToPlayArea()
// with a box, since extents, zoom and offset together decide every conversion. The drawing test
// swaps the real renderer's output for a recorded list of operations and checks their order and
// values.
class MiniMapTest : public ViewTest {
protected:
    void SetUp() override {
        ViewTest::SetUp();
        // The map calls get the raw pointer from square.get(), so the fixture holds the box for
        // the whole test. It spans -500 to 500 on x and z, an extent of 1000 around the origin.
        square = MCore::MSmartPtr<MCore::MCollision::MBox>(
            new MCore::MCollision::MBox(MVector3(-500, -100, -500), MVector3(500, 100, 500)));
    }
    MGuiMiniMapInfo& map() { return gui->GetMiniMapInfo(); }
    // Ships at those (x, z) points, seen by party 0.
    void ships(const std::vector<std::pair<float, float>>& points) {
        // All points are placed before the single tick, and seeAll() comes last, so a caller finds
        // every ship ticked and seen on return.
        for (const auto& p : points)
            seenShip(0, p.first, 0, p.second);
        tick();
        seeAll();
    }
    MVector3 viewCentre() { return map().mapToWorld(640.0f, 512.0f); }

    MCore::MSmartPtr<MCore::MCollision::MBox> square;
};

TEST_F(MiniMapTest, WorldAndMapPointsConvertBothWays) {
    map().reset(square.get(), 0);
    map().zoom = 3.0f;
    map().offset = MVector2(700.0f, -900.0f);
    // The points keep y at 0 because the length check covers all three axes and the flat map
    // carries no height.
    for (const MVector3& p : {MVector3(0, 0, 0), MVector3(-400, 0, 300), MVector3(250, 0, -120)}) {
        const MVector2 m = map().worldToMap(p);
        // worldToMap gives a point on the whole zoomed map, while mapToWorld takes one in the view
        // with y running the other way. The offset is therefore removed and y flipped within the
        // map's height of 3 * 1024 = 3072. With the offset (700, -900) the view point is (m.x -
        // 700, 2172 - m.y).
        const MVector3 back = map().mapToWorld(m.x - map().offset.x, 3.0f * 1024.0f - m.y + map().offset.y);
        EXPECT_LT((back - p).Length(), 0.01f) << p.x << " " << p.z;
    }
    // The sevens are a marker: a refused call has to leave the output untouched, which the
    // comparison after the two bad sizes verifies.
    MVector3 out(7, 7, 7);
    EXPECT_EQ(gui->GetWorldCoordFromMiniMap(10, 10, 0, 200, out), 0);
    EXPECT_EQ(gui->GetWorldCoordFromMiniMap(10, 10, 200, -1, out), 0) << "a size from Lua of 0 or less";
    EXPECT_EQ(out, MVector3(7, 7, 7));
    EXPECT_EQ(gui->GetWorldCoordFromMiniMap(100, 100, 200, 200, out), 1);

    // A play area thinner than a unit still maps.
    const MCore::MCollision::MBox thin(MVector3(0, 0, 0), MVector3(0.5f, 1, 300));
    // The 0.5 width is raised to 1 while the 300 depth passes through, so the minimum applies to
    // each axis separately.
    map().fitToPlayArea(&thin);
    EXPECT_EQ(map().extentX, 1);
    EXPECT_EQ(map().extentZ, 300);
    // A null box is accepted and gives an extent of 1000 centred on the origin.
    map().fitToPlayArea(nullptr);
    EXPECT_EQ(map().extentX, 1000);
    EXPECT_EQ(map().centre, MVector3(0, 0, 0));
}

TEST_F(MiniMapTest, TheBestViewFitsTheSeenShipsFromTheOrigin) {
    // The seen bounds include the origin. Ships at 10 and 100 span 0 to 100, so the zoom is 1000 /
    // 100 = 10 and the centre 50; ships at 400 and 500 span 0 to 500, giving 2 and 250. The last
    // case spans 970 against an extent of 480, and 1.5 is expected instead of the plain quotient
    // of about 0.49.
    struct Case {
        std::vector<std::pair<float, float>> at;
        float zoom;
        MVector3 centre;
    } cases[] = {{{{10, 10}, {100, 100}}, 10.0f, MVector3(50, 0, 50)},
                 {{{400, 400}, {500, 500}}, 2.0f, MVector3(250, 0, 250)},
                 {{{-480, -480}, {490, 490}}, 1.5f, MVector3(5, 0, 5)}};
    const MCore::MCollision::MBox narrow(MVector3(-240, 0, -240), MVector3(240, 0, 240));
    for (const Case& c : cases) {
        // Entities left by the previous case are marked dead and ticked before new ones are
        // placed, as their positions would otherwise widen the bounds. The iterator is closed
        // before that tick.
        const int it = world->openIterator(nullptr);
        while (Entity* e = world->nextEntity(it))
            e->setState(Entity::DEAD);
        world->closeIterator(it);
        tick();
        ships(c.at);
        // Twice the area: the wide case spreads over more than its extent.
        if (c.zoom == 1.5f)
            map().fitToPlayArea(&narrow);
        else
            map().fitToPlayArea(square.get());
        // Both zooms start at 1, which no case expects, so the values checked below must come from
        // SetBestView(). It sets them at once, without waiting for beginPass().
        map().zoom = map().targetZoom = 1.0f;
        gui->SetBestView();
        EXPECT_FLOAT_EQ(map().zoom, c.zoom);
        EXPECT_FALSE(map().followCamera);
        EXPECT_FLOAT_EQ(map().targetZoom, c.zoom);
        if (c.zoom > 1.5f) {
            EXPECT_LT((viewCentre() - c.centre).Length(), 0.5f) << c.zoom;
        }
    }
}

TEST_F(MiniMapTest, ZoomingChangesAtTheNextPassWithinOneAndFifteen) {
    map().reset(square.get(), 0);
    // One step is 1.5, so 14.5 would become 16 and is held at 15. The button call alone leaves
    // zoom as it was; beginPass() applies the change.
    map().zoom = map().targetZoom = 14.5f;
    gui->MiniMapZoomIn();
    EXPECT_FLOAT_EQ(map().zoom, 14.5f) << "not before the pass";
    map().beginPass();
    EXPECT_FLOAT_EQ(map().zoom, 15.0f);
    map().zoom = map().targetZoom = 1.0f;
    gui->MiniMapZoomOut();
    map().beginPass();
    EXPECT_FLOAT_EQ(map().zoom, 1.0f);

    // Not following the camera, the point at the centre stays there.
    map().followCamera = false;
    // The zoom has to be set before worldToMap(), whose result depends on it. The clamped offset
    // is then copied to fixedOffset so that both agree before the centre is recorded.
    map().zoom = map().targetZoom = 4.0f;
    map().clampOffset(map().worldToMap(MVector3(100, 0, -50)));
    map().fixedOffset = map().offset;
    const MVector3 before = viewCentre();
    gui->MiniMapZoomIn();
    map().beginPass();
    EXPECT_FLOAT_EQ(map().zoom, 5.5f);
    EXPECT_LT((viewCentre() - before).Length(), 0.5f);
    gui->SetCameraCenterToMiniMap();
    EXPECT_TRUE(map().followCamera);
}

TEST_F(MiniMapTest, RecordsAreStyledByClassAndFilter) {
    // With filter 1, classes 1, 2 and 4 take a colour from the relation at alpha 0.7, and the icon
    // grows with the class: 2, 4, 5. Class 8 turns white at 0.4 under either filter. The last row,
    // filter 0 with class 1, keeps the record's own colour.
    struct Case {
        int filter, objectClass, relation;
        float colour[4];
        int iconSize;
    } cases[] = {{1, 1, 1, {1, 0, 0, 0.7f}, 2},      {1, 1, 2, {0, 1, 1, 0.7f}, 2},
                 {1, 2, 4, {0, 1, 0, 0.7f}, 4},      {1, 4, 8, {0, 1, 0, 0.7f}, 5},
                 {0, 8, 1, {1, 1, 1, 0.4f}, 2},      {1, 8, 4, {1, 1, 1, 0.4f}, 2},
                 {0, 1, 1, {0.2f, 0.3f, 0.4f, 1}, 2}};
    for (const Case& c : cases) {
        MGuiObjectInfo r;
        r.objectClass = c.objectClass;
        r.relation = c.relation;
        // This starting colour equals none of the styled ones, so a row that should change cannot
        // pass by accident.
        r.colour[0] = 0.2f;
        r.colour[1] = 0.3f;
        r.colour[2] = 0.4f;
        r.colour[3] = 1.0f;
        r.applyMiniMapStyle(c.filter);
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(r.colour[i], c.colour[i])
                << c.filter << " " << c.objectClass << " " << c.relation;
        EXPECT_EQ(r.iconSize, c.iconSize);
    }
    gui->ChangeMiniMapViewFilter();
    EXPECT_EQ(map().viewFilter, 1);
    gui->ChangeMiniMapViewFilter();
    EXPECT_EQ(map().viewFilter, 0);
}

TEST_F(MiniMapTest, TheDrawingMasksThenShowsViewShipsSignalsAndStations) {
    guitest::TextureFixture textures;
    guitest::FixedFontManager fonts;
    guitest::RecordingSink sink;
    // Releasing and resetting come before the icons are assigned, so neither call can affect the
    // textures set up below.
    gui->ReleaseResources();
    map().reset(square.get(), 0);
    map().icons[MGuiMiniMapInfo::ICON_STATION] = textures.make("station", 32, 32);
    // The strip is 512 by 32, which makes 16 square frames, each 1 / 16 = 0.0625 of the texture's
    // width.
    map().icons[MGuiMiniMapInfo::ICON_SIGNAL_ANIM] = textures.make("signal", 512, 32);
    const ResourceHandle<ITexture> frameTexture = textures.make("frame", 64, 64);
    MGuiObjectInfo ship, mother, station;
    ship.handle = Handle(1, 1);
    ship.objectClass = MGuiObjectInfo::SHIP;
    mother.handle = Handle(2, 2);
    mother.objectClass = MGuiObjectInfo::MOTHERSHIP;
    mother.position = MVector3(100, 0, 0);
    station.handle = Handle(3, 3);
    station.objectClass = MGuiObjectInfo::STATION;
    for (MGuiObjectInfo* r : {&ship, &mother, &station}) {
        // Alpha is 1 here, so the 0.5 expected on the first quad comes from the control's opacity
        // alone.
        r->colour[0] = r->colour[3] = 1.0f;
        map().addObject(*r);
    }
    // The event manager is a shared instance that outlives the test, hence the ClearEvents() at
    // the end.
    MGameEvent::Instance()->Initialize(nullptr);
    MGameEvent::Instance()->AddEvent(MVector3(0, 0, 0), MSIGNAL_TIMED, 10.0f, Handle(), 0);

    MGraphicElement element(frameTexture, nullptr, nullptr);
    MRectangle rect(0, 0, 256, 256);
    element.SetControlRect(rect, nullptr);
    element.SetCurrentOpacity(0.5f);
    map().drawMap(&element);

    const std::vector<guitest::Op> quads = sink.of("quad");
    // Ship, mother ship, two signal frames, the station.
    ASSERT_EQ(quads.size(), 5u);
    auto half = [](const guitest::Op& q) { return (q.corners[1].x - q.corners[0].x) / 2.0f; };
    EXPECT_FLOAT_EQ(half(quads[0]), 6.0f);
    EXPECT_FLOAT_EQ(half(quads[1]), 12.0f);
    EXPECT_FLOAT_EQ(half(quads[2]), 128.0f);
    EXPECT_FLOAT_EQ(half(quads[4]), 20.0f);
    EXPECT_EQ(quads[4].texture, textures.get(map().icons[MGuiMiniMapInfo::ICON_STATION]));
    EXPECT_FLOAT_EQ(quads[0].color[3], 0.5f) << "alpha times the control's opacity";
    // Each frame lasts two ticks and the cycle repeats after 32. Tick 37 gives 37 % 32 = 5, then 5
    // / 2 = 2 in integers, so u is 0.125. The second quad runs eight frames ahead and wraps: frame
    // 12 pairs with 20 % 16 = 4.
    const float f = float((fw->tickCount % 32) / 2);
    EXPECT_FLOAT_EQ(quads[2].corners[0].u, f * 0.0625f);
    EXPECT_FLOAT_EQ(quads[3].corners[0].u, float((int(f) + 8) % 16) * 0.0625f);

    const std::vector<guitest::Op> spatial = sink.of("quad3");
    ASSERT_EQ(spatial.size(), 4u) << "mask, darkening, view area, frame";
    EXPECT_FLOAT_EQ(spatial[1].xy[2], -1.0f);
    EXPECT_FLOAT_EQ(spatial[1].color[3], 0.5f);
    EXPECT_FLOAT_EQ(spatial[2].xy[2], -0.5f);
    EXPECT_FLOAT_EQ(spatial[2].color[3], 0.15f);
    EXPECT_EQ(spatial[0].texture, textures.get(frameTexture));
    ASSERT_EQ(sink.of("stencilWrite").size(), 1u);
    ASSERT_EQ(sink.of("stencilEqual").size(), 1u);
    const std::vector<guitest::Op> masks = sink.of("colorMask");
    ASSERT_EQ(masks.size(), 2u);
    EXPECT_EQ(masks[0].box[0] + masks[0].box[3], 1) << "alpha only";
    const std::vector<guitest::Op> views = sink.of("viewport");
    ASSERT_EQ(views.size(), 2u);
    EXPECT_EQ(views[1].box[0], 20);
    EXPECT_EQ(views[1].box[2], 202);
    // Two viewports set and two popped: the drawing must leave the viewport stack as it found it.
    EXPECT_EQ(sink.of("popViewport").size(), 2u);
    const std::vector<guitest::Op> texts = sink.of("text");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "1.0x");
    EXPECT_EQ(texts[0].x, 10);

    // Without the world's scene the callback draws nothing.
    sink.ops.clear();
    MGuiMiniMapInfo::render(&element);
    EXPECT_TRUE(sink.ops.empty());
    MGameEvent::Instance()->ClearEvents();
    gui->ReleaseResources();
}

TEST_F(MiniMapTest, TheShutdownReleasesTheIconsTheFontTheRingTextureAndTheCamera) {
    guitest::TextureFixture textures;
    guitest::FixedFontManager fonts;
    for (const char* art : {"resources/textures/gui/station_symbol.dds",
                            "resources/textures/interface/icons/cursors/cursormove.dds"}) {
        // The art must be in the test's tree before the release below, because the icon handle
        // read after it is expected to be valid.
        std::ifstream in(std::string(VX_SOURCE_DIR "/data/") + art, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        write(std::string("data/") + art, bytes.str());
    }
    gui->ReleaseResources();
    const ResourceHandle<ITexture> station = map().icons[MGuiMiniMapInfo::ICON_STATION];
    const ResourceHandle<ITexture> ring = ITextureManager::manager->load(MCursor3d::TEXTURE, false, false);
    ASSERT_FALSE(station.isNull());
    ASSERT_FALSE(ring.isNull());
    // Called for its effect, before the counts are taken, so that the ring cursor's own reference
    // is part of ringRefs.
    gui->GetMoveCursor();
    const ResourceHandle<Font> font = map().font;
    ASSERT_FALSE(font.isNull());
    // The counts are taken once every owner holds its resource. Only the difference is checked
    // afterwards, one reference fewer each, so other holders do not disturb the result.
    const int stationRefs = textures.get(station)->getRefCount();
    const int ringRefs = textures.get(ring)->getRefCount();
    const int fontRefs = FontManager::manager->getResource(font)->getRefCount();

    gui->ReleaseResources();
    MCameraManager::Instance()->Release();
    EXPECT_EQ(textures.get(station)->getRefCount(), stationRefs - 1) << "the minimap's";
    EXPECT_EQ(textures.get(ring)->getRefCount(), ringRefs - 1) << "the ring cursor's";
    EXPECT_EQ(FontManager::manager->getResource(font)->getRefCount(), fontRefs - 1);
    EXPECT_EQ(MCameraManager::Instance()->GetCurrentCamera(), nullptr);
}

} // namespace
