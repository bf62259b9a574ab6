/*
 * Tests how one GUI element turns its behaviour number, state, textures, colours and rectangles
 * into draw calls. A recording sink stands in for the renderer, and the tests compare the recorded
 * quads, lines and viewport changes with numbers worked out by hand. GUI rectangles are left, top,
 * width and height on a 1280 by 1024 plane with y pointing down; recorded corners have y pointing
 * up, so a GUI y becomes 1024 - y. Behaviour picks what is drawn, the mapping type picks plain or
 * sliced texturing, and state picks a colour or a strip frame.
 */
#include "gui/MControlStateTime.h"
#include "gui/MGraphicElement.h"

#include "GuiFixtures.h"
#include "graphics/memory/MemoryTexture.h"

#include <gtest/gtest.h>

using namespace MsGUI;
using guitest::Op;

namespace {

class GraphicElement : public ::testing::Test {
protected:
    // Both callbacks are static and shared by all elements, so one left behind by a test would
    // change how later tests draw.
    void TearDown() override {
        MGraphicElement::OwnerScale = nullptr;
        MGraphicElement::ActiveGroupID = nullptr;
    }
    // An element over one texture of that size, drawn at rect.
    MGraphicElement element(int behaviour, ResourceHandle<ITexture> tex, const MRectangle& rect) {
        MGraphicElement e;
        e.SetBehaviour(behaviour);
        if (!tex.isNull())
            e.m_Textures.push_back(tex);
        e.SetControlRect(rect, nullptr);
        // The refresh comes last because it works from the behaviour, textures and rectangle set
        // before it.
        e.RefreshElement();
        return e;
    }
    std::vector<Op> quads() const { return sink.of("quad"); }

    guitest::TextureFixture textures;
    guitest::RecordingSink sink;
};

// Corners run top left, bottom left, bottom right, top right for an ordinary quad. With y pointing
// up, the top edge has the larger y, and a texture's top edge has v = 1.
void expectCorner(const GuiDrawSink::Vertex& v, float x, float y, float u, float t) {
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
    EXPECT_FLOAT_EQ(v.u, u);
    EXPECT_FLOAT_EQ(v.v, t);
}

void expectColor(const Op& op, float r, float g, float b, float a) {
    EXPECT_FLOAT_EQ(op.color[0], r);
    EXPECT_FLOAT_EQ(op.color[1], g);
    EXPECT_FLOAT_EQ(op.color[2], b);
    EXPECT_FLOAT_EQ(op.color[3], a);
}

int drawnByProcedure = 0;
void procedure(MGraphicElement*) {
    ++drawnByProcedure;
}

} // namespace

TEST_F(GraphicElement, NewElementsAndSetUp) {
    MGraphicElement e;
    EXPECT_EQ(e.GetTMapType(), CTMAP_DEFAULT);
    EXPECT_EQ(e.GetBehaivoir(), CB_TEXTURED);
    EXPECT_EQ(e.m_SkinScaleX, 2.0f);
    EXPECT_EQ(e.m_Color.r, 1.0f);
    EXPECT_TRUE(e.GetTexture(0).isNull());
    // Each axis is checked by itself and takes positive values only: (0, 3) changes just Y, and
    // (-1, 0) changes neither.
    e.SetSkinScale(0, 3);
    EXPECT_EQ(e.m_SkinScaleX, 2.0f);
    EXPECT_EQ(e.m_SkinScaleY, 3.0f);
    e.SetSkinScale(-1, 0);
    EXPECT_EQ(e.m_SkinScaleY, 3.0f);

    e.SetTMapType(CTMAP_SKIN9);
    e.SetRenderFunction(nullptr);
    EXPECT_EQ(e.GetBehaivoir(), CB_TEXTURED);
    // A real callback switches the behaviour to custom and drops the nine-slice mapping; the null
    // one before it left the behaviour alone.
    e.SetRenderFunction(procedure);
    EXPECT_EQ(e.GetBehaivoir(), CB_CUSTOM);
    EXPECT_EQ(e.GetTMapType(), CTMAP_DEFAULT);
    drawnByProcedure = 0;
    e.Draw();
    e.DrawCallbackRender();
    // Draw reaches the callback through the custom behaviour and DrawCallbackRender calls it
    // directly, which makes two calls.
    EXPECT_EQ(drawnByProcedure, 2);

    // Draw data by index; outside the six values nothing is stored.
    e.SetDrawData(0.5f, 3);
    e.SetDrawData(9.0f, 6);
    e.SetDrawData(9.0f, -1);
    EXPECT_EQ(e.GetDrawData(3), 0.5f);
    EXPECT_EQ(e.GetDrawData(6), 0.0f);
    EXPECT_EQ(e.GetDrawData(-1), 0.0f);
}

TEST_F(GraphicElement, ConstructedFromOneTexture) {
    ResourceHandle<ITexture> t = textures.make("glyph", 32, 16);
    MRectangle r(8, 0, 8, 8);
    MColor c(0.2f, 0.4f, 0.6f, 0.8f);
    MGraphicElement e(t, &r, &c);
    EXPECT_EQ(e.GetTextureNumber(), 1);
    EXPECT_EQ(e.GetTexture(0), t);
    EXPECT_EQ(e.m_StateColors.size(), 1u);
    EXPECT_FLOAT_EQ(e.m_Color.b, 0.6f);
    // The rectangle starts at pixel 8 of 32 and is 8 wide, so u runs from 0.25 to 0.5. Its height
    // of 8 out of 16 gives the 0.5 for v.
    EXPECT_FLOAT_EQ(e.m_Quad.v[0].u, 0.25f);
    EXPECT_FLOAT_EQ(e.m_Quad.v[2].u, 0.5f);
    EXPECT_FLOAT_EQ(e.m_Quad.v[2].v, 0.5f);

    // A copy takes the look, not the owner's values.
    e.m_Opacity = 0.5f;
    e.SetDrawData(1.0f, 0);
    e.SetControlRect(MRectangle(1, 2, 3, 4), nullptr);
    const MGraphicElement copy(e);
    EXPECT_EQ(copy.GetTexture(0), t);
    EXPECT_FLOAT_EQ(copy.m_Color.b, 0.6f);
    // The quad's corners are part of the look and are copied, while the control rectangle they
    // came from starts empty in the copy.
    EXPECT_FLOAT_EQ(copy.m_Quad.v[0].x, 1.0f);
    EXPECT_EQ(copy.m_Opacity, 1.0f);
    EXPECT_EQ(copy.GetDrawData(0), 0.0f);
    EXPECT_EQ(copy.m_ControlRect.GetWidth(), 0);
}

TEST_F(GraphicElement, StateReactionsByBehaviour) {
    ResourceHandle<ITexture> t = textures.make("strip", 64, 16);
    struct Case {
        int behaviour;
        bool keepsState;
        bool colour;
        float uLeft; // of the quad after SetState(1); -1 when unchanged
    };
    // Three kinds of reaction: behaviour 0 ignores the state, 1 and 3 take the state's colour, and
    // 2 and 7 move to a strip frame. Frame 1 starts a quarter of the way along for 2 and halfway
    // along for 7. The rest just remember the state.
    const Case cases[] = {{0, false, false, -1}, {1, true, true, -1},    {2, true, false, 0.25f},
                          {3, true, true, -1},   {4, true, false, -1},   {5, true, false, -1},
                          {6, true, false, -1},  {7, true, false, 0.5f}, {8, true, false, -1},
                          {9, true, false, -1},  {10, true, false, -1},  {11, true, false, -1},
                          {12, true, false, -1}, {13, true, false, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.behaviour);
        MGraphicElement e = element(c.behaviour, t, MRectangle(0, 0, 10, 10));
        // The two colours differ in green, so the green channel shows whether state 1's colour was
        // applied.
        e.m_StateColors = {MColor(1, 1, 1, 1), MColor(1, 0, 0, 1)};
        e.m_TexRects = {MRectangle(0, 0, 64, 16)};
        // A texture coordinate of -1 cannot come from a strip frame, so finding it afterwards
        // proves that the quad was left alone.
        e.m_Quad.SetTextureRect(-1, -1, -1, -1);
        e.SetState(1);
        EXPECT_EQ(e.GetState(), c.keepsState ? 1 : 0);
        EXPECT_EQ(e.m_Color.g, c.colour ? 0.0f : 1.0f);
        EXPECT_FLOAT_EQ(e.m_Quad.v[0].u, c.uLeft);
    }
}

TEST_F(GraphicElement, StripFrames) {
    ResourceHandle<ITexture> t = textures.make("strip", 64, 16);
    MGraphicElement e = element(CB_STRIP4, t, MRectangle(0, 0, 10, 10));
    e.m_TexRects = {MRectangle(0, 0, 64, 16)};
    struct Case {
        int state;
        float uLeft, uRight, alpha;
    };
    // Four frames of 16 pixels each cover a quarter of the strip. State 3 also fades alpha to 0.7,
    // and the cases after it check that alpha returns to 1. A state outside 0 to 3 shows frame 0.
    const Case cases[] = {
        {0, 0, 0.25f, 1}, {2, 0.5f, 0.75f, 1}, {3, 0.75f, 1, 0.7f}, {5, 0, 0.25f, 1}, {-2, 0, 0.25f, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        e.SetState(c.state);
        EXPECT_FLOAT_EQ(e.m_Quad.v[0].u, c.uLeft);
        EXPECT_FLOAT_EQ(e.m_Quad.v[2].u, c.uRight);
        EXPECT_FLOAT_EQ(e.m_Color.a, c.alpha);
    }
    struct RectCase {
        int index;
        int left;
    };
    // Here an index past the end gives the last frame, 3 * 16 = 48, unlike SetState, which goes
    // back to frame 0. A negative index gives frame 0.
    for (const RectCase& c : {RectCase{5, 48}, RectCase{1, 16}, RectCase{-1, 0}}) {
        const MRectangle r = e.GetTextureRect(c.index);
        EXPECT_EQ(r.left, c.left) << c.index;
        EXPECT_EQ(r.GetWidth(), 16);
    }
    e.SetBehaviour(CB_STRIP2);
    // With two frames each is 32 pixels wide, and index 5 is again held to the last one.
    EXPECT_EQ(e.GetTextureRect(5).left, 32);
    e.SetBehaviour(CB_TEXTURED);
    e.m_TexRects.push_back(MRectangle(1, 2, 3, 4));
    EXPECT_EQ(e.GetTextureRect(1).left, 1);
    EXPECT_EQ(e.GetTextureRect(7).GetWidth(), 64) << "a missing index falls back to rectangle 0";
    EXPECT_EQ(e.GetTextureRect(-1).GetWidth(), 64);
    e.m_TexRects.clear();
    // With no rectangles there is nothing to fall back to, so the answer is an empty rectangle.
    EXPECT_EQ(e.GetTextureRect(0).GetWidth(), 0);
}

TEST_F(GraphicElement, IndexedOperationsIgnoreIndicesNamingNoEntry) {
    ResourceHandle<ITexture> a = textures.make("a", 16, 16);
    ResourceHandle<ITexture> b = textures.make("b", 32, 32);
    MGraphicElement e = element(CB_GLOW, a, MRectangle(0, 0, 10, 10));
    e.m_StateColors = {MColor(1, 1, 1, 1)};
    e.m_TexRects = {MRectangle(0, 0, 16, 16)};
    e.SetTMapType(CTMAP_SKIN);

    // Each list holds one entry, so 1 is the first index past the end and -1 the first one before
    // the start.
    for (int bad : {-1, 1, 100, -100}) {
        SCOPED_TRACE(bad);
        e.SetColor(MColor(0, 0, 0, 0), bad);
        EXPECT_EQ(e.m_StateColors[0].r, 1.0f);
        EXPECT_EQ(e.m_Color.r, 1.0f);
        e.SetStateColor(bad);
        EXPECT_EQ(e.m_Color.r, 1.0f);
        e.SetImage(b, bad, nullptr);
        EXPECT_EQ(e.GetTexture(0), a);
        e.SetTextureUV(bad, MRectangle(5, 5, 5, 5));
        EXPECT_EQ(e.m_TexRects[0].left, 0);
        EXPECT_EQ(e.GetTexture(bad), a) << "the current texture";
    }
    e.SetColor(MColor(0, 0.5f, 0, 1), 0);
    // Entry 0 is the one for the current state, so changing it also changes the colour used for
    // drawing.
    EXPECT_EQ(e.m_Color.g, 0.5f);

    // A texture that does not resolve changes nothing.
    e.SetImage(ResourceHandle<ITexture>(), 0, nullptr);
    EXPECT_EQ(e.GetTexture(0), a);
    MRectangle part(0, 0, 16, 16);
    e.SetImage(b, 0, &part);
    EXPECT_EQ(e.GetTexture(0), b);
    EXPECT_EQ(e.GetTMapType(), CTMAP_DEFAULT) << "a mirrored skin becomes a plain image";
    // The 16 pixel rectangle covered all of the old texture but only half of the 32 pixel one, so
    // u has to be worked out again when the image changes.
    EXPECT_FLOAT_EQ(e.m_Quad.v[2].u, 0.5f) << "rectangle 0 over the new texture's size";
    e.SetTextureUV(0, MRectangle(0, 0, 32, 32));
    EXPECT_EQ(e.m_TexRects[0].GetWidth(), 32);
}

TEST_F(GraphicElement, ElementsWithoutTexturesDrawNothingTextured) {
    for (int behaviour : {0, 1, 2, 7, 12, 4}) {
        MGraphicElement e = element(behaviour, ResourceHandle<ITexture>(), MRectangle(0, 0, 10, 10));
        e.Draw();
        // The whole record has to be empty, not just its quads: a missing texture must not leave a
        // stray state change behind either.
        EXPECT_TRUE(sink.ops.empty()) << behaviour;
    }
}

TEST_F(GraphicElement, TexturedQuadsTakeColourAndOpacity) {
    ResourceHandle<ITexture> t = textures.make("t", 32, 32);
    MGraphicElement e = element(CB_TEXTURED, t, MRectangle(10, 20, 30, 40));
    e.m_Color = MColor(0.5f, 0.5f, 1, 0.8f);
    e.SetCurrentOpacity(0.5f);
    e.m_Quad.SetTextureRect(0, 1, 1, 0);
    e.Draw();
    ASSERT_EQ(quads().size(), 1u);
    const Op q = quads()[0];
    EXPECT_EQ(q.texture, textures.get(t));
    EXPECT_TRUE(q.blend);
    // Opacity multiplies alpha alone: 0.8 * 0.5 = 0.4, with red, green and blue passed through.
    expectColor(q, 0.5f, 0.5f, 1, 0.4f);
    // The rectangle's top of 20 becomes 1024 - 20 = 1004, its bottom of 60 becomes 964, and its
    // right edge is 10 + 30 = 40.
    expectCorner(q.corners[0], 10, 1004, 0, 1);
    expectCorner(q.corners[1], 10, 964, 0, 0);
    expectCorner(q.corners[2], 40, 964, 1, 0);
    expectCorner(q.corners[3], 40, 1004, 1, 1);
    EXPECT_EQ(sink.depth, 0);
    // Clamping stops filtering at the quad's border from blending in texels from the opposite edge
    // of the texture.
    EXPECT_EQ(static_cast<MemoryTexture*>(textures.get(t))->addressMode[0], TEXADDRESS_CLAMP_TO_EDGE);

    sink.ops.clear();
    e.SetBehaviour(CB_FLIPPED_Y);
    e.Draw();
    ASSERT_EQ(quads().size(), 1u);
    // The corners stay in place and only v swaps between top and bottom, which turns the picture
    // over.
    expectCorner(quads()[0].corners[0], 10, 1004, 0, 0);
    expectCorner(quads()[0].corners[1], 10, 964, 0, 1);
    expectCorner(quads()[0].corners[2], 40, 964, 1, 1);

    sink.ops.clear();
    e.SetBehaviour(CB_UNTEXTURED);
    e.Draw();
    ASSERT_EQ(quads().size(), 1u);
    EXPECT_EQ(quads()[0].texture, nullptr);
    expectColor(quads()[0], 0.5f, 0.5f, 1, 0.4f);
}

TEST_F(GraphicElement, OutlinesAndVideo) {
    ResourceHandle<ITexture> t = textures.make("video", 320, 240, IMAGEFORMAT_RGB);
    for (int behaviour : {CB_OUTLINE, CB_SELECTION_BOX}) {
        sink.ops.clear();
        MGraphicElement e = element(behaviour, t, MRectangle(0, 0, 10, 10));
        e.Draw();
        const auto lines = sink.of("lines");
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_TRUE(lines[0].closed);
        // Each point takes two numbers, so five points make ten.
        EXPECT_EQ(lines[0].xy.size(), 10u) << "five points, back to the first";
        EXPECT_EQ(lines[0].xy[8], lines[0].xy[0]);
        EXPECT_EQ(lines[0].width, behaviour == CB_OUTLINE ? 1.0f : 1.5f);
        EXPECT_EQ(lines[0].texture, nullptr);
    }
    sink.ops.clear();
    MGraphicElement video = element(CB_VIDEO, t, MRectangle(0, 0, 320, 240));
    video.Draw();
    const auto screen = sink.of("screenQuad");
    ASSERT_EQ(screen.size(), 1u);
    EXPECT_TRUE(screen[0].replace);
    EXPECT_EQ(screen[0].texture, textures.get(t));
    // This call records just two corners, lower left and upper right: the video's bottom is 1024 -
    // 240 = 784 and its top 1024.
    expectCorner(screen[0].corners[0], 0, 784, 0, 0);
    expectCorner(screen[0].corners[1], 320, 1024, 1, 1);
}

TEST_F(GraphicElement, NineSliceShowsWhatFits) {
    ResourceHandle<ITexture> t = textures.make("frame", 96, 96);
    // Borders take 64 units along each axis. At 200 by 100 a middle remains both ways, giving 3 *
    // 3 pieces. A width of 50 leaves no middle column, giving 2 * 3. At exactly 64 the middle has
    // no size and is left out, giving 2 * 2.
    struct Case {
        int width, height;
        size_t pieces;
    };
    // Borders of 32 at skin scale 1.
    const Case cases[] = {{200, 100, 9}, {50, 100, 6}, {200, 50, 6}, {50, 50, 4}, {64, 64, 4}};
    for (const Case& c : cases) {
        // Width and height are packed into one number for the failure message: 200 by 100 reads as
        // 200100.
        SCOPED_TRACE(c.width * 1000 + c.height);
        sink.ops.clear();
        MGraphicElement e = element(CB_TEXTURED, t, MRectangle(0, 0, c.width, c.height));
        e.SetTMapType(CTMAP_SKIN9);
        e.SetSkinScale(1, 1);
        e.m_TexRects = {MRectangle(0, 0, 96, 96)};
        e.Draw();
        ASSERT_EQ(quads().size(), c.pieces);
        EXPECT_EQ(sink.depth, 0);
        // The top-left corner: 32 x 32 with the texture's top-left third.
        const Op first = quads()[0];
        expectCorner(first.corners[0], 0, 1024, 0, 1);
        expectCorner(first.corners[2], 32, 992, 1.0f / 3, 1 - 1.0f / 3);
    }
    // The state picks a strip frame as the slice source.
    sink.ops.clear();
    MGraphicElement e = element(CB_STRIP2, t, MRectangle(0, 0, 200, 100));
    e.SetTMapType(CTMAP_SKIN9);
    e.m_TexRects = {MRectangle(0, 0, 96, 48)};
    e.SetState(1);
    e.Draw();
    ASSERT_EQ(quads().size(), 9u);
    // Each of the two frames is 48 pixels wide, so state 1 starts at 48 of 96.
    EXPECT_FLOAT_EQ(quads()[0].corners[0].u, 0.5f);
    EXPECT_FLOAT_EQ(quads()[0].corners[2].x, 8.0f) << "a third of 48 at skin scale 2";
}

TEST_F(GraphicElement, MirroredSkinDrawsNinePieces) {
    ResourceHandle<ITexture> t = textures.make("skin", 64, 64);
    MGraphicElement e = element(CB_GLOW, t, MRectangle(0, 0, 200, 100));
    e.m_TexRects = {MRectangle()};
    e.RefreshElement();
    e.SetTMapType(CTMAP_SKIN);
    e.Draw();
    ASSERT_EQ(quads().size(), 9u);
    // One quadrant of the 64 pixel skin is 32 pixels; a texel less keeps sampling inside it. That
    // makes 31 / 64 of the texture.
    const float ex = (32.0f - 1) / 64;
    // The first quad at the lower-left corner in GL space, 32 x 32 at skin scale 2.
    expectCorner(quads()[0].corners[0], 0, 924, 0.015f, 1 - 0.015f);
    // A border is 64 / 2 = 32 units. The element's bottom is 1024 - 100 = 924, so the corner piece
    // ends at 956; the right-hand piece starts at 200 - 32 = 168 with u running backwards.
    expectCorner(quads()[0].corners[2], 32, 956, 0.015f + ex, 1 - (0.015f + ex));
    // The second is its horizontal mirror at the right.
    expectCorner(quads()[1].corners[0], 168, 924, 0.015f + ex, 1 - 0.015f);
    // The centre stretches the other quadrant.
    expectCorner(quads()[8].corners[0], 32, 956, 0.515f, 1 - 0.515f);
    // The centre fills what the borders leave: 32 to 168 across and 956 to 992 up. Its source
    // starts at 0.515, which is the same small inset from the middle of the texture.
    expectCorner(quads()[8].corners[2], 168, 992, 0.515f + ex, 1 - (0.515f + ex));

    // A texture of no size draws nothing.
    sink.ops.clear();
    ResourceHandle<ITexture> empty = ITextureManager::manager->create(
        TextureCreateParams("nothing", TextureCreateParams::KIND_FILLED, false, false));
    for (int type : {CTMAP_SKIN, CTMAP_SKIN9}) {
        MGraphicElement z = element(CB_TEXTURED, empty, MRectangle(0, 0, 200, 100));
        // The rectangle has a real size, so the texture's missing size is the only thing that can
        // stop the drawing.
        z.m_TexRects = {MRectangle(0, 0, 96, 96)};
        z.SetTMapType(type);
        z.Draw();
    }
    EXPECT_TRUE(sink.ops.empty());
}

TEST_F(GraphicElement, GeneIconGlowsForTheActiveGroup) {
    ResourceHandle<ITexture> icon = textures.make("icon", 16, 16);
    ResourceHandle<ITexture> glow = textures.make("glow", 16, 16);
    MGraphicElement e = element(CB_GENE, icon, MRectangle(100, 100, 20, 20));
    e.m_Color = MColor(0.5f, 0.5f, 0.5f, 1);
    e.SetCurrentOpacity(0.8f);
    e.Draw();
    EXPECT_TRUE(sink.ops.empty()) << "no texture 1, no gene icon";

    e.m_Textures.push_back(glow);
    // Draw data 0 holds the icon's group. It matches the active group 7, so the glow behind the
    // icon turns yellow.
    e.SetDrawData(7, 0);
    MGraphicElement::ActiveGroupID = [] { return 7; };
    e.Draw();
    ASSERT_EQ(quads().size(), 2u);
    EXPECT_EQ(quads()[0].texture, textures.get(glow));
    expectColor(quads()[0], 1, 1, 0, 0.8f);
    EXPECT_EQ(quads()[1].texture, textures.get(icon));
    // The icon keeps its own colour, and the opacity of 0.8 applies to both quads.
    expectColor(quads()[1], 0.5f, 0.5f, 0.5f, 0.8f);
    // Without an owner the scale is 1 even when the control room answers one.
    MGraphicElement::OwnerScale = [](const MBaseControl*) { return MMath::MVector2(2, 2); };
    expectCorner(quads()[0].corners[0], 100, 924, 0, 1);

    sink.ops.clear();
    e.Draw();
    expectCorner(quads()[0].corners[0], 100, 924, 0, 1);
    sink.ops.clear();
    // Any owner that is not null turns the scale callback on, and the callback here ignores its
    // argument.
    e.SetOwner(reinterpret_cast<MBaseControl*>(&e));
    MGraphicElement::ActiveGroupID = [] { return 3; };
    e.Draw();
    ASSERT_EQ(quads().size(), 2u);
    // Group 3 is active and the icon belongs to 7, so the glow is drawn in the element's own
    // colour.
    expectColor(quads()[0], 0.5f, 0.5f, 0.5f, 0.8f);
    // Scale 2 grows the 20 unit square around its centre at 110, giving 90 to 130; the top of 90
    // becomes 934.
    expectCorner(quads()[0].corners[0], 90, 934, 0, 1);
}

TEST_F(GraphicElement, ShipIconSkipsPiecesItHasNoRectangleFor) {
    ResourceHandle<ITexture> t = textures.make("ships", 64, 32);
    MGraphicElement e = element(CB_SHIP, t, MRectangle(100, 100, 20, 20));
    e.m_TexRects = {MRectangle(0, 0, 64, 32)};
    e.Draw();
    ASSERT_EQ(quads().size(), 1u) << "no bar without texture rectangles 1 and 2";
    // The sheet holds two pictures side by side, one for each state, so state 0 ends at half the
    // width.
    EXPECT_FLOAT_EQ(quads()[0].corners[2].u, 0.5f);

    sink.ops.clear();
    e.m_State = 1;
    e.m_TexRects.push_back(MRectangle(0, 0, 4, 32));
    e.Draw();
    // Rectangle 1 alone is not enough: the bar needs 2 as well, so the icon is still drawn by
    // itself.
    ASSERT_EQ(quads().size(), 1u);
    EXPECT_FLOAT_EQ(quads()[0].corners[0].u, 0.5f) << "the right half in state 1";

    sink.ops.clear();
    e.m_TexRects.push_back(MRectangle(0, 0, 4, 20));
    e.SetDrawData(0.5f, 0);
    e.Draw();
    ASSERT_EQ(quads().size(), 2u);
    const Op bar = quads()[1];
    // The bar is green, and draw data 0 gives its fill: 0.5 of the 20 unit height leaves 10.
    expectColor(bar, 0, 1, 0, 1);
    // Placed at (left - 4, top), half its height, keeping its bottom at 120.
    expectCorner(bar.corners[0], 96, 1024 - 110, 0, 1);
    // The bar's u ends at 4 / 64 because rectangle 2 is 4 pixels wide.
    expectCorner(bar.corners[2], 100, 1024 - 120, 4.0f / 64, 0);

    sink.ops.clear();
    MGraphicElement none = element(CB_SHIP, ResourceHandle<ITexture>(), MRectangle(0, 0, 5, 5));
    none.m_TexRects = e.m_TexRects;
    none.Draw();
    // Having rectangles does not help without a texture to measure them against.
    EXPECT_TRUE(sink.ops.empty());
}

TEST_F(GraphicElement, WeaponIconAndRecharge) {
    ResourceHandle<ITexture> icon = textures.make("w0", 16, 16);
    ResourceHandle<ITexture> back = textures.make("w1", 16, 16);
    ResourceHandle<ITexture> strip = textures.make("w2", 256, 8);
    ResourceHandle<ITexture> lit = textures.make("w3", 16, 16);
    MGraphicElement e = element(CB_WEAPON, icon, MRectangle(100, 100, 20, 20));
    e.Draw();
    EXPECT_TRUE(sink.ops.empty()) << "nothing without texture 1";

    e.m_Textures.push_back(back);
    // Draw data 1 is the recharge fraction, which later picks the overlay's frame from the strip.
    e.SetDrawData(0.5f, 1);
    e.Draw();
    ASSERT_EQ(quads().size(), 2u) << "no strip texture 2: no recharge overlay";
    expectColor(quads()[0], 1, 1, 1, 1);

    sink.ops.clear();
    e.m_Textures.push_back(strip);
    e.Draw();
    ASSERT_EQ(quads().size(), 3u);
    // Frame 16 of the 8-pixel squares.
    EXPECT_FLOAT_EQ(quads()[2].corners[0].u, 16 * 8.0f / 256);
    // The strip has 256 / 8 = 32 squares, and 0.5 * 32 picks number 16, so u runs from 128 / 256
    // to 136 / 256.
    EXPECT_FLOAT_EQ(quads()[2].corners[2].u, 17 * 8.0f / 256);
    expectColor(quads()[2], 0, 0, 1, 0.4f);

    sink.ops.clear();
    e.m_State = 1;
    e.Draw();
    // State 1 swaps the backing for texture 3. When that is missing the whole icon is skipped, not
    // drawn unlit.
    EXPECT_EQ(quads().size(), 0u) << "selected without texture 3";
    e.m_Textures.push_back(lit);
    e.Draw();
    ASSERT_EQ(quads().size(), 3u);
    EXPECT_EQ(quads()[0].texture, textures.get(lit));
    // The lit backing reaches 3 units past the icon: left is 100 - 3 = 97, and the top of 97
    // becomes 1024 - 97 = 927. It takes the place of the usual backing, so there are still three
    // quads.
    expectCorner(quads()[0].corners[0], 97, 927, 0, 1);
    expectColor(quads()[0], 0.4f, 0.8f, 0.95f, 1);
}

TEST_F(GraphicElement, SoftSelectionBarsAndBrackets) {
    MGraphicElement e = element(CB_SOFT_SELECTION, ResourceHandle<ITexture>(), MRectangle(640, 512, 0, 0));
    // Draw data 1 is the distance from the centre to the bracket, 10 units each way. Data 0 and 3
    // are the fill fractions of the two bars.
    e.SetDrawData(10, 1);
    e.SetDrawData(0.5f, 0);
    e.SetDrawData(1.0f, 3);
    e.Draw();
    const auto q = quads();
    ASSERT_EQ(q.size(), 4u) << "two bars, each over its backing";
    EXPECT_FALSE(q[0].blend);
    expectColor(q[0], 0, 0, 0, 1);
    expectColor(q[1], 1, 1, 0.1953125f, 1);
    // The bar from draw data 3 is full and comes first, starting at the left edge 640 - 10 = 630
    // and ending 12 units above the centre.
    expectCorner(q[1].corners[1], 630, 512 + 12, 0, 0);
    expectColor(q[3], 0.0078125f, 1, 0.015625f, 1);
    // Half full, keeping the right edge; the next slot 7 units up.
    expectCorner(q[3].corners[1], 640, 512 + 19, 0, 0);
    // The full width is 630 to 650, so half of it, held at the right, starts at 640.
    expectCorner(q[3].corners[2], 650, 512 + 19, 0, 0);
    const auto lines = sink.of("lines");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_FALSE(lines[0].closed);
    // Thirty-two numbers are 16 points. The first is 10 units left of and above the centre, and
    // the next lies 4 units further along x.
    EXPECT_EQ(lines[0].xy.size(), 32u);
    EXPECT_FLOAT_EQ(lines[0].xy[0], 630);
    EXPECT_FLOAT_EQ(lines[0].xy[1], 522);
    EXPECT_FLOAT_EQ(lines[0].xy[2], 634);

    sink.ops.clear();
    e.SetControlRect(MRectangle(1281, 10, 0, 0), nullptr);
    e.Draw();
    // An x of 1281 is just past the GUI width of 1280, so neither bars nor brackets are drawn.
    EXPECT_TRUE(sink.ops.empty());
}

TEST_F(GraphicElement, CoolDownTransformedAndGlow) {
    ResourceHandle<ITexture> t = textures.make("caret", 8, 8);
    MGraphicElement e = element(CB_GLOW, t, MRectangle(0, 0, 100, 40));
    e.DrawCoolDown(0.25f, MColor(0, 0, 0, 0.5f));
    ASSERT_EQ(quads().size(), 1u);
    EXPECT_EQ(quads()[0].texture, nullptr);
    EXPECT_FLOAT_EQ(quads()[0].corners[0].y, 1024 - 30) << "a quarter of the height, bottom kept";
    // A quarter of 40 is 10 units, so the shade covers y from 30 to 40 in GUI units.
    EXPECT_FLOAT_EQ(quads()[0].corners[1].y, 1024 - 40);
    EXPECT_FLOAT_EQ(e.m_Quad.v[0].y, 1024) << "the quad is restored";

    sink.ops.clear();
    sink.windowWidth = 640;
    e.DrawTransformed(0.5f);
    ASSERT_EQ(quads().size(), 1u);
    // The factor is 1280 / 640 = 2. It has to be applied to a copy of the corners, or the second
    // draw below would reach 400.
    EXPECT_FLOAT_EQ(quads()[0].corners[2].x, 200) << "100 window pixels are 200 GUI units at 640 wide";
    EXPECT_FLOAT_EQ(quads()[0].corners[3].x, 200);
    EXPECT_FLOAT_EQ(quads()[0].color[3], 0.5f);
    e.DrawTransformed(0.5f);
    EXPECT_FLOAT_EQ(quads()[1].corners[2].x, 200) << "drawing again does not scale again";
    sink.ops.clear();
    sink.windowWidth = 0;
    e.DrawTransformed(1.0f);
    // A window of no width gives no usable factor, so the draw is skipped before any division can
    // matter.
    EXPECT_TRUE(sink.ops.empty());
    // No "caret.dds" in this run: the test rectangle has nothing to show.
    e.DrawTestRect(MRectangle(0, 0, 4, 4), MRectangle(0, 0, 32, 32), MColor());
    EXPECT_TRUE(sink.ops.empty());

    // Hover glow builds on the current colour; a press clears the hover time.
    sink.windowWidth = 1280;
    e.m_Color = MColor(0.5f, 0.5f, 0.5f, 1);
    MControlStateTime times;
    times.Over(0.5f);
    e.Draw(&times);
    // Half a second of hovering adds 0.005 to red and leaves blue as it was. The result is written
    // to m_Color itself, so a later hover starts from the raised value.
    EXPECT_FLOAT_EQ(e.m_Color.r, 0.505f);
    EXPECT_FLOAT_EQ(e.m_Color.b, 0.5f);
    times.LeftPressedTime = 0.1f;
    e.Draw(&times);
    EXPECT_EQ(times.OverTime, 0.0f);
    // The press stops the glow from growing, but the colour already reached is kept.
    EXPECT_FLOAT_EQ(e.m_Color.r, 0.505f);
    times.Over(2.0f);
    // Hover time is held to a maximum, which also limits how much glow one draw can add. Hovering
    // clears the press time in turn.
    EXPECT_EQ(times.OverTime, MControlStateTime::MAX_SECONDS);
    EXPECT_EQ(times.LeftPressedTime, 0.0f);
}

TEST_F(GraphicElement, ViewportAndScissorInWindowPixels) {
    MGraphicElement e;
    const MPoint translation(10, 20);
    e.SetControlRect(MRectangle(100, 200, 300, 100), &translation);
    const MMath::MVector4 d = e.GetDimesion();
    // The four values come back as right, bottom, left, top, after the translation: 100 + 10 + 300
    // = 410 and 200 + 20 + 100 = 320.
    EXPECT_EQ(d.x, 410);
    EXPECT_EQ(d.y, 320);
    EXPECT_EQ(d.z, 110);
    EXPECT_EQ(d.w, 220);

    sink.windowWidth = 640;
    sink.windowHeight = 512;
    const MGraphicElement::Viewport v = e.ApplyViewport();
    // The window is half the GUI size both ways, so left 110 becomes 55 and width 300 becomes 150.
    // The y counts from the window's bottom: the lower edge at 320 is pixel 160, and 512 - 160 =
    // 352.
    EXPECT_EQ(v.x, 55);
    EXPECT_EQ(v.width, 150);
    EXPECT_EQ(v.y, 352);
    EXPECT_EQ(v.height, 50);
    e.ResetViewport();
    ASSERT_EQ(sink.ops.size(), 2u);
    EXPECT_EQ(sink.ops[0].kind, "viewport");
    EXPECT_EQ(sink.ops[0].box[0], 55);
    EXPECT_EQ(sink.ops[1].kind, "popViewport");

    sink.ops.clear();
    e.DrawSciss(MRectangle(1, 2, 3, 4));
    // Other operations may lie between, so the test fixes only the ends: the scissor is set first
    // and switched off last, or later drawing would stay clipped.
    ASSERT_GE(sink.ops.size(), 2u);
    EXPECT_EQ(sink.ops.front().kind, "scissor");
    // The box reaches the sink with its height of 4 as given, not halved like the viewport.
    EXPECT_EQ(sink.ops.front().box[3], 4);
    EXPECT_EQ(sink.ops.back().kind, "scissorOff");
}
