// The ring cursor's animation, size and drawing rule, and the selection
// rectangle with its Lua functions.
#include "ViewFixture.h"

#include "../../../dll_Engine/gui/tests/GuiFixtures.h"

#include "LuaChecks.h"
#include "lua/LuaScript.h"
#include "gui/MCursor.h"
#include "interface/MCursor3d.h"
#include "interface/SelectionRectangle.h"

#include <gtest/gtest.h>

using namespace MsGUI;
using MMath::MVector3;

namespace {

// Checks the two rings that mark a move on the ground and the rectangle dragged to select units.
// The first tests step a bare cursor with advance() and confirmMove(), whose countdown sets both
// the turning direction and the shrinking. The drawing test aims a camera and records the draw
// calls, and the rectangle tests drive one shared instance from C++ and from Lua. The global mouse
// cursor and that rectangle outlive a single test, so the fixtures restore the one and reset the
// other.
TEST(MoveCursorTest, AConfirmationReversesTheRingsForFiveTicks) {
    MCursor3d cursor;
    EXPECT_EQ(cursor.getConfirmCountdown(), 6) << "a first confirmation runs after construction";
    // Six advances use up the countdown that a new cursor starts with, so that what follows is
    // measured while idle.
    for (int i = 0; i < 6; ++i)
        cursor.advance();
    EXPECT_EQ(cursor.getConfirmCountdown(), 0);
    cursor.advance();
    const float inner = cursor.getInnerAngle(), outer = cursor.getOuterAngle();
    cursor.advance();
    EXPECT_FLOAT_EQ(cursor.getInnerAngle(), inner - 1.5f) << "idle: the inner ring turns back";
    EXPECT_FLOAT_EQ(cursor.getOuterAngle(), outer + 3.5f);

    cursor.confirmMove();
    for (int i = 0; i < 5; ++i) {
        const float before = cursor.getOuterAngle();
        cursor.advance();
        float turned = cursor.getOuterAngle() - before;
        // Turning back past 0 wraps the angle: from 2 it goes to 358.5, a difference of 356.5, and
        // taking off 360 gives the real step of -3.5.
        if (turned > 180.0f)
            turned -= 360.0f;
        EXPECT_FLOAT_EQ(turned, -3.5f) << "confirming, tick " << i;
    }
    cursor.advance();
    EXPECT_EQ(cursor.getConfirmCountdown(), 0) << "the sixth advance ends it";
    // Idle, this turns the inner ring by 600 degrees and the outer by 1400, so both have to wrap.
    for (int i = 0; i < 400; ++i)
        cursor.advance();
    EXPECT_GE(cursor.getInnerAngle(), 0.0f);
    EXPECT_LT(cursor.getInnerAngle(), 360.0f);
    EXPECT_LE(cursor.getOuterAngle(), 360.0f);
}

TEST(MoveCursorTest, TheRingsScaleWithTheCameraHeightAndShrinkWhileConfirming) {
    MCursor3d cursor;
    // A new cursor is still confirming, and the sizes below are wanted without the shrink.
    for (int i = 0; i < 6; ++i)
        cursor.advance();
    // Size does not grow in step with height: against 26 at 500, four times the height gives twice
    // the size and a fifth gives half.
    EXPECT_FLOAT_EQ(cursor.halfSize(2000.0f, 0.0f), 52.0f);
    EXPECT_FLOAT_EQ(cursor.halfSize(100.0f, 0.0f), 13.0f);
    EXPECT_FLOAT_EQ(cursor.halfSize(500.0f, 0.0f), 26.0f);
    EXPECT_FLOAT_EQ(cursor.halfSize(500.0f, 0.5f), 26.0f) << "idle: no shrink";
    cursor.confirmMove();
    EXPECT_FLOAT_EQ(cursor.halfSize(500.0f, 0.0f), 26.0f);
    // While confirming, the second argument shrinks the rings: 3.0 brings 26 down to 20.8, and 0
    // leaves the full size.
    EXPECT_FLOAT_EQ(cursor.halfSize(500.0f, 3.0f), 26.0f * 0.8f);
}

class CursorDrawTest : public ViewTest {
protected:
    void SetUp() override {
        ViewTest::SetUp();
        saved = globalCursor;
        // The fixture's own cursor stands in as the global one. It dies with the fixture, so
        // TearDown must put the saved pointer back.
        globalCursor = &mouse;
        // The camera looks from (0, 600, 900) straight at the origin, which is why the ring
        // position is later compared with zero.
        place(MVector3(0, 600, 900), MVector3(0, -600, -900));
    }
    void TearDown() override {
        globalCursor = saved;
        ViewTest::TearDown();
    }
    MCursor mouse{nullptr};
    MCursor* saved = nullptr;
};

TEST_F(CursorDrawTest, TheRingsLieOnTheGroundOnlyInTheMoveStateOverThePlayArea) {
    guitest::RecordingSink sink;
    MCursor3d* cursor = gui->GetMoveCursor();
    mouse.SetPosition(640, 512, 0);
    mouse.SetCursorState(MCNORMAL_STATE);
    cursor->draw3dCursor();
    EXPECT_TRUE(sink.ops.empty()) << "not in the move state";

    mouse.SetCursorState(MCMOVE_STATE);
    cursor->draw3dCursor();
    const std::vector<guitest::Op> rings = sink.of("quad3");
    ASSERT_EQ(rings.size(), 2u);
    // A vertex takes five floats, the position and then the texture coordinates, so index 3 is the
    // first vertex's u and 5 * i + 1 is the y of vertex i.
    EXPECT_FLOAT_EQ(rings[0].xy[3], 0.0f) << "inner ring: the left half";
    EXPECT_FLOAT_EQ(rings[1].xy[3], 0.5f) << "outer ring: the right half";
    for (const guitest::Op& r : rings)
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(r.xy[5 * i + 1], 0.0f) << "in the plane y = 0";
    const std::vector<guitest::Op> moves = sink.of("translate");
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_LT(MVector3(moves[0].xy[0], moves[0].xy[1], moves[0].xy[2]).Length(), 2.0f)
        << "at the ground point under the cursor";
    EXPECT_EQ(sink.of("rotate").size(), 2u);
    EXPECT_TRUE(rings[0].blend);

    // Over the sky: no ground point inside the play area.
    sink.ops.clear();
    mouse.SetPosition(640, 10, 0);
    cursor->draw3dCursor();
    EXPECT_TRUE(sink.ops.empty());
    gui->ReleaseResources();
}

class SelectionTest : public InterfaceTest {
protected:
    void SetUp() override {
        InterfaceTest::SetUp();
        rect = SelectionRectangle::Instance();
        // The instance is shared, so a drag left over from an earlier test must be dropped.
        rect->Reset();
        // Lua reports its errors through _ALERT, and recording them lets a test read the text.
        GlobalScript.Register("_ALERT", luachecks::recordAlert);
        luachecks::alerts().clear();
        rect->RegisterLuaFunctions(GlobalScript);
    }
    SelectionRectangle* rect = nullptr;
};

TEST_F(SelectionTest, ADragSpansFromItsStartAndResizeNeedsAStart) {
    MRectangle r;
    rect->Resize(MPoint(100, 100));
    rect->GetRect(r);
    EXPECT_EQ(r.right - r.left, 0) << "no drag, no change";
    rect->Start(MPoint(200, 300));
    EXPECT_TRUE(rect->IsActive());
    rect->Resize(MPoint(150, 400));
    EXPECT_EQ(rect->GetRect(r), 1);
    // The drag went left and down from (200, 300), and the corners come back in order: 150 is the
    // left side and the start's 200 the right.
    EXPECT_EQ(r.left, 150);
    EXPECT_EQ(r.right, 200);
    EXPECT_EQ(r.top, 300);
    EXPECT_EQ(r.bottom, 400);
    rect->End(MPoint(260, 310));
    EXPECT_FALSE(rect->IsActive());
    rect->GetRect(r);
    // End also sets the final corner, still measured from the start at 200, and not from the last
    // Resize.
    EXPECT_EQ(r.right, 260);
    EXPECT_EQ(r.bottom, 310);
    // Reset accepts any of these extra arguments without complaint and clears the start point
    // along with the rectangle.
    luachecks::run("mResetSelection(1, 2, 3)");
    rect->GetRect(r);
    EXPECT_EQ(r.right, 0);
    EXPECT_EQ(rect->startX, 0);
}

TEST_F(SelectionTest, TheLuaFunctionsTakeTwoNumbers) {
    luachecks::run("mStartSelection(10, 20)");
    EXPECT_FALSE(rect->IsActive()) << "the input code starts a drag itself";
    rect->Start(MPoint(10, 20));
    // Lua numbers are cut to whole pixels and not rounded: 30.9 becomes 30.
    luachecks::run("mResizeSelection(30.9, 40.2)");
    MRectangle r;
    rect->GetRect(r);
    EXPECT_EQ(r.right, 30);
    EXPECT_EQ(r.bottom, 40);
    luachecks::run("mEndSelection(50, 60)");
    EXPECT_FALSE(rect->IsActive());

    // One argument too few, one too many and none at all: each is refused with the function's own
    // name in the message.
    struct Case {
        const char* call;
        const char* error;
    } cases[] = {{"mStartSelection(1)", "mStartSelection: incorrect argument count: x,y"},
                 {"mResizeSelection(1, 2, 3)", "mResizeSelection: incorrect argument count: x,y"},
                 {"mEndSelection()", "mEndSelection: incorrect argument count: x,y"}};
    for (const Case& c : cases) {
        luachecks::alerts().clear();
        EXPECT_NE(GlobalScript.DoString(c.call), 0) << c.call;
        EXPECT_NE(luachecks::alerts().find(c.error), std::string::npos)
            << c.call << ": " << luachecks::alerts();
    }
}

} // namespace
