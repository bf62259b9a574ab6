/*
 * Pins down the arithmetic of the GUI's value types with worked numbers: points, integer
 * rectangles, textured quads and the draw data's value slots. Rectangles are checked by their four
 * edges, mostly in top-down coordinates, with truncation at each division or float conversion.
 * Quads take such rectangles and hold float corners with y measured up from the bottom of a
 * 1024-high space. Each test builds its own objects, but several apply changes in sequence to one
 * object, so their expectations depend on the order of the steps.
 */
#include "gui/MDrawData.h"
#include "gui/MPoint.h"
#include "gui/MQuad2D.h"
#include "gui/MRectangle.h"

#include <gtest/gtest.h>

using namespace MsGUI;

namespace {

// Takes right and bottom edges, where the four-argument constructor takes a width and height. That
// allows negative sizes, and lets a rectangle stand for four separate padding amounts.
MRectangle edges(int l, int t, int r, int b) {
    MRectangle out;
    out.SetRectWithPoints(l, t, r, b);
    return out;
}

void expectEdges(const MRectangle& r, int l, int t, int rt, int b) {
    EXPECT_EQ(r.left, l);
    EXPECT_EQ(r.top, t);
    EXPECT_EQ(r.right, rt);
    EXPECT_EQ(r.bottom, b);
}

} // namespace

TEST(GuiPoint, ArithmeticLeavesTheOperands) {
    const MPoint p(3, -4);
    EXPECT_EQ(p + MPoint(1, 1), MPoint(4, -3));
    EXPECT_EQ(p - MPoint(1, 1), MPoint(2, -5));
    // The point is const, so MovePoint has to return the shifted point: (3 + 10, -4 + 20) = (13,
    // 16).
    EXPECT_EQ(p.MovePoint(10, 20), MPoint(13, 16));
    EXPECT_EQ(p, MPoint(3, -4));
    MPoint q;
    EXPECT_EQ(q, MPoint(0, 0));
    q.Set(7, 8);
    EXPECT_EQ(q, MPoint(7, 8));
}

TEST(GuiRectangle, ConstructionAndQueries) {
    const MRectangle r(10, 20, 30, 40);
    expectEdges(r, 10, 20, 40, 60);
    EXPECT_EQ(r.GetWidth(), 30);
    EXPECT_EQ(r.GetHeight(), 40);
    EXPECT_EQ(r.GetBRPosition(), MPoint(40, 60));
    EXPECT_EQ(MRectangle(0, 0, 5, 5).GetCenterX(), 2);
    // Truncation toward zero on a negative width.
    EXPECT_EQ(edges(0, 0, -5, -5).GetCenterX(), -2);
    expectEdges(MRectangle(), 0, 0, 0, 0);
}

// The left and top edges belong to a rectangle, the right and bottom edges do not. With x 10 and
// width 10 the columns inside are 10 to 19, so 19 hits and 20 misses.
TEST(GuiRectangle, HitTestsAreHalfOpen) {
    const MRectangle r(10, 10, 10, 10);
    struct Case {
        int x, y;
        bool inside;
    };
    const Case cases[] = {{10, 10, true},  {19, 19, true}, {20, 15, false},
                          {15, 20, false}, {9, 15, false}, {15, 9, false}};
    for (const Case& c : cases) {
        const MPoint p(c.x, c.y);
        EXPECT_EQ(r.PointInRect(&p), c.inside) << c.x << "," << c.y;
    }
    const MPoint origin(0, 0);
    EXPECT_FALSE(MRectangle().PointInRect(&origin)) << "an empty rectangle contains nothing";
    EXPECT_FALSE(r.PointInRect(nullptr));

    // Flipping swaps the sense of the vertical edges: top becomes 1024 - 0 = 1024 and bottom 1024
    // - 1024 = 0. The GL hit test therefore includes the bottom edge at y 0 and excludes the top
    // edge at 1024.
    const MRectangle gl = MRectangle(0, 0, 1280, 1024).InvertToGlRect();
    expectEdges(gl, 0, 1024, 1280, 0);
    EXPECT_TRUE(gl.PointInGLRect(MPoint(0, 0)));
    EXPECT_FALSE(gl.PointInGLRect(MPoint(0, 1024)));
    EXPECT_FALSE(gl.PointInGLRect(MPoint(1280, 0)));

    // Any corner inside counts; a rectangle touching only the far edges does not.
    EXPECT_TRUE(r.RectInRect(MRectangle(15, 15, 100, 100)));
    EXPECT_TRUE(r.RectInRect(MRectangle(0, 0, 11, 11)));
    EXPECT_FALSE(r.RectInRect(MRectangle(20, 20, 5, 5)));
    EXPECT_FALSE(r.RectInRect(MRectangle(0, 0, 100, 100))) << "only corners are tested";
}

// The result keeps the 30 x 40 size and lies outside the original, sharing one edge: on the left
// it spans 100 - 30 = 70 to 100. A value that names no side, such as 7, gives back the same edges.
TEST(GuiRectangle, AlignedRectanglesTouchTheNamedSide) {
    const MRectangle r(100, 200, 30, 40);
    struct Case {
        int k;
        int l, t, rt, b;
    };
    const Case cases[] = {{RECT_ALIGN_LEFT, 70, 200, 100, 240},
                          {RECT_ALIGN_RIGHT, 130, 200, 160, 240},
                          {RECT_ALIGN_TOP, 100, 160, 130, 200},
                          {RECT_ALIGN_BOTTOM, 100, 240, 130, 280},
                          {7, 100, 200, 130, 240}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.k);
        expectEdges(r.GetAlignedRect((RECT_ALIGNMENTS)c.k), c.l, c.t, c.rt, c.b);
    }
}

// Each y is measured from the source's bottom before scaling. In the second case the edges 0 and
// 512 of 1024 become 1024 - 512 = 512 and 1024 - 0 = 1024, which halve to top 256 and bottom 512.
// A zero source width or height returns the rectangle unchanged, neither flipped nor scaled.
TEST(GuiRectangle, TransformCoordinateFlipsAndScalesInIntegers) {
    struct Case {
        MRectangle in;
        int srcW, srcH, dstW, dstH;
        int l, t, r, b;
    };
    const Case cases[] = {
        {MRectangle(0, 0, 1280, 1024), 1280, 1024, 640, 512, 0, 0, 640, 512},
        {MRectangle(0, 0, 1280, 512), 1280, 1024, 640, 512, 0, 256, 640, 512},
        // The products come before the truncating division.
        {MRectangle(1, 1, 1, 1), 3, 3, 2, 2, 0, 0, 1, 1},
        {MRectangle(5, 5, 10, 10), 0, 1024, 640, 512, 5, 5, 15, 15},
        {MRectangle(5, 5, 10, 10), 1280, 0, 640, 512, 5, 5, 15, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.srcW);
        expectEdges(c.in.TransformCoordinate(c.srcW, c.srcH, c.dstW, c.dstH), c.l, c.t, c.r, c.b);
    }
}

// Every step starts from the edges the previous one left, so reordering them changes the expected
// numbers. The position setters keep the size: putting the right edge at 100 with width 30 moves
// the left edge to 70.
TEST(GuiRectangle, ChangesMoveTheEdgesTheyName) {
    MRectangle r(10, 20, 30, 40);
    r.SetPositionRX(100);
    expectEdges(r, 70, 20, 100, 60);
    r.SetPositionBY(100);
    expectEdges(r, 70, 60, 100, 100);
    r.SetPosition(0, 0);
    expectEdges(r, 0, 0, 30, 40);
    r.MoveRect(-5, 5);
    expectEdges(r, -5, 5, 25, 45);
    r.SetSize(10, 10);
    expectEdges(r, -5, 5, 5, 15);
    // The integer version adds pixels instead of multiplying: each side moves out by 2
    // horizontally and 3 vertically, so -5..5 becomes -7..7 and 5..15 becomes 2..18.
    r.ScaleRecti(2, 3);
    expectEdges(r, -7, 2, 7, 18);

    MRectangle c(0, 0, 5, 5);
    // Half of the odd width truncates, 5 / 2 = 2, so the left edge lands at 10 - 2 = 8 and the
    // right at 13.
    c.SetCenterX(10);
    expectEdges(c, 8, 0, 13, 5);
    c.SetCenterY(-10);
    expectEdges(c, 8, -12, 13, -7);

    MRectangle f = edges(0, 0, 100, 50);
    f.SetWidthFromRight(30.7f);
    EXPECT_EQ(f.left, 69) << "100 - 30.7 truncated";
    f.SetHeightFromBottom(60.5f);
    EXPECT_EQ(f.top, -10) << "50 - 60.5 truncated toward zero";

    MRectangle p = edges(0, 0, 100, 100);
    // Despite its name this changes the rectangle itself, moving each edge inwards by its own
    // padding: right is 100 - 3 = 97 and bottom 100 - 4 = 96.
    p.GetPaddedRect(edges(1, 2, 3, 4));
    expectEdges(p, 1, 2, 97, 96);
}

// Only the old top-left corner takes part. Setting (2, 3) against (10, 10) swaps the corners,
// which keeps left <= right and top <= bottom; the earlier corner (30, 40) is forgotten.
TEST(GuiRectangle, BottomRightIsNormalisedAgainstTheOldCorner) {
    MRectangle r(10, 10, 5, 5);
    r.SetBRPosition(MPoint(30, 40));
    expectEdges(r, 10, 10, 30, 40);
    r.SetBRPosition(MPoint(2, 3));
    expectEdges(r, 2, 3, 10, 10);
}

// The offset of each edge is truncated, not the edge. Factor 0.5 on size 10 gives 2.5, cut to 2,
// hence 2..8, where truncating the right edge would give 7. A negative factor pulls the edges in
// by as much as its positive twin pushes them out: -2 moves each by 5 and the box collapses to the
// point 5.
TEST(GuiRectangle, ScaleRectfGrowsAboutTheCentre) {
    struct Case {
        float sx, sy;
        int l, t, r, b;
    };
    const Case cases[] = {{2, 2, -5, -5, 15, 15},
                          {-2, -2, 5, 5, 5, 5},
                          {1, 1, 0, 0, 10, 10},
                          {1.15f, 0.5f, 0, 2, 10, 8},
                          {0.5f, -1.5f, 2, 2, 8, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sx);
        MRectangle r(0, 0, 10, 10);
        r.ScaleRectf(c.sx, c.sy);
        expectEdges(r, c.l, c.t, c.r, c.b);
    }
}

// Padding shrinks the outer box to 10..190 by 5..85 first. Centring then gives 10 + (180 - 51) / 2
// = 74 across and 5 + (80 - 21) / 2 = 34 down. The other axis keeps its 50, and values outside the
// enumeration move nothing.
TEST(GuiRectangle, AlignPlacesOneAxisInThePaddedBox) {
    const MRectangle outer(0, 0, 200, 100);
    const MRectangle pad = edges(10, 5, 10, 15);
    struct Case {
        int a;
        int l, t;
    };
    // A 51 x 21 box: odd remainders truncate.
    const Case cases[] = {{TEXT_ALIGN_LEFT, 10, 50},
                          {TEXT_ALIGN_HCENTER, 74, 50},
                          {TEXT_ALIGN_RIGHT, 139, 50},
                          {TEXT_ALIGN_TOP, 50, 5},
                          {TEXT_ALIGN_VCENTER, 50, 34},
                          {TEXT_ALIGN_BOTTOM, 50, 64},
                          {6, 50, 50},
                          {-1, 50, 50}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a);
        MRectangle r(50, 50, 51, 21);
        r.Align(outer, pad, (TEXT_ALIGMENT)c.a);
        expectEdges(r, c.l, c.t, c.l + 51, c.t + 21);
    }
}

// Corners run top-left, bottom-left, bottom-right, top-right. The y values are 1024 - 20 = 1004
// and 1024 - 60 = 964. A null rectangle leaves the quad as it was.
TEST(GuiQuad, PositionsAreFlippedToGlSpace) {
    MQuad2D q;
    q.SetTextureRect(0.1f, 0.9f, 0.8f, 0.2f);
    const MRectangle r(10, 20, 30, 40);
    q.SetQuadRectangle(&r);
    const float expected[4][4] = {
        {10, 1004, 0.1f, 0.9f}, {10, 964, 0.1f, 0.2f}, {40, 964, 0.8f, 0.2f}, {40, 1004, 0.8f, 0.9f}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(q.v[i].x, expected[i][0]) << i;
        EXPECT_FLOAT_EQ(q.v[i].y, expected[i][1]) << i;
        EXPECT_FLOAT_EQ(q.v[i].u, expected[i][2]) << i;
        EXPECT_FLOAT_EQ(q.v[i].v, expected[i][3]) << i;
    }
    MQuad2D same = q;
    q.SetQuadRectangle(nullptr);
    EXPECT_FLOAT_EQ(q.v[0].y, same.v[0].y);
}

TEST(GuiQuad, TextureRectanglesInPixels) {
    MQuad2D q;
    const MPoint size(64, 32);
    // An all-zero rectangle selects the whole texture, with v running from 1 at the top to 0 at
    // the bottom.
    const MRectangle whole;
    q.SetTextureRect(&whole, &size);
    EXPECT_FLOAT_EQ(q.v[0].u, 0);
    EXPECT_FLOAT_EQ(q.v[0].v, 1);
    EXPECT_FLOAT_EQ(q.v[2].u, 1);
    EXPECT_FLOAT_EQ(q.v[2].v, 0);

    // Pixels are divided by the texture size and v is flipped: u is 16 / 64 = 0.25 to 48 / 64 =
    // 0.75, v is 1 - 8 / 32 = 0.75 down to 1 - 24 / 32 = 0.25.
    const MRectangle part(16, 8, 32, 16);
    q.SetTextureRect(&part, &size);
    EXPECT_FLOAT_EQ(q.v[0].u, 0.25f);
    EXPECT_FLOAT_EQ(q.v[0].v, 0.75f);
    EXPECT_FLOAT_EQ(q.v[1].v, 0.25f);
    EXPECT_FLOAT_EQ(q.v[3].u, 0.75f);

    // A rectangle at the origin with a size is not the whole-texture one.
    const MRectangle corner(0, 0, 32, 0);
    q.SetTextureRect(&corner, &size);
    EXPECT_FLOAT_EQ(q.v[2].u, 0.5f);
    EXPECT_FLOAT_EQ(q.v[2].v, 1.0f);

    // No size: nothing to divide by, nothing changes.
    const MPoint none(0, 32);
    q.SetTextureRect(&part, &none);
    EXPECT_FLOAT_EQ(q.v[2].u, 0.5f);
    q.SetTextureRect(nullptr, &size);
    EXPECT_FLOAT_EQ(q.v[2].u, 0.5f);
}

TEST(GuiQuad, DefaultQuadRepeatsTheTexture) {
    MQuad2D q;
    q.DeafultQuad();
    EXPECT_FLOAT_EQ(q.v[0].x, 0);
    EXPECT_FLOAT_EQ(q.v[0].y, 1024);
    EXPECT_FLOAT_EQ(q.v[2].x, 100);
    EXPECT_FLOAT_EQ(q.v[2].y, 924);
    EXPECT_FLOAT_EQ(q.v[2].u, 3.125f);
    EXPECT_FLOAT_EQ(q.v[2].v, 1.0f - 3.125f);
}

TEST(GuiQuad, ScaleAboutTheCentreKeepsTextureCoordinates) {
    MQuad2D q;
    q.DeafultQuad();
    // The centre is (50, 974). Half sizes of 50 become 100 and 25, giving x from -50 to 150 and y
    // from 949 to 999.
    q.Scale(MMath::MVector2(2.0f, 0.5f));
    EXPECT_FLOAT_EQ(q.v[0].x, -50);
    EXPECT_FLOAT_EQ(q.v[0].y, 999);
    EXPECT_FLOAT_EQ(q.v[2].x, 150);
    EXPECT_FLOAT_EQ(q.v[2].y, 949);
    EXPECT_FLOAT_EQ(q.v[1].x, -50);
    EXPECT_FLOAT_EQ(q.v[1].y, 949);
    EXPECT_FLOAT_EQ(q.v[3].x, 150);
    EXPECT_FLOAT_EQ(q.v[3].y, 999);
    EXPECT_FLOAT_EQ(q.v[2].u, 3.125f);
}

// Index 5 is the last slot. Writes just beyond either end are dropped, and reads there give 0
// instead of touching memory outside the array.
TEST(GuiDrawData, IndicesOutsideTheSixValuesAreIgnored) {
    MDrawData d;
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(d.GetData(i), 0.0f);
    d.SetData(1.5f, 5);
    d.SetData(9.0f, 6);
    d.SetData(9.0f, -1);
    EXPECT_EQ(d.data[5], 1.5f);
    EXPECT_EQ(d.GetData(6), 0.0f);
    EXPECT_EQ(d.GetData(-1), 0.0f);
}
