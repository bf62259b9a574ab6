/*
 * Drives the mouse cursor without a real mouse or screen, from raw counts to position, drawn quad
 * and Lua results. Motion tests push a fake device through the filtered input into the cursor, one
 * call per frame. State and drawing tests pass a null input and set the position directly; where
 * art is needed they write it into a temporary run tree before the cursor loads it. The Lua test
 * swaps the global cursor and resets the shared script, so it must put both back.
 */
#include "FakeInputDevice.h"
#include "GraphicsFixtures.h"
#include "GuiFixtures.h"
#include "LuaAlerts.h"
#include "RunTree.h"
#include "input/FilteredInput.h"
#include "lua/LuaScript.h"
#include "graphics/ITextureManager.h"
#include "graphics/memory/MemoryRenderer.h"
#include "gui/MCursor.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

using MsGUI::MCursor;

// A cursor over a fake mouse; each frame reads the device as the game
// flow's input step does.
struct CursorRig {
    // The order of the three members matters: each holds the address of the one before it, and
    // members are constructed as declared.
    FakeInputDevice device;
    FilteredInput input{&device, nullptr};
    MCursor cursor{&input};

    CursorRig() { input.init(); }
    // The three steps must stay in this order, or the cursor would work with the motion of the
    // frame before.
    void frame(int x, int y, int wheel = 0) {
        device.motion(x, y, wheel);
        input.update();
        cursor.Update(0.016f, &input);
    }
    // Reads a whole number; the cursor keeps the fraction to itself.
    float x() {
        int px, py, w;
        cursor.GetExactPosition(px, py, w);
        return (float)px;
    }
};

// The second axis is checked along with the first, and the limits are 0 to 1279 across and 0 to
// 1023 down.
TEST(Cursor, MotionIsAcceleratedScaledAndClamped) {
    struct Case {
        int startX, startY, dx, dy, x, y;
    };
    // 15 counts and more pass unchanged, twice; below, 15 * (a/15)^1.7 twice
    // (7 counts: 8.21 units), then truncated to read.
    const Case cases[] = {
        {100, 100, 15, 0, 130, 100}, {100, 100, 7, 0, 108, 100},    {100, 100, -7, 0, 91, 100},
        {100, 100, 0, 20, 100, 140}, {100, 100, 1, -1, 100, 99},    {1270, 500, 40, 0, 1279, 500},
        {5, 5, -40, -40, 0, 0},      {640, 1000, 0, 30, 640, 1023}, {640, 512, 0, 0, 640, 512},
    };
    // In the row with one count each way the curve gives about 0.30 units: 100.3 reads as 100, but
    // 99.7 reads as 99, so truncation makes small steps look uneven.
    for (const Case& c : cases) {
        // A new rig for each case keeps the fraction and the moved flag of one case out of the
        // next.
        CursorRig rig;
        rig.cursor.SetPosition(c.startX, c.startY, 0);
        rig.frame(c.dx, c.dy);
        int x, y, wheel;
        rig.cursor.GetExactPosition(x, y, wheel);
        EXPECT_EQ(x, c.x) << c.startX << "+" << c.dx;
        EXPECT_EQ(y, c.y) << c.startY << "+" << c.dy;
        EXPECT_EQ(rig.cursor.IsMouseMoved(), c.dx || c.dy ? 1 : 0);
    }
}

// If the fraction were dropped each frame, the cursor would stand at 800 and not at 821.
TEST(Cursor, SevenCountsMoveByTheCurve) {
    CursorRig rig;
    rig.cursor.SetPosition(0, 0, 0);
    for (int i = 0; i < 100; ++i)
        rig.frame(7, 0);
    // 100 frames of 8.2104 units each.
    EXPECT_NEAR(rig.x(), 821.0f, 1.0f);
}

TEST(Cursor, FlagsGateMotionAndDeltas) {
    CursorRig rig;
    rig.cursor.SetPosition(200, 200, 0);
    rig.cursor.SetCursorMoving(0);
    rig.frame(30, 30, 120);
    int x, y, w;
    rig.cursor.GetExactPosition(x, y, w);
    EXPECT_EQ(x, 200);
    EXPECT_EQ(y, 200);
    EXPECT_EQ(w, 120) << "the wheel is the raw motion of the frame";
    EXPECT_EQ(rig.cursor.IsMouseMoved(), 1) << "the mouse moved although the cursor did not";
    // The last argument overrides the flag: with 0 a stopped cursor reports no motion, with 1 it
    // gives the 30 raw counts, without the curve or the doubling.
    rig.cursor.GetRealativePosition(x, y, w, 0);
    EXPECT_EQ(x, 0);
    rig.cursor.GetRealativePosition(x, y, w, 1);
    EXPECT_EQ(x, 30);
    EXPECT_EQ(y, 30);
    MMath::MVector3 d;
    rig.cursor.GetTickDelta(d, 0);
    EXPECT_EQ(d.x, 0.0f);
    rig.cursor.GetTickDelta(d, 1);
    EXPECT_EQ(d.x, 30.0f);
    EXPECT_EQ(d.y, -30.0f) << "the filtered delta counts y up";
    // Advance ends the tick, so the same delta is not handed out twice.
    rig.cursor.Advance();
    rig.cursor.GetTickDelta(d, 1);
    EXPECT_EQ(d.x, 0.0f);

    rig.cursor.SetCursorMoving(1);
    rig.cursor.ShowCursor(0);
    rig.frame(30, 0);
    rig.cursor.GetRealativePosition(x, y, w, 0);
    EXPECT_EQ(x, 0) << "hidden";
    // 30 counts doubled are 60, added to the 200 where the cursor was held.
    EXPECT_EQ(rig.x(), 260.0f) << "a hidden cursor still moves";
    rig.cursor.SetPosition(10, 10, 0);
    // Placing the cursor also discards the motion of the frame, even when it is asked for with 1.
    EXPECT_EQ(rig.cursor.IsMouseMoved(), 0);
    rig.cursor.GetRealativePosition(x, y, w, 1);
    EXPECT_EQ(x, 0);
}

TEST(Cursor, StatesOutsideTheTableChangeNothing) {
    MCursor cursor(nullptr);
    cursor.SetCursorState(MsGUI::MCHARVEST_STATE);
    EXPECT_EQ(cursor.GetCursorState(), MsGUI::MCHARVEST_STATE);
    const MsGUI::MCursorDef* harvest = cursor.GetCursorDef(MsGUI::MCHARVEST_STATE);
    ASSERT_NE(harvest, nullptr);
    EXPECT_FLOAT_EQ(harvest->tint.r, 220 / 255.0f);
    EXPECT_FLOAT_EQ(harvest->tint.g, 97 / 255.0f);
    EXPECT_FLOAT_EQ(harvest->tint.b, 184 / 255.0f);
    EXPECT_EQ(harvest->hotX, 31);
    // 9 is the first number past the table, as entry 8 exists. The last value is the smallest int,
    // written as a difference because its digits alone do not fit an int.
    for (int s : {9, -1, 1000, -2147483647 - 1}) {
        cursor.SetCursorState((MsGUI::MCURSOR_STATE)s);
        EXPECT_EQ(cursor.GetCursorState(), MsGUI::MCHARVEST_STATE) << s;
        const MsGUI::MColor red(1, 0, 0, 1);
        // Compared as unsigned: a negative state names no entry.
        cursor.InitCursorState((MsGUI::MCURSOR_STATE)s, ResourceHandle<ITexture>(), red, 5, 5);
        EXPECT_EQ(cursor.GetCursorDef((MsGUI::MCURSOR_STATE)s), nullptr);
    }
    // The refused calls tried to store a hot spot of 5, so 0 and 31 show that no neighbouring
    // entry was overwritten.
    EXPECT_EQ(cursor.GetCursorDef(MsGUI::MCNORMAL_STATE)->hotX, 0);
    EXPECT_EQ(cursor.GetCursorDef((MsGUI::MCURSOR_STATE)8)->hotX, 31);
}

TEST(Cursor, QuadFollowsHotSpotAndScaleAndNeedsATexture) {
    RunTree tree;
    MemoryRenderer r;
    tree.write("data/t64.dds", makeDds(64, 64, 1, {0x40, "", 32}, std::string(64 * 64 * 4, '\x7f')));
    MCursor cursor(nullptr);
    MsGUI::MCursorQuad q;
    EXPECT_FALSE(cursor.GetDrawQuad(0.6f, q)) << "no art in this run tree: nothing to draw";
    // Draw has to accept that there is no quad.
    cursor.Draw(0.6f);
    const MsGUI::MColor white;
    cursor.InitCursorState(MsGUI::MCATTACK_STATE, "../data/t64.dds", white, 31, 31);
    cursor.SetCursorState(MsGUI::MCATTACK_STATE);
    cursor.SetPosition(640, 512, 0);
    ASSERT_TRUE(cursor.GetDrawQuad(0.6f, q));
    // The hot spot is scaled too: 31 * 0.6 = 18.6 left of 640 gives 621, and 64 * 0.6 = 38.4
    // further on gives 659.
    EXPECT_EQ(q.left, 621);
    EXPECT_EQ(q.right, 659);
    // GUI rows 493 to 531, flipped with 1023.
    EXPECT_EQ(q.glBottom, 1023 - 531);
    EXPECT_EQ(q.glTop, 1023 - 492);
    cursor.ShowCursor(0);
    EXPECT_FALSE(cursor.GetDrawQuad(0.6f, q));
}

TEST(Cursor, DrawsTheStateQuadTintedThroughTheDrawSink) {
    RunTree tree;
    MemoryRenderer r;
    tree.write("data/t64.dds", makeDds(64, 64, 1, {0x40, "", 32}, std::string(64 * 64 * 4, '\x7f')));
    MCursor cursor(nullptr);
    cursor.InitCursorState(MsGUI::MCATTACK_STATE, "../data/t64.dds", MsGUI::MColor(1, 0, 0, 1), 31, 31);
    cursor.SetCursorState(MsGUI::MCATTACK_STATE);
    cursor.SetPosition(640, 512, 0);
    guitest::RecordingSink sink;
    cursor.Draw(0.6f);
    std::vector<guitest::Op> quads = sink.of("screenQuad");
    ASSERT_EQ(quads.size(), 1u);
    // Corner 0 is the lower left and corner 1 the upper right, with rows counted upwards.
    EXPECT_EQ(quads[0].corners[0].x, 621.0f);
    EXPECT_EQ(quads[0].corners[0].y, 1023.0f - 531);
    EXPECT_EQ(quads[0].corners[1].x, 659.0f);
    EXPECT_EQ(quads[0].corners[1].y, 1023.0f - 492);
    EXPECT_EQ(quads[0].corners[0].u, 0.0f);
    // v is 1 at the upper edge of the quad.
    EXPECT_EQ(quads[0].corners[1].v, 1.0f);
    EXPECT_EQ(quads[0].texture,
              ITextureManager::manager->getResource(cursor.GetCursorDef(MsGUI::MCATTACK_STATE)->texture));
    EXPECT_EQ(quads[0].color[0], 1.0f);
    EXPECT_EQ(quads[0].color[1], 0.0f);
    // A state whose texture did not load, or a hidden cursor, draws nothing.
    cursor.SetCursorState(MsGUI::MCGUARD_STATE);
    cursor.Draw(0.6f);
    cursor.SetCursorState(MsGUI::MCATTACK_STATE);
    cursor.ShowCursor(0);
    cursor.Draw(0.6f);
    // The sink was not emptied, so the one quad is still the first draw's, and the two draws since
    // then added none.
    EXPECT_EQ(sink.of("screenQuad").size(), 1u);
}

// The generated art, copied into the run tree in lower case, is found under
// the names the cursor asks for.
TEST(Cursor, LoadsTheGeneratedArt) {
    RunTree tree;
    MemoryRenderer r;
    const std::string folder = "data/resources/textures/interface/icons/cursors/";
    for (const char* name : {"cursor.dds", "target.dds"}) {
        std::ifstream in(std::string(VX_SOURCE_DIR "/") + folder + name, std::ios::binary);
        ASSERT_TRUE(in) << name << " is made by tools/assetgen";
        std::stringstream bytes;
        bytes << in.rdbuf();
        tree.write(folder + name, bytes.str());
    }
    // Built after the files are written, because nothing here calls InitCursorState: the cursor
    // loads its art by itself.
    MCursor cursor(nullptr);
    struct Case {
        MsGUI::MCURSOR_STATE state;
        int size;
    };
    for (Case c : {Case{MsGUI::MCNORMAL_STATE, 32}, Case{MsGUI::MCATTACK_STATE, 64},
                   Case{(MsGUI::MCURSOR_STATE)8, 64}}) {
        ITexture* t = ITextureManager::manager->getResource(cursor.GetCursorDef(c.state)->texture);
        ASSERT_NE(t, nullptr) << c.state;
        // The width tells the two pieces of art apart, so a state given the wrong one is noticed.
        EXPECT_EQ(t->getInfo().width, c.size);
    }
}

TEST(Cursor, LuaFunctionsAndConstants) {
    LuaScript& L = GlobalScript;
    L.Reset(true);
    // Kept to be put back at the end, because the rig's cursor dies with this test.
    MCursor* saved = globalCursor;
    // Without a cursor every function still answers.
    globalCursor = nullptr;
    MCursor::RegisterLuaFunctions();
    EXPECT_EQ(L.DoString("x, y, w = mGetCursorPosition() mShowCursor(1) mCursorMoving(nil)\n"
                         "moved = mIsMouseMoved()"),
              0);
    EXPECT_EQ(L.GetGlobal("x").ToNumber(), 0);
    // A value read from a global stays on the Lua stack until it is popped, so each read is paired
    // with a Pop.
    L.Pop();

    CursorRig rig;
    globalCursor = &rig.cursor;
    rig.cursor.SetPosition(300, 400, 0);
    // The mouse stands still and just the wheel turns, which is still reported as moved.
    rig.frame(0, 0, 240);
    EXPECT_EQ(
        L.DoString(
            "x, y, w = mGetCursorPosition()\n"
            "mSetCursorPosition(1, 2) mInitCursorState(1)\n"
            "moved = mIsMouseMoved()\n"
            "k = MCNORMAL_STATE + MCMOVE_STATE * 10 + MCDIPLOMAT_ASSIST * 100 + MCHARVEST_STATE * 1000"),
        0);
    struct Expect {
        const char* name;
        double value;
    };
    // In k each constant has its own decimal place: 0, 1, 7 and 5 add up to 5710, so a wrong one
    // can be told from the others.
    for (Expect e : {Expect{"x", 300}, Expect{"y", 400}, Expect{"w", 240}, Expect{"moved", 1},
                     Expect{"k", 0 + 10 + 700 + 5000}}) {
        EXPECT_EQ(L.GetGlobal(e.name).ToNumber(), e.value) << e.name;
        L.Pop();
    }
    EXPECT_EQ(rig.x(), 300.0f) << "mSetCursorPosition does nothing";

    EXPECT_EQ(L.DoString("mCursorMoving(nil) mShowCursor(nil)"), 0);
    EXPECT_EQ(rig.cursor.IsMovable(), 0);
    EXPECT_EQ(rig.cursor.IsVisible(), 0);
    // Lua counts 0 as true, so mShowCursor(0) shows the cursor; scripts have to pass nil to hide
    // it.
    EXPECT_EQ(L.DoString("mCursorMoving(1) mShowCursor(0)"), 0);
    EXPECT_EQ(rig.cursor.IsMovable(), 1);
    EXPECT_EQ(rig.cursor.IsVisible(), 1) << "any value but nil is true";
    rig.frame(0, 0);
    EXPECT_EQ(L.DoString("moved = mIsMouseMoved()"), 0);
    // Without motion the answer is nil and not 0, since a script would take 0 for true.
    EXPECT_TRUE(L.GetGlobal("moved").IsNil());
    L.Pop();

    const std::string showError =
        "ShowCursor: incorrect argument count: expected object (bool {TRUE or FALSE}) ";
    const std::string movingError =
        "CursorMoving: incorrect argument count: expected object (bool {TRUE or FALSE}) ";
    EXPECT_NE(luaErrorOf("mShowCursor()").find(showError), std::string::npos);
    // Too many arguments fail like too few, with the same message.
    EXPECT_NE(luaErrorOf("mShowCursor(1, 2)").find(showError), std::string::npos);
    EXPECT_NE(luaErrorOf("mCursorMoving()").find(movingError), std::string::npos);
    globalCursor = saved;
    L.Reset(true);
}

} // namespace
