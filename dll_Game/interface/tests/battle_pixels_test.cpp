// The minimap control and the ring cursor drawn through the GL renderer on
// a hidden 1280 x 1024 window (one pixel a GUI unit), checked on the
// grabbed frame; the art is the build's, copied into the run tree.
#include "StubScene.h"
#include "ViewFixture.h"

#include "../../../plugins/renderer_gl/tests/GLTestWindow.h"

#include "graphics/ITextureManager.h"
#include "gui/MCursor.h"
#include "gui/MGameEvent.h"
#include "gui/MGraphicElement.h"
#include "interface/InGameDrawCallbacks.h"
#include "interface/MCursor3d.h"
#include "interface/MGuiMiniMapInfo.h"
#include "core/GameState.h"
#include "core/Player.h"
#include "core/Ship.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <fstream>
#include <memory>
#include <sstream>

using namespace MsGUI;
using MMath::MVector3;

namespace {

// Draws the minimap, the ring cursor and the battle view with real GL calls and judges the result
// by the colours of grabbed pixels. SetUp puts the renderer on the test window and copies the
// needed textures into the run's data folder. Each test places the camera and hands its drawing to
// frame(), which wraps it between beginFrame and endFrame and returns the picture. GUI coordinates
// run upwards and picture rows downwards, so the checks flip y by 1024. Where a texture or thin
// lines are drawn, matching pixels are counted over an area instead of testing a single one.
const int W = 1280, H = 1024;

// Binary mode keeps the bytes as they are on every platform. A file that can't be opened gives an
// empty string, not an error.
std::string bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class BattlePixels : public ViewTest {
protected:
    void SetUp() override {
        ViewTest::SetUp();
        // Skipping leaves SetUp here and the test body is not run, but TearDown still is, so it
        // has to cope with a null renderer.
        if (!tw.window)
            GTEST_SKIP() << "no GL display: " << SDL_GetError();
        renderer.reset(rendererOn(tw, *fw, W, H));
        ASSERT_NE(renderer, nullptr);
        for (const char* art :
             {"resources/textures/gui/station_symbol.dds", "resources/textures/gui/signalalies.dds",
              "resources/textures/gui/signalaliesanim.dds",
              "resources/textures/interface/icons/cursors/cursormove.dds",
              "resources/textures/interface/minimap_frame.dds",
              "resources/textures/gui/PostoljeMilitary.dds"})
            write(std::string("data/") + art, bytesOf(std::string(VX_SOURCE_DIR "/data/") + art));
        // Comes last, with the renderer and the copied art in place, so that what the interface
        // loads from here on can use both.
        gui->ReleaseResources();
    }
    // The interface lets go of its resources while the renderer still exists. The framework's
    // pointer is cleared before the renderer is destroyed, so it never points at a dead object,
    // and the base fixture goes last.
    void TearDown() override {
        gui->ReleaseResources();
        MGameEvent::Instance()->ClearEvents();
        fw->renderer = nullptr;
        renderer.reset();
        ViewTest::TearDown();
    }
    // Clears to white, draws, grabs.
    Image* frame(const std::function<void()>& draw) {
        renderer->beginFrame(true, true, true);
        // Set after beginFrame so that white is what the clear leaves. Untouched pixels then stand
        // out from the map's dark ground.
        glClearColor(1, 1, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        draw();
        renderer->endFrame();
        return renderer->grabScreen();
    }
    // One unit is one pixel, with the origin at the bottom left. Depth test and lighting are off,
    // so drawing order and plain colours decide what is seen.
    static void guiProjection() {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, 1280, 0, 1024, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_LIGHTING);
    }

    // Declared before renderer: members are destroyed in reverse order, so the window outlasts the
    // renderer.
    TestWindow tw;
    std::unique_ptr<GLRenderer> renderer;
};

// The map viewport lies over (20, 30)-(222, 240) of the window, y up.
TEST_F(BattlePixels, TheMiniMapShowsTheViewShipsAStationAndASignalInsideItsFrame) {
    // SetUp writes this file as minimap_frame.dds. On a case-sensitive file system the load
    // succeeds only if the manager looks past the case.
    const ResourceHandle<ITexture> frameTexture = ITextureManager::manager->load(
        "../data/resources/textures/interface/MiniMap_Frame.dds", false, false);
    ASSERT_FALSE(frameTexture.isNull()) << "found whatever the case";
    MGuiMiniMapInfo& map = gui->GetMiniMapInfo();
    ASSERT_FALSE(map.icons[MGuiMiniMapInfo::ICON_STATION].isNull());
    ASSERT_FALSE(map.icons[MGuiMiniMapInfo::ICON_SIGNAL_ANIM].isNull());
    // The whole 2000 x 2000 area on the map; the view quad about the camera.
    // A low camera: a small view area about the origin.
    place(MVector3(0, 100, 50), MVector3(0, -100, -50));
    map.reset(box.get(), -1);
    map.zoom = map.targetZoom = 1.0f;
    map.followCamera = true;
    MGuiObjectInfo ship, station;
    ship.handle = Handle(1, 1);
    ship.objectClass = MGuiObjectInfo::MOTHERSHIP;
    ship.position = MVector3(-500, 0, -500);
    // Components are red, green, blue and alpha, so 1 and 3 give opaque green, the colour looked
    // for at the ship's point.
    ship.colour[1] = ship.colour[3] = 1.0f;
    station.handle = Handle(2, 2);
    station.objectClass = MGuiObjectInfo::STATION;
    station.position = MVector3(500, 0, -500);
    station.colour[0] = station.colour[3] = 1.0f;
    map.addObject(ship);
    map.addObject(station);
    map.collectCamera(camera());
    MGameEvent::Instance()->Initialize(nullptr);
    MGameEvent::Instance()->AddEvent(MVector3(500, 0, 500), MSIGNAL_TIMED, 10.0f, Handle(), 0);

    MGraphicElement element(frameTexture, nullptr, nullptr);
    // The rectangle counts y from the top: 784 down to 994. Seen from the bottom that is 1024 -
    // 994 = 30 up to 240.
    element.SetControlRect(MRectangle(20, 1024 - 240, 202, 210), nullptr);
    Image* img = frame([&] {
        guiProjection();
        map.drawMap(&element);
    });
    ASSERT_NE(img, nullptr);
    saveArtefact(*img, "minimap.png");
    // Map units to window pixels (y down, top row first).
    auto px = [&](const MVector3& p) {
        // Map units span 1280 x 1024 and shrink to the control's 202 x 210. With no offset and
        // zoom 1, a map point (640, 512) falls at x = 20 + 101 = 121 and y = 30 + 105 = 135, which
        // is row 889 of the picture.
        const MMath::MVector2 m = map.worldToMap(p);
        const float x = 20.0f + (m.x - map.offset.x) * 202.0f / 1280.0f;
        const float y = 30.0f + (m.y - (map.zoom - 1.0f) * 1024.0f - map.offset.y) * 210.0f / 1024.0f;
        return std::make_pair(int(x), 1024 - int(y));
    };
    expectColour(*img, 5, 5, {255, 255, 255});             // outside the control
    expectColour(*img, 22, 1024 - 32, {255, 255, 255}, 8); // the frame's clear corner
    const auto s = px(ship.position);
    expectColour(*img, s.first, s.second, {0, 255, 0}, 8);
    // The station symbol tinted red: a few pixels of its small square.
    const auto t = px(station.position);
    int red = 0;
    for (int dy = -4; dy <= 4; ++dy)
        for (int dx = -4; dx <= 4; ++dx) {
            const Rgb c = pixelAt(*img, t.first + dx, t.second + dy);
            red += c.r > 150 && c.g < 60;
        }
    EXPECT_GT(red, 3);
    // The camera's view quad: grey at 0.3 over the darkened map.
    const auto v = px(MVector3(0, 0, 0));
    const Rgb grey = pixelAt(*img, v.first, v.second);
    EXPECT_NEAR(grey.r, 38, 10);
    EXPECT_EQ(grey.r, grey.b);
    // Away from everything inside the window: dark.
    const auto empty = px(MVector3(-500, 0, 500));
    expectColour(*img, empty.first, empty.second, {0, 0, 0}, 8);
    // The signal's rings: some warm pixels about its point.
    const auto g = px(MVector3(500, 0, 500));
    int warm = 0;
    for (int dy = -20; dy <= 20; ++dy)
        for (int dx = -20; dx <= 20; ++dx) {
            const Rgb c = pixelAt(*img, g.first + dx, g.second + dy);
            // Red must exceed blue by more than 30, which keeps the grey view quad, with its equal
            // red and blue, out of the count.
            warm += c.r > 60 && c.r > c.b + 30;
        }
    EXPECT_GT(warm, 10);
}

TEST_F(BattlePixels, TheRingCursorLiesOnTheGroundInFrontOfTheCamera) {
    MCursor mouse(nullptr);
    MCursor* saved = globalCursor;
    globalCursor = &mouse;
    // The middle of the window, so the mouse points straight along the view, and the camera placed
    // below looks at the origin.
    mouse.SetPosition(640, 512, 0);
    mouse.SetCursorState(MCMOVE_STATE);
    place(MVector3(0, 150, 150), MVector3(0, -150, -150));
    MCursor3d* cursor = gui->GetMoveCursor();
    for (int i = 0; i < 6; ++i)
        cursor->advance();
    PolarCamera* c = camera();
    Image* img = frame([&] {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluPerspective(c->getFOV(), c->getAspect(), c->getNear(), c->getFar());
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        // Repeats the eye and target given to place(). If one changed without the other, the rings
        // would be drawn away from the middle.
        gluLookAt(0, 150, 150, 0, 0, 0, 0, 1, 0);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_LIGHTING);
        cursor->draw3dCursor();
    });
    // Restored before the assertion below, which leaves the test at once on failure and would
    // leave the global pointing at a dead local.
    globalCursor = saved;
    ASSERT_NE(img, nullptr);
    saveArtefact(*img, "ring_cursor.png");
    expectColour(*img, 640, 512, {255, 255, 255}, 8); // the rings are hollow
    expectColour(*img, 20, 20, {255, 255, 255}, 8);
    int green = 0;
    for (int y = 512 - 150; y < 512 + 150; y += 2)
        for (int x = 640 - 150; x < 640 + 150; x += 2) {
            const Rgb p = pixelAt(*img, x, y);
            // White also has a high green, so the limit on red is what separates the rings from
            // the background.
            green += p.g > 200 && p.r < 180;
        }
    EXPECT_GT(green, 100) << "the textured rings about the ground point";
}

// The battle view on the GL renderer: the grid about the camera and a
// pedestal in its party's colour under a ship at the origin.
TEST_F(BattlePixels, TheBattleViewDrawsTheGridAndAPedestalUnderTheShip) {
    world->setScene(new StubScene());
    const float at[3] = {0, 0, 0};
    ship(0, 1, at);
    tick();
    GameState* gs = GameState::current();
    gs->players[0].state = Player::HUMAN;
    // The party holds an index into the colour table, not a colour. Entry 2 is made pure red just
    // below.
    gs->players[0].color = 2;
    gs->colors[2][0] = 1.0f;
    gs->colors[2][1] = gs->colors[2][2] = 0.0f;
    place(MVector3(0, 400, 400), MVector3(0, -400, -400));
    gui->SetGridFlag(1);
    gui->SetFactionFlag(2);
    MGraphicElement element;
    element.SetControlRect(MRectangle(0, 0, 1280, 1024), nullptr);
    Image* img = frame([&] {
        // Blackens the white that frame() has just laid down, so that the faint grid lines can be
        // told from the background.
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        guiProjection();
        ingamedraw::RenderBattleView(&element);
    });
    // Taken off the world before the assertion, whose failure would end the test with the stub
    // still attached.
    world->setScene(nullptr);
    ASSERT_NE(img, nullptr);
    saveArtefact(*img, "battle_view.png");
    int grid = 0, red = 0;
    for (int y = 0; y < H; y += 2)
        for (int x = 0; x < W; x += 2) {
            const Rgb p = pixelAt(*img, x, y);
            // Black fails the first condition, so the count holds only pixels with a bluish tint
            // that something has drawn.
            grid += p.b > 15 && p.b > p.g && p.r > p.g / 2;
            red += p.r > 150 && p.g < 60 && p.b < 60;
        }
    EXPECT_GT(grid, 200) << "the grid's lines";
    EXPECT_GT(red, 8) << "the pedestal's rim, red for party 0, about the ship";
    const Rgb centre = pixelAt(*img, 640, 512);
    EXPECT_GT(centre.r, 25) << "its faint disc at the centre of the view, where the origin lies";
}

} // namespace
