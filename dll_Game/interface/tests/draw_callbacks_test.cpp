// The in-game screens' draw callbacks on the recording sink: bars, brackets
// and names over units, icons by state, the battle view's scene, grid,
// pedestals and debug texts.
#include "PanelsFixture.h"
#include "StubScene.h"

#include "LuaChecks.h"
#include "foundation/RTProfiler.h"
#include "graphics/Scene.h"
#include "view/PolarCamera.h"
#include "gui/MGraphicElement.h"
#include "interface/InGameDrawCallbacks.h"
#include "interface/MCameraManager.h"
#include "core/GameState.h"
#include "core/Player.h"
#include "shipai/ShipScript.h"
#include "shipai/tests/SavedBehaviour.h"
#include "core/DNA.h"
#include "core/Gene.h"
#include "core/Ship.h"
#include "world/Entity.h"
#include "world/EntityType.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace MsGUI;
using guitest::Op;

namespace {

// Calls the draw callbacks directly on elements made by hand and checks the operations that a
// local recording sink collects: their number and order, corners, colours and texts. The elements
// share one control, whose tag tells a callback which unit to draw, so making an element changes
// the unit for those made before it. Scene rendering is caught by StubScene as lines in a log
// instead. Positions over a unit are worked out from its projection through the current camera,
// with y counted downwards, while the recorded quads count y upwards from 1024.
class DrawCallbacksTest : public PanelsTest {
protected:
    void SetUp() override {
        PanelsTest::SetUp();
        // Instance() makes a new manager after the deletion, so a camera moved by one test does
        // not carry over into the next.
        delete MCameraManager::Instance();
        MCameraManager::Instance()->Init(0);
        world->setScene(new StubScene());
        // The log is shared by the tests and would still hold the lines of the previous one.
        StubScene::log().clear();
        owner = control();
        // Both players use colour 1, so a red part of 0.25 marks a party's colour whichever player
        // owns the unit.
        state->players[0].color = 1;
        state->colors[1][0] = 0.25f;
        state->colors[1][1] = 0.5f;
        state->colors[1][2] = 0.75f;
        state->players[1].color = 1;
        std::snprintf(state->players[1].name, sizeof state->players[1].name, "%s", "Them");
    }
    void TearDown() override {
        world->setScene(nullptr);
        delete MCameraManager::Instance();
        PanelsTest::TearDown();
    }
    // Makes the control by script, as the interface does, and finds it by the id the script
    // returns.
    MBaseControl* control() {
        const int id = int(luachecks::number("mAddControl({TYPE = 3, DIMENSION = {0, 0, 40, 40}})"));
        return mgui->GetControl(id);
    }
    // An element owned by the control, on a rectangle, tagged with a unit.
    MGraphicElement element(const Handle& tag, const MRectangle& rect = MRectangle(100, 200, 40, 30)) {
        MGraphicElement e;
        e.SetOwner(owner);
        e.SetControlRect(rect, nullptr);
        // The tag goes on the shared control and not on the element, so an element made earlier
        // now refers to this unit too. Draw an element before making one for another unit.
        owner->SetTag(tag);
        return e;
    }
    // A ship in front of the camera, its GUI point (y down) known.
    Entity* shipInView(int party, float& gx, float& gy) {
        PolarCamera* camera = MCameraManager::Instance()->GetCurrentCamera();
        float p[3], r[3], u[3], b[3];
        camera->pose.interpPosition(p);
        camera->interpCoordSystem(r, u, b);
        // 300 units from the camera against its b axis. While the camera rests, ships made by this
        // method stand at the same point and share one projection.
        const float at[3] = {p[0] - 300.0f * b[0], p[1] - 300.0f * b[1], p[2] - 300.0f * b[2]};
        Entity* e = ship(party, Ship::FIGHTER, at);
        // The ship takes part in the world before its position is read and projected.
        tick();
        MGuiObjectInfo record;
        float q[3];
        e->interpPosition(q);
        record.position = MMath::MVector3(q[0], q[1], q[2]);
        const MRectangle screen(0, 0, 1280, 1024);
        EXPECT_EQ(gui->ProjectGameObjectToScreen(camera, record, &screen), 1);
        gx = record.screen[0];
        // The projection counts y upwards on a screen 1024 high; the callers want it downwards.
        gy = 1024.0f - record.screen[1];
        Ship* s = shipOf(e);
        // All three are set to 100, so that a test can set the hit points as a percentage.
        s->baseHitPoints = s->maxHitPoints = s->hitPoints = 100.0f;
        return e;
    }
    static std::vector<Op> quads(const guitest::RecordingSink& sink) { return sink.of("quad"); }
    // Corner 0 is the upper left and corner 2 the lower right, which is how the widths and heights
    // below are read from a quad.
    static float left(const Op& q) { return q.corners[0].x; }
    static float right(const Op& q) { return q.corners[2].x; }

    MBaseControl* owner = nullptr;
};

TEST_F(DrawCallbacksTest, TheInspectBarShowsHitPointsInTheRelationsColourWithBracketsNameAndBlood) {
    float x = 0, y = 0;
    Entity* e = shipInView(1, x, y);
    Ship* s = shipOf(e);
    s->hitPoints = 50.0f;
    s->canCarryGoods = true;
    s->blood = 42.0f;
    state->players[0].attitude[1] = Player::NEUTRAL;
    MGraphicElement el = element(e->getHandle());
    el.SetDrawData(10.0f, 1); // radius below 18: 18
    // Slot 4 switches the brackets; they disappear further down when it is set to 0.
    el.SetDrawData(1.0f, 4);
    guitest::RecordingSink sink;
    ingamedraw::RenderShipInspectView(&el);
    EXPECT_EQ(sink.depth, 0) << "the enable state is restored";
    const std::vector<Op> q = quads(sink);
    ASSERT_GE(q.size(), 2u);
    // The smallest radius of 18 applies, so the bar starts 18 pixels left of the unit and is 36
    // wide.
    const float barLeft = x - 18.0f, width = 36.0f;
    EXPECT_FLOAT_EQ(left(q[0]), barLeft);
    EXPECT_FLOAT_EQ(right(q[0]), barLeft + width);
    EXPECT_EQ(q[0].color[0] + q[0].color[1] + q[0].color[2], 0.0f) << "black behind";
    // The fill lies against the right end and grows to the left. At one half it starts 18 pixels
    // into the bar, plus a margin of 0.9.
    const float fraction = float(s->getDisplayHP()) / float(s->getDisplayMaxHP());
    EXPECT_NEAR(left(q[1]), barLeft + (1.0f - fraction) * width + 0.9f, 1e-3f);
    EXPECT_NEAR(right(q[1]), barLeft + width - 0.9f, 1e-3f);
    EXPECT_FLOAT_EQ(q[1].color[0], 0.4f) << "neutral";
    EXPECT_FLOAT_EQ(q[1].color[2], 1.0f);
    // The bar's top is the radius and 15 pixels more above the unit, turned into the upward count
    // of the quads.
    EXPECT_FLOAT_EQ(q[1].corners[0].y, 1024.0f - (y - 18.0f - 15.0f)) << "the bar's top";
    EXPECT_FLOAT_EQ(q[1].corners[0].y - q[1].corners[1].y, 4.0f);

    const std::vector<Op> brackets = sink.of("lines");
    ASSERT_EQ(brackets.size(), 1u);
    // Two ends of two coordinates for each of the eight segments make 32 numbers.
    EXPECT_EQ(brackets[0].xy.size(), 32u) << "eight segments";
    EXPECT_FLOAT_EQ(brackets[0].width, 0.5f);
    EXPECT_FLOAT_EQ(brackets[0].xy[0], x - 18.0f);
    // The first segment runs from 18 to 10.8 pixels left of the unit, so an arm of a bracket is
    // 7.2 long.
    EXPECT_NEAR(brackets[0].xy[2], x - 0.6f * 18.0f, 1e-3f);

    const std::vector<Op> texts = sink.of("text");
    // A shadow is drawn before its text, so the name is at 0 and 1 and the blood at 2 and 3.
    ASSERT_EQ(texts.size(), 4u) << "the owner's name and the blood, each with its shadow";
    EXPECT_EQ(texts[0].text, "Them");
    EXPECT_EQ(texts[0].x, int(barLeft) + 1) << "the shadow one pixel right";
    EXPECT_FLOAT_EQ(texts[1].color[0], 0.25f) << "then in the owner's colour";
    EXPECT_EQ(texts[3].text, "42");
    EXPECT_FLOAT_EQ(texts[3].color[0], 1.0f);

    // Resisting invasion at half: a red bar under the hit points, half full.
    s->invasion.resistance = 50.0f;
    sink.ops.clear();
    ingamedraw::RenderShipInspectView(&el);
    // The bar is looked for by its colour, as its place among the quads is not fixed here; the
    // flag fails the test if no quad matches.
    bool resists = false;
    for (const Op& q : quads(sink))
        if (q.color[0] == 0.9f && q.color[1] == 0.0f) {
            resists = true;
            EXPECT_NEAR(left(q), barLeft + 0.5f * width + 0.9f, 1e-3f);
            EXPECT_NEAR(q.corners[0].y, 1024.0f - (y - 18.0f - 15.0f) - 5.8f, 1e-3f) << "5.8 below";
        }
    EXPECT_TRUE(resists);
    s->invasion.resistance = 0.0f;

    // Dead: pink-violet whatever the relation; our own: pure green.
    s->isDead = true;
    sink.ops.clear();
    ingamedraw::RenderShipInspectView(&el);
    // Quad 0 is the black ground, so the colour of the relation is read from quad 1.
    EXPECT_FLOAT_EQ(quads(sink)[1].color[0], 0.8627451f);
    s->isDead = false;
    e->setPlayer(0);
    sink.ops.clear();
    el.SetDrawData(0.0f, 4);
    ingamedraw::RenderShipInspectView(&el);
    const std::vector<Op> own = quads(sink);
    EXPECT_EQ(own[1].color[0], 0.0f);
    EXPECT_EQ(own[1].color[1], 1.0f);
    EXPECT_TRUE(sink.of("lines").empty());
    // The blood and its shadow remain.
    EXPECT_EQ(sink.of("text").size(), 2u) << "no name over our own ship";

    sink.ops.clear();
    // A handle that finds no entity must draw nothing at all, not even the black ground.
    MGraphicElement gone = element(Handle(-1, 99999));
    ingamedraw::RenderShipInspectView(&gone);
    EXPECT_TRUE(sink.ops.empty());
}

TEST_F(DrawCallbacksTest, IconsGrowAndShrinkByStateAndTheGroupNumberShowsAboveZero) {
    float x = 0, y = 0;
    Entity* e = shipInView(0, x, y);
    const ResourceHandle<ITexture> icon = textures->make("icon", 32, 32),
                                   back = textures->make("back", 32, 32),
                                   frame = textures->make("frame", 32, 32);
    MGraphicElement w = element(e->getHandle());
    // The places matter: icon, background, one left empty, and the frame.
    w.m_Textures = {icon, back, ResourceHandle<ITexture>(), frame};
    struct Case {
        int state;
        int grow;
        size_t quads;
    } cases[] = {{0, 0, 2}, {1, 3, 3}, {2, -1, 3}};
    for (const Case& c : cases) {
        guitest::RecordingSink sink;
        w.m_State = c.state;
        ingamedraw::RenderWeaponGene(&w);
        const std::vector<Op> q = quads(sink);
        ASSERT_EQ(q.size(), c.quads) << "state " << c.state;
        EXPECT_FLOAT_EQ(left(q[0]), 100.0f - float(c.grow)) << "the background, state " << c.state;
        EXPECT_FLOAT_EQ(right(q[0]), 140.0f + float(c.grow));
        EXPECT_EQ(q[0].texture, textures->get(back));
        if (c.quads == 3) {
            // The frame stays at 97 in both states that show it, even where the background
            // shrinks.
            EXPECT_FLOAT_EQ(left(q[2]), 97.0f) << "the frame 3 pixels larger";
        }
    }

    MGraphicElement b = element(e->getHandle());
    b.m_Textures = {icon};
    const struct {
        int state;
        int grow;
        float alpha;
    } buttons[] = {{0, 0, 1.0f}, {1, 4, 1.0f}, {2, -2, 1.0f}, {3, -1, 0.5f}};
    for (const auto& c : buttons) {
        guitest::RecordingSink sink;
        b.m_State = c.state;
        ingamedraw::RenderBuildUnitButton(&b);
        ASSERT_EQ(quads(sink).size(), 1u);
        EXPECT_FLOAT_EQ(left(quads(sink)[0]), 100.0f - float(c.grow)) << "button state " << c.state;
        EXPECT_FLOAT_EQ(quads(sink)[0].color[3], c.alpha);
    }
    // Both the list and the single texture are emptied, so that neither can supply a picture.
    b.m_Textures.clear();
    b.m_Texture = ResourceHandle<ITexture>();
    {
        guitest::RecordingSink sink;
        ingamedraw::RenderBuildUnitButton(&b);
        EXPECT_TRUE(sink.ops.empty()) << "no texture, nothing";
    }

    MGraphicElement s = element(e->getHandle());
    s.m_Textures = {icon};
    // The second and third rectangles are the places of the bars; the third, 40 wide and 8 high,
    // sets the scale for the sizes checked below.
    s.m_TexRects = {MRectangle(0, 0, 32, 32), MRectangle(0, 0, 40, 4), MRectangle(0, 20, 40, 8)};
    {
        // A gene a quarter of its way in: a 7-pixel bar at the right, a
        // quarter of the third rectangle's height.
        Gene* gene = new Gene(ATTRIBUTE_ABILITY, 1, 1);
        gene->state = Gene::ARRIVING;
        // 1 of 4 seconds is a quarter, and a quarter of the height of 8 gives the 2 pixels
        // expected.
        gene->transferTime = 1.0f;
        gene->cloningDuration = 4.0f;
        shipOf(e)->genes->addGene(gene);
        guitest::RecordingSink sink;
        ingamedraw::RenderShipIcon(&s);
        bool found = false;
        for (const Op& q : quads(sink))
            if (q.color[1] > 0.87f && q.color[1] < 0.88f) {
                found = true;
                EXPECT_FLOAT_EQ(right(q) - left(q), 7.0f);
                EXPECT_FLOAT_EQ(right(q), 140.0f);
                EXPECT_FLOAT_EQ(q.corners[0].y - q.corners[1].y, 2.0f);
            }
        EXPECT_TRUE(found) << "the transfer's bar";
        // The gene has to go, or its bar would be drawn in the cases that follow.
        shipOf(e)->genes->clear();
    }
    {
        // Half made and resisting invasion at 40 percent: a blue bar half
        // and an orange one 0.4 of the third rectangle's width.
        Ship* ship = shipOf(e);
        // Put back after the case, so that the later checks draw a finished ship again.
        const int wasState = ship->lifeState;
        ship->lifeState = Ship::BEING_CREATED;
        ship->creation.duration = 10.0f;
        // 5 of 10 seconds are left, so half of the width of 40 is drawn, which is 20. The
        // resistance of 40 in 100 gives 16.
        ship->creation.timeLeft = 5.0f;
        ship->invasion.resistance = 40.0f;
        guitest::RecordingSink sink;
        ingamedraw::RenderShipIcon(&s);
        // No bar is -1 wide, so one that is never found fails the comparison.
        float blue = -1, orange = -1;
        for (const Op& q : quads(sink)) {
            if (q.color[0] == 0.0f && q.color[1] == 0.0f && q.color[2] == 1.0f)
                blue = right(q) - left(q);
            if (q.color[0] > 0.98f && q.color[1] > 0.39f && q.color[1] < 0.4f)
                orange = right(q) - left(q);
        }
        EXPECT_FLOAT_EQ(blue, 20.0f) << "the creation's progress";
        EXPECT_FLOAT_EQ(orange, 16.0f) << "the invasion resistance";
        ship->lifeState = wasState;
        ship->invasion.resistance = 0.0f;
    }
    for (int state : {0, 1}) {
        guitest::RecordingSink sink;
        s.m_State = state;
        ingamedraw::RenderShipIcon(&s);
        ASSERT_FALSE(quads(sink).empty());
        // The picture holds both looks side by side: u runs from 0 to 0.5 normally and from 0.5 to
        // 1 when selected.
        EXPECT_FLOAT_EQ(quads(sink)[0].corners[0].u, state == 1 ? 0.5f : 0.0f) << "the selected right half";
        EXPECT_FLOAT_EQ(quads(sink)[0].corners[2].u, state == 1 ? 1.0f : 0.5f);
    }
    s.m_State = 0;
    // Slot 0 holds the number of the group. The text stands 15 pixels in from the right edge, and
    // its y is counted upwards from 1004.
    for (float group : {3.0f, 0.0f, -1.0f}) {
        guitest::RecordingSink sink;
        s.SetDrawData(group, 0);
        ingamedraw::RenderShipIcon(&s);
        const std::vector<Op> texts = sink.of("text");
        if (group > 0.0f) {
            ASSERT_EQ(texts.size(), 1u);
            EXPECT_EQ(texts[0].text, "3");
            EXPECT_EQ(texts[0].x, 140 - 15);
            EXPECT_EQ(texts[0].y, 1004 - 200);
        } else {
            EXPECT_TRUE(texts.empty()) << group;
        }
        EXPECT_EQ(sink.depth, 0);
    }
}

TEST_F(DrawCallbacksTest, TheUnitViewsRenderTheSceneAndATurningViewAdvancesItsAngle) {
    float x = 0, y = 0;
    Entity* e = shipInView(0, x, y);
    guitest::RecordingSink sink;
    MGraphicElement room = element(Handle());
    // Drawn before the next element is made, as that one puts the ship's tag on the control both
    // share.
    ingamedraw::RenderDiplomacyRoomView(&room);
    MGraphicElement view = element(e->getHandle());
    view.SetDrawData(30.0f, 1);
    view.SetDrawData(5.0f, 2);
    ingamedraw::RenderCurrentEntityView(&view);
    // The log shows the 30 of slot 1 as the angle in use.
    EXPECT_FLOAT_EQ(view.GetDrawData(0), 0.0f) << "a fixed angle leaves draw data 0 alone";
    mgui->m_FrameDeltaTime = 0.25f;
    // With 1000 in slot 1 the view turns, and its angle is kept in slot 0.
    view.SetDrawData(1000.0f, 1);
    view.SetDrawData(2.0f, 0);
    ingamedraw::RenderCurrentEntityView(&view);
    // A full turn takes one second, so a quarter of a second adds about 1.571 to the 2. The log
    // has the 2 because the view is drawn before the angle moves on.
    EXPECT_NEAR(view.GetDrawData(0), 2.0f + 0.25f * 6.2831853f, 1e-4f);
    view.SetCurrentOpacity(0.5f);
    ingamedraw::RenderCurrentEntityView(&view);
    mgui->m_FrameDeltaTime = 0.0f;
    const std::string id = std::to_string(e->getHandle().getId());
    // Three lines for four calls: the last view adds none.
    EXPECT_EQ(StubScene::log(), (std::vector<std::string>{"world 1 0 0", "entity " + id + " 30 5 1.000000",
                                                          "entity " + id + " 2 5 1.000000"}))
        << "the diplomacy room, a fixed and a turning view; none at half opacity";
}

TEST_F(DrawCallbacksTest, TheGridDoublesItsSpacingWithHeightAndFadesTheHalfwayLines) {
    gui->SetGridFlag(1);
    PolarCamera* camera = MCameraManager::Instance()->GetCurrentCamera();
    MGraphicElement view = element(Handle());
    struct Case {
        float height;
        // Per direction, a height of 400 gives the centre line and 50 on either side. At 1500 the
        // lines are 200 apart, with 12 full and 13 faded ones on either side. The last factor of 2
        // stands for the two directions.
        size_t lines; // each line is two segments of two vertices
        float fadedAlpha;
    } cases[] = {{400.0f, (1 + 2 * 50) * 2, -1.0f}, {1500.0f, (1 + 2 * 12 + 2 * 13) * 2, 0.5f}};
    for (const Case& c : cases) {
        const float p[3] = {130.0f, c.height, -260.0f};
        const Quaternion level;
        // A level camera at a known point makes the grid's origin predictable.
        camera->pose.set(p, nullptr, &level, nullptr, 1.0f);
        guitest::RecordingSink sink;
        StubScene::log().clear();
        ingamedraw::RenderBattleView(&view);
        EXPECT_EQ(StubScene::log(), std::vector<std::string>{"world 0 1 0"});
        const std::vector<Op> grid = sink.of("lines3");
        ASSERT_FALSE(grid.empty()) << c.height;
        const std::vector<float>& v = grid[0].xy;
        // A vertex takes seven numbers, its position and then its colour with alpha, so 202 lines
        // make 5656 numbers.
        EXPECT_EQ(v.size(), c.lines * 2 * 2 * 7) << c.height;
        EXPECT_FLOAT_EQ(v[6], 0.8f * 0.3f) << "the centre line's alpha";
        // Number 13 is the alpha of the second vertex, the outer end of the first half of the
        // line.
        EXPECT_FLOAT_EQ(v[13], 0.0f) << "fading to its end";
        const float step = c.height > 500.0f ? 400.0f : 100.0f;
        // 130 snaps to 100 with a step of 100, and to 0 with a step of 400.
        EXPECT_FLOAT_EQ(v[0], roundf(130.0f / step) * step) << "centred on the camera, snapped";
        if (c.fadedAlpha > 0.0f) {
            // Line i = 2 is the first faded one: its centre at origin + 200.
            bool found = false;
            // Moves on by 14 numbers, one segment of two vertices. In z the origin is -400, so the
            // line wanted lies at -200, and its x must be that of the centre.
            for (size_t k = 0; k + 6 < v.size(); k += 14)
                if (v[k + 2] == roundf(-260.0f / 400.0f) * 400.0f + 200.0f && v[k] == v[0])
                    found = std::abs(v[k + 6] - (0.8f - 2.0f / 50.0f) * 0.5f * 0.3f) < 1e-5f;
            EXPECT_TRUE(found) << "the halfway line at fade " << c.fadedAlpha;
        }
        EXPECT_EQ(sink.depth, 0);
    }
}

TEST_F(DrawCallbacksTest, PedestalsLieUnderLivingShipsInTheirPartysColour) {
    // Made under the path that the callback asks for, so that the quad's texture can be compared
    // with it.
    const ResourceHandle<ITexture> pedestal =
        textures->make("../data/resources/textures/gui/PostoljeMilitary.dds", 8, 8);
    float x = 0, y = 0;
    Entity* a = shipInView(0, x, y);
    Entity* dead = shipInView(1, x, y);
    shipOf(dead)->isDead = true;
    gui->SetFactionFlag(2);
    MGraphicElement view = element(Handle());
    guitest::RecordingSink sink;
    ingamedraw::RenderBattleView(&view);
    const std::vector<Op> q = sink.of("quad3");
    ASSERT_EQ(q.size(), 1u) << "the dead ship has none";
    float p[3];
    a->interpPosition(p);
    // The pedestal reaches as far as the ship's radius, but at least 10 to each side.
    const float half = std::max(a->getRadius(), 10.0f);
    // Pedestals lie on a fixed plane at y = -15 and take x from the ship.
    EXPECT_FLOAT_EQ(q[0].xy[1], -15.0f);
    EXPECT_FLOAT_EQ(q[0].xy[0], p[0] - half);
    EXPECT_FLOAT_EQ(q[0].color[0], 0.25f);
    EXPECT_EQ(q[0].texture, textures->get(pedestal));
    // Flag 2 showed them before; flag 1 makes it depend on the fire mode.
    gui->SetFactionFlag(1);
    gui->SetFireMode(1);
    sink.ops.clear();
    ingamedraw::RenderBattleView(&view);
    EXPECT_TRUE(sink.of("quad3").empty()) << "flag 1 shows them only outside the normal fire mode";
}

TEST_F(DrawCallbacksTest, DebugTextsNeedBothFontsAndTheProfilerHidesThePools) {
    guitest::FixedFontManager fonts;
    // The minimap's font and the debug font come from this manager.
    gui->ReleaseResources();
    MGraphicElement view = element(Handle());
    {
        guitest::RecordingSink none;
        ingamedraw::RenderBattleView(&view);
        EXPECT_TRUE(none.of("text").empty()) << "no flag, no text";
    }
    gui->SetDebugDraw(MGuiInfoCollector::DBG_FPS, true);
    gui->SetDebugDraw(MGuiInfoCollector::DBG_PARTIES, true);
    gui->SetDebugDraw(MGuiInfoCollector::DBG_PROFILE, true);
    gui->SetDebugDraw(MGuiInfoCollector::DBG_RECYCLE, true);
    RTProfiler* kept = fw->profiler;
    RTProfiler profiler;
    // The local profiler is in place for one drawing and is replaced by the kept one before it
    // goes out of scope.
    fw->profiler = &profiler;
    // A frame of 0.05 seconds gives the 20.0 expected for the frame rate.
    mgui->m_FrameDeltaTime = 0.05f;
    guitest::RecordingSink sink;
    ingamedraw::RenderBattleView(&view);
    fw->profiler = kept;
    mgui->m_FrameDeltaTime = 0.0f;
    const std::vector<Op> texts = sink.of("text");
    ASSERT_GE(texts.size(), 4u);
    EXPECT_EQ(texts[0].text, "20.0");
    // The shadow at 61 comes first and the yellow text at 60 covers it.
    EXPECT_EQ(texts[0].x, 61);
    EXPECT_EQ(texts[1].x, 60);
    EXPECT_FLOAT_EQ(texts[1].color[1], 1.0f);
    EXPECT_FLOAT_EQ(texts[1].color[2], 0.0f) << "yellow";
    EXPECT_EQ(texts[2].text, "  0 " + std::string(state->players[0].name)) << "party lines";
    // The party lines start at 984 and go down by 10.
    EXPECT_EQ(texts[2].y, 984);
    EXPECT_EQ(texts[3].y, 974);
    // The pool report was switched on above and would stand at 1004.
    for (const Op& t : texts)
        EXPECT_NE(t.y, 1004) << "the pool report stays hidden behind the profiler";
    // The game's shutdown lets go of the debug font before its manager goes.
    const Font* debug = fonts.getResource(fonts.create("debug"));
    ASSERT_TRUE(debug);
    // Read while the interface still holds the font, so that the release must lower it by exactly
    // one.
    const int held = debug->getRefCount();
    gui->ReleaseResources();
    EXPECT_EQ(debug->getRefCount(), held - 1);
}

TEST_F(DrawCallbacksTest, OrderLinesRunFromTheShipThroughItsQueueWhileYoungOrInFireModeThree) {
    float x = 0, y = 0;
    Entity* e = shipInView(0, x, y);
    Entity* target = shipInView(1, x, y);
    ASSERT_TRUE(e->setAiScript("ShipScript", nullptr));
    ShipScript* script = ShipScript::of(e);
    Ship* s = shipOf(e);
    // With this one ship in the list, no other ship's lines can enter the counts.
    state->players[0].shipsList.clear();
    state->players[0].shipsList.add(e->getHandle());
    const int now = fw->getTickCount();
    // A move, an attack and an order the lines do not know, as a saved
    // block queues them.
    const float point[3] = {10.0f, 0.0f, 20.0f};
    const int32_t words[2] = {target->getHandle().getIndex(), target->getHandle().getId()};
    // Loading a saved block gives the entity a script to be fetched anew, so the pointer is
    // replaced by the one returned.
    script = SavedBehaviour(script)
                 .setEntryCode(SavedBehaviour::QUEUED, 5)
                 .setEntryTick(SavedBehaviour::QUEUED, now)
                 .setEntryArgs(SavedBehaviour::QUEUED, point, sizeof point)
                 .addQueuedEntry(0, now - 30)
                 .setEntryArgs(SavedBehaviour::QUEUED + 1, words, sizeof words)
                 .addQueuedEntry(40, now - 1000)
                 .loadInto(e);
    ASSERT_EQ(script->getNumQueuedOrders(), 3);
    // The move's and the attack's ticks, as a saved block has them.
    auto retick = [&](int moveTick, int attackTick) {
        script = SavedBehaviour(script)
                     .setEntryTick(SavedBehaviour::QUEUED, moveTick)
                     .setEntryTick(SavedBehaviour::QUEUED + 1, attackTick)
                     .loadInto(e);
    };
    s->publishedOrder.code = 5;
    s->publishedOrder.tick = now - 200;
    MGraphicElement view = element(Handle());

    auto draw = [&] {
        guitest::RecordingSink sink;
        ingamedraw::RenderBattleView(&view);
        return sink;
    };
    guitest::RecordingSink first = draw();
    const std::vector<Op> lines = first.of("lines3");
    // Three orders are queued. Code 5 brings a point and code 0 the target's index and id, but
    // code 40 names no place to draw to.
    ASSERT_EQ(lines.size(), 2u) << "the move and the attack; an order of no target draws nothing";
    float from[3], to[3];
    e->interpPosition(from);
    target->interpPosition(to);
    // Numbers 0 to 2 are the start, 3 to 6 its colour with alpha, and 7 to 9 the position of the
    // end.
    EXPECT_FLOAT_EQ(lines[0].xy[0], from[0]);
    EXPECT_FLOAT_EQ(lines[0].xy[7], 10.0f);
    EXPECT_FLOAT_EQ(lines[0].xy[9], 20.0f);
    EXPECT_FLOAT_EQ(lines[0].xy[5], 0.9f) << "a move is blue";
    EXPECT_FLOAT_EQ(lines[0].xy[6], 0.8f) << "age 0: alpha 0.8";
    EXPECT_FLOAT_EQ(lines[1].xy[0], 10.0f) << "the next starts where the last ended";
    EXPECT_FLOAT_EQ(lines[1].xy[7], to[0]);
    EXPECT_FLOAT_EQ(lines[1].xy[3], 1.0f) << "an attack is red";
    // One point for each of the two lines.
    EXPECT_EQ(first.of("points3").size(), 2u);
    const std::vector<Op> stipple = first.of("stipple");
    ASSERT_EQ(stipple.size(), 1u);
    EXPECT_EQ(stipple[0].box[1], 0x03FF) << "the third mask's low bits";

    // Older than five seconds: gone, but kept in fire mode 3.
    retick(now - 100, now - 100);
    EXPECT_TRUE(draw().of("lines3").empty());
    gui->SetFireMode(3);
    EXPECT_EQ(draw().of("lines3").size(), 2u);
    gui->SetFireMode(1);
    retick(now, now - 100);
    // A target that is gone draws nothing and leaves the start.
    target->setState(Entity::DEAD);
    tick();
    // The tick moved the clock on, so the orders are made new again; otherwise the missing line
    // could be put down to age.
    retick(fw->getTickCount(), fw->getTickCount());
    EXPECT_EQ(draw().of("lines3").size(), 1u);

    // The pattern shifts once a tick's worth of frame time and starts again
    // after sixteen shifts.
    mgui->m_FrameDeltaTime = fw->getTickLength() * 1.01f;
    std::vector<int> patterns;
    for (int k = 0; k < 17; ++k)
        patterns.push_back(draw().of("stipple")[0].box[1]);
    mgui->m_FrameDeltaTime = 0.0f;
    // The drawing shifts first, so frame k shows k + 1 shifts: 0x81FF for the first, 0x07FE for
    // the fifteenth, and the original pattern at the sixteenth.
    EXPECT_EQ(patterns[0], (0x03FF03FF >> 1) & 0xFFFF);
    EXPECT_EQ(patterns[14], (0x03FF03FF >> 15) & 0xFFFF);
    EXPECT_EQ(patterns[15], 0x03FF) << "back to the start";
}

TEST_F(DrawCallbacksTest, TheInvadeBarTheNameOverAUnitAndTheGeneAndProjectileIcons) {
    float x = 0, y = 0;
    Entity* invader = shipInView(0, x, y);
    Entity* victim = shipInView(1, x, y);
    ASSERT_TRUE(invader->setAiScript("ShipScript", nullptr));
    // Handle 12 of the invader's script names the victim. The bar is tagged with the invader but
    // takes its progress from the ship found this way.
    SavedBehaviour(ShipScript::of(invader)).setHandle("handles", 12, victim->getHandle()).loadInto(invader);
    MGraphicElement bar = element(invader->getHandle());
    {
        guitest::RecordingSink sink;
        ingamedraw::RenderShipInvadeBar(&bar);
        EXPECT_TRUE(sink.ops.empty()) << "no progress yet";
    }
    shipOf(victim)->invasion.progress = 0.25f;
    {
        guitest::RecordingSink sink;
        ingamedraw::RenderShipInvadeBar(&bar);
        const std::vector<Op> q = quads(sink);
        ASSERT_EQ(q.size(), 2u);
        // A quarter done leaves three quarters empty on the left: 27 of the 36 pixels, plus the
        // margin of 0.9.
        EXPECT_NEAR(left(q[1]), x - 18.0f + 0.75f * 36.0f + 0.9f, 1e-3f);
        EXPECT_EQ(q[1].color[2], 0.0f) << "yellow";
    }
    guitest::FixedFontManager fonts;
    // Lets go of the fonts held so far, so that the text below is drawn with one from the local
    // manager.
    gui->ReleaseResources();
    MGraphicElement name = element(victim->getHandle());
    name.SetCurrentOpacity(0.5f);
    {
        guitest::RecordingSink sink;
        ingamedraw::RenderTexts(&name);
        const std::vector<Op> texts = sink.of("text");
        // The name and its shadow; this callback adds neither a bar nor the blood.
        ASSERT_EQ(texts.size(), 2u);
        EXPECT_EQ(texts[1].text, "Them");
        EXPECT_FLOAT_EQ(texts[1].color[0], 0.25f);
        EXPECT_FLOAT_EQ(texts[1].color[3], 0.5f) << "the element's opacity";
        EXPECT_EQ(texts[0].x, texts[1].x + 1);
    }

    const ResourceHandle<ITexture> icon = textures->make("gicon", 16, 16),
                                   back = textures->make("gback", 16, 16);
    MGraphicElement gene = element(Handle(), MRectangle(100, 100, 40, 40));
    gene.m_Textures = {icon, back};
    gene.SetDrawData(0.5f, 3);
    mgui->m_ActiveGroup = 7;
    // The same number as the active group, which turns the background yellow.
    gene.SetDrawData(7.0f, 0);
    {
        guitest::RecordingSink sink;
        ingamedraw::RenderGene(&gene);
        const std::vector<Op> q = quads(sink);
        ASSERT_EQ(q.size(), 2u);
        EXPECT_EQ(q[0].texture, textures->get(back));
        EXPECT_EQ(q[0].color[2], 0.0f) << "the active group's background is yellow";
        // Slot 3 holds 0.5, and half of the height of 40 is 20.
        EXPECT_FLOAT_EQ(q[0].corners[0].y - q[0].corners[1].y, 20.0f) << "half height while half transferred";
    }
    MGraphicElement shot = element(Handle(), MRectangle(10, 10, 20, 20));
    shot.m_Textures = {icon, back};
    // State 1 is the selected one, as for the icons above.
    shot.m_State = 1;
    {
        guitest::RecordingSink sink;
        ingamedraw::RenderProjectile(&shot);
        const std::vector<Op> q = quads(sink);
        ASSERT_EQ(q.size(), 2u);
        EXPECT_EQ(q[0].color[1], 0.0f) << "a selected projectile's background is red";
        EXPECT_EQ(q[1].texture, textures->get(icon));
    }
}

} // namespace
