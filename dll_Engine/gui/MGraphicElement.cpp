/*
 * Draws one rectangular GUI element in a style picked by its texture mapping and behaviour. The
 * setters and state changes prepare a current colour, texture and quad from per-state lists; Draw
 * then chooses a routine that sends corners to the current GuiDrawSink. Most routines bracket
 * their work with pushAttributes and popAttributes so that blending, colour and texture do not
 * leak into the next element. GUI rectangles count rows down from the top, while the quads sent to
 * the sink count up from the bottom.
 */
#include "gui/MGraphicElement.h"

#include "graphics/ITextureManager.h"
#include "gui/GuiDrawSink.h"
#include "gui/MControlStateTime.h"

#include <algorithm>
#include <string>

namespace MsGUI {

// Both hooks are optional: DrawGene uses a scale of 1 and a group id of -1000 while they are null.
MMath::MVector2 (*MGraphicElement::OwnerScale)(const MBaseControl*) = nullptr;
int (*MGraphicElement::ActiveGroupID)() = nullptr;

namespace {

// Size of the GUI coordinate space. Window pixels are derived from it by ratio in ApplyViewport
// and DrawTransformed.
const int GUI_WIDTH = 1280;
const int GUI_HEIGHT = 1024;
// The texture format whose non-square textures draw unblended.
const int FORMAT_UNBLENDED = 9;
// Frames of a weapon's recharge strip.
const int RECHARGE_FRAMES = 32;

typedef GuiDrawSink::Vertex Vertex;

// Gives null for a null handle or while there is no texture manager, so callers test one pointer
// before they use a texture.
ITexture* resolve(const ResourceHandle<ITexture>& h) {
    if (h.isNull() || !ITextureManager::manager)
        return nullptr;
    return ITextureManager::manager->getResource(h);
}

MPoint sizeOf(const ITexture* t) {
    return t ? MPoint(t->getInfo().width, t->getInfo().height) : MPoint();
}

// Guards the routines that divide by the texture's width or height.
bool hasSize(const ITexture* t) {
    return t && t->getInfo().width > 0 && t->getInfo().height > 0;
}

// Compares as signed int, so an index such as -1 fails here before a caller casts it to size_t.
template <class T> bool names(const std::vector<T>& v, int index) {
    return index >= 0 && index < (int)v.size();
}

// Corner order is upper left, lower left, lower right, upper right; the routines that read single
// corners of m_Quad rely on it.
void toCorners(const MQuad2D& q, Vertex out[4]) {
    for (int i = 0; i < 4; ++i)
        out[i] = Vertex{q.v[i].x, q.v[i].y, q.v[i].u, q.v[i].v};
}

// A GL quad over a GUI rectangle showing the whole texture.
MQuad2D wholeQuad(const MRectangle& r) {
    MQuad2D q;
    q.SetQuadRectangle(&r);
    q.SetTextureRect(0.0f, 1.0f, 1.0f, 0.0f);
    return q;
}

// A GL-space box (x0, y0 lower left, x1, y1 upper right) with texture
// coordinates s, t at its lower left and s + ds, t + dt at its upper right.
void box(GuiDrawSink* sink, float x0, float y0, float x1, float y1, float s0, float t0, float s1, float t1) {
    const Vertex c[4] = {{x0, y1, s0, t1}, {x0, y0, s0, t0}, {x1, y0, s1, t0}, {x1, y1, s1, t1}};
    sink->quad(c);
}

// Changes the sink's texture and colour without restoring them and leaves blending to the caller.
// A null texture gives a plain coloured quad.
void drawQuadIn(GuiDrawSink* sink, ITexture* t, const MQuad2D& q, float r, float g, float b, float a) {
    sink->bindTexture(t);
    sink->color(r, g, b, a);
    Vertex c[4];
    toCorners(q, c);
    sink->quad(c);
}

} // namespace

MGraphicElement::MGraphicElement() {
    DefultElement();
}

// A null rectangle or colour stands for a default one. The three values also become entry 0 of
// their lists, where RefreshElement and the strip states look for them.
MGraphicElement::MGraphicElement(ResourceHandle<ITexture> texture, MRectangle* textureRectangle,
                                 MColor* colour) {
    DefultElement();
    const MRectangle rect = textureRectangle ? *textureRectangle : MRectangle();
    const MColor c = colour ? *colour : MColor();
    m_Texture = texture;
    m_Textures.push_back(texture);
    const MPoint size = sizeOf(resolve(texture));
    m_Quad.SetTextureRect(&rect, &size);
    m_Color = c;
    m_StateColors.push_back(c);
    m_TexRects.push_back(rect);
    RefreshElement();
}

MGraphicElement::MGraphicElement(const MGraphicElement& other) {
    // The assignment does not copy the state or the opacities, so they are set here first: a copy
    // starts in state 0 at full opacity.
    DefultElement();
    *this = other;
}

// Copies the look but not the control rectangle, translation, state, opacities, owner or draw
// data. The quad brings the source's screen position with it, until SetControlRect places it anew.
MGraphicElement& MGraphicElement::operator=(const MGraphicElement& other) {
    if (this == &other)
        return *this;
    m_Color = other.m_Color;
    m_Texture = other.m_Texture;
    m_Quad = other.m_Quad;
    m_SkinScaleX = other.m_SkinScaleX;
    m_SkinScaleY = other.m_SkinScaleY;
    m_Behaviour = other.m_Behaviour;
    m_TMapType = other.m_TMapType;
    m_StateColors = other.m_StateColors;
    m_TexRects = other.m_TexRects;
    m_Textures = other.m_Textures;
    m_RenderProc = other.m_RenderProc;
    return *this;
}

MGraphicElement::~MGraphicElement() = default;

// Resets the current drawing values only. The lists of colours, rectangles and textures, the
// behaviour and the control rectangle stay as they are.
void MGraphicElement::DefultElement() {
    m_Color = MColor();
    m_RenderProc = nullptr;
    m_Texture = ResourceHandle<ITexture>();
    m_Quad.DeafultQuad();
    m_SkinScaleX = 2.0f;
    m_SkinScaleY = 2.0f;
    m_State = 0;
    m_Opacity = 1.0f;
    m_CurrOpacity = 1.0f;
}

// The translation does not move the quad; it counts in GetDimesion and so in ApplyViewport. A null
// translation keeps the earlier one.
void MGraphicElement::SetControlRect(const MRectangle& rectangle, const MPoint* translation) {
    m_ControlRect = rectangle;
    m_Quad.SetQuadRectangle(&rectangle);
    if (translation)
        m_Translation = *translation;
}

// Zero and negative values are ignored per axis, because the skin routines divide by these scales.
void MGraphicElement::SetSkinScale(float x, float y) {
    if (x > 0)
        m_SkinScaleX = x;
    if (y > 0)
        m_SkinScaleY = y;
}

// Draw tests the skin mappings before the behaviour, so the mapping is reset as well; otherwise a
// skinned element would never reach the callback. A null function changes nothing.
void MGraphicElement::SetRenderFunction(MRenderFunction function) {
    if (!function)
        return;
    m_Behaviour = CB_CUSTOM;
    m_TMapType = CTMAP_DEFAULT;
    m_RenderProc = function;
}

// Changes the list entry and shows the colour at once, whichever state is current. An index
// outside the list is ignored.
void MGraphicElement::SetColor(const MColor& colour, int index) {
    if (!names(m_StateColors, index))
        return;
    m_StateColors[(size_t)index] = colour;
    m_Color = colour;
}

// A texture that does not resolve leaves the old image in place, as does an index outside the
// list.
void MGraphicElement::SetImage(ResourceHandle<ITexture> texture, int index, MRectangle* rectangle) {
    if (!names(m_Textures, index) || !resolve(texture))
        return;
    ResourceHandle<ITexture>& slot = m_Textures[(size_t)index];
    // The replaced texture is given back to the manager, except when the same handle is set again,
    // which must stay loaded. The manager exists here because resolve succeeded above.
    if (slot != texture && !slot.isNull())
        ITextureManager::manager->remove(slot);
    slot = texture;
    // A corner skin gives way to plain drawing by behaviour, since the new image need not be laid
    // out in quarters. CTMAP_SKIN9 is kept.
    if (m_TMapType == CTMAP_SKIN)
        m_TMapType = CTMAP_DEFAULT;
    const MRectangle rect = rectangle ? *rectangle : MRectangle();
    if (m_TexRects.empty())
        m_TexRects.push_back(rect);
    else
        m_TexRects[0] = rect;
    RefreshElement();
}

void MGraphicElement::SetTextureUV(int index, const MRectangle& rectangle) {
    if (!names(m_Textures, index) && !names(m_TexRects, index))
        return;
    if (names(m_TexRects, index))
        m_TexRects[(size_t)index] = rectangle;
    // Applying the state again recuts the quad for the strip behaviours. For the others SetState
    // leaves the quad alone, and a changed entry 0 reaches it with RefreshElement.
    SetState(m_State);
}

// Goes back to entry 0 of each list without touching m_State, so a state colour or strip frame
// chosen earlier is replaced. The quad is recut only if the texture resolves, because the pixel
// rectangle needs the texture's size.
void MGraphicElement::RefreshElement() {
    if (!m_StateColors.empty())
        m_Color = m_StateColors[0];
    if (!m_Textures.empty())
        m_Texture = m_Textures[0];
    ITexture* t = resolve(m_Texture);
    if (!m_TexRects.empty() && t) {
        const MPoint size = sizeOf(t);
        m_Quad.SetTextureRect(&m_TexRects[0], &size);
    }
}

void MGraphicElement::SetState(int state) {
    switch (m_Behaviour) {
    case CB_GLOW:
    case CB_UNTEXTURED:
        SetStateColor(state);
        break;
    case CB_STRIP4:
        SetStateUW(state, 4);
        break;
    case CB_STRIP2:
        SetStateUW(state, 2);
        break;
    default:
        break;
    }
    // Behaviours that have no case above still record the state, because DrawShip, DrawWeapon and
    // DrawSkin9 read it while drawing. CB_TEXTURED keeps its earlier value.
    if (m_Behaviour != CB_TEXTURED)
        m_State = state;
}

// A state without a colour of its own keeps the current colour.
void MGraphicElement::SetStateColor(int state) {
    if (names(m_StateColors, state))
        m_Color = m_StateColors[(size_t)state];
}

// Treats rectangle 0 as frames side by side and cuts out the one for the state. A strip 256 wide
// with 4 frames has frames of 64, so state 2 starts 128 to the right of the strip's left edge.
void MGraphicElement::SetStateUW(int state, int frames) {
    if (m_TexRects.empty() || frames <= 0)
        return;
    if (!m_Textures.empty())
        m_Texture = m_Textures[0];
    // Only the current colour is dimmed; the stored state colours keep their alpha.
    m_Color.a = state == STATE_DISABLED ? 0.7f : 1.0f;
    const MRectangle& strip = m_TexRects[0];
    const int width = strip.GetWidth() / frames;
    // A state beyond the strip shows the first frame, for example state 2 on a two-frame strip.
    const int frame = state >= 0 && state < frames ? state : 0;
    const MRectangle cut(strip.left + width * frame, strip.top, width, strip.GetHeight());
    const MPoint size = sizeOf(resolve(m_Texture));
    m_Quad.SetTextureRect(&cut, &size);
}

// An index outside the list gives the texture currently in use.
ResourceHandle<ITexture> MGraphicElement::GetTexture(int index) const {
    return names(m_Textures, index) ? m_Textures[(size_t)index] : m_Texture;
}

// For strips the frame is computed and the index clamped to the ends: 5 on a four-frame strip
// gives frame 3, where SetStateUW would take frame 0. Other behaviours fall back to rectangle 0,
// or to a default one if the list is empty.
MRectangle MGraphicElement::GetTextureRect(int index) const {
    if (m_Behaviour == CB_STRIP4 || m_Behaviour == CB_STRIP2) {
        if (m_TexRects.empty())
            return MRectangle();
        const int frames = m_Behaviour == CB_STRIP4 ? 4 : 2;
        const int frame = std::max(0, std::min(index, frames - 1));
        const MRectangle& strip = m_TexRects[0];
        const int width = strip.GetWidth() / frames;
        return MRectangle(strip.left + width * frame, strip.top, width, strip.GetHeight());
    }
    if (names(m_TexRects, index))
        return m_TexRects[(size_t)index];
    return m_TexRects.empty() ? MRectangle() : m_TexRects[0];
}

// Packs the translated rectangle as right, bottom, left, top into x, y, z, w. ApplyViewport
// unpacks it in that order, so the two must change together.
MMath::MVector4 MGraphicElement::GetDimesion() const {
    MRectangle r = m_ControlRect;
    r.MoveRect(m_Translation.x, m_Translation.y);
    return MMath::MVector4((float)r.right, (float)r.bottom, (float)r.left, (float)r.top);
}

// The skin mappings take precedence over the behaviour. A behaviour without a case draws nothing.
void MGraphicElement::Draw() {
    if (m_TMapType == CTMAP_SKIN) {
        DrawSkin();
        return;
    }
    if (m_TMapType == CTMAP_SKIN9) {
        DrawSkin9();
        return;
    }
    switch (m_Behaviour) {
    case CB_TEXTURED:
    case CB_GLOW:
    case CB_STRIP4:
    case CB_STRIP2:
        DrawBasic();
        break;
    case CB_UNTEXTURED:
        DrawQuadNoUW();
        break;
    case CB_VIDEO:
        DrawAVI();
        break;
    case CB_OUTLINE:
        DrawLine();
        break;
    case CB_CUSTOM:
        DrawCallbackRender();
        break;
    case CB_GENE:
        DrawGene();
        break;
    case CB_SHIP:
        DrawShip();
        break;
    case CB_SELECTION_BOX:
        DrawSelectionBox();
        break;
    case CB_SOFT_SELECTION:
        DrawSoftSelection();
        break;
    case CB_FLIPPED_Y:
        DrawFlipedByY();
        break;
    case CB_WEAPON:
        DrawWeapon();
        break;
    default:
        break;
    }
}

// Applies the hover glow before the normal drawing. An OverTime of 5 adds 0.05 to red and green on
// each call; a press clears OverTime in the caller's structure, so the glow stops growing until
// the caller counts it up again.
void MGraphicElement::Draw(MControlStateTime* times) {
    if (m_Behaviour == CB_GLOW && times) {
        if (times->LeftPressedTime > 0) {
            times->OverTime = 0;
        } else if (times->OverTime > 0) {
            // The glow builds up frame by frame; the next state change
            // brings the state colour back.
            m_Color.r += times->OverTime / 100.0f;
            m_Color.g += times->OverTime / 100.0f;
        }
    }
    Draw();
}

// Clipping is switched off afterwards, not set back to an earlier rectangle, so an enclosing clip
// does not outlast this call.
void MGraphicElement::DrawSciss(const MRectangle& rectangle) {
    GuiDrawSink* sink = GuiDrawSink::current();
    sink->scissor(true, rectangle.left, rectangle.top, rectangle.GetWidth(), rectangle.GetHeight());
    Draw();
    sink->scissor(false, 0, 0, 0, 0);
}

void MGraphicElement::DrawCallbackRender() {
    if (m_RenderProc)
        m_RenderProc(this);
}

// Maps the element to window pixels and pushes that viewport; each call needs a matching
// ResetViewport. In a window of 1920 by 768, left 640, right 1280, top 0 and bottom 512 give x
// 960, width 960, y 384 and height 384.
MGraphicElement::Viewport MGraphicElement::ApplyViewport() {
    GuiDrawSink* sink = GuiDrawSink::current();
    int w = 0, h = 0;
    sink->windowSize(&w, &h);
    const MMath::MVector4 d = GetDimesion();
    const int right = (int)d.x, bottom = (int)d.y, left = (int)d.z, top = (int)d.w;
    Viewport v;
    // Sizes are differences of scaled edges, not scaled sizes, so elements that share an edge also
    // share it in pixels after integer rounding.
    v.x = left * w / GUI_WIDTH;
    v.width = right * w / GUI_WIDTH - v.x;
    // Window rows count up from the bottom.
    v.y = h - bottom * h / GUI_HEIGHT;
    v.height = (h - top * h / GUI_HEIGHT) - v.y;
    sink->pushViewport(v.x, v.y, v.width, v.height);
    return v;
}

void MGraphicElement::ResetViewport() {
    GuiDrawSink::current()->popViewport();
}

// Fills part of the element with a plain colour. A height of 40 and a fraction of 0.25 pass 10 to
// SetHeightFromBottom.
void MGraphicElement::DrawCoolDown(float fraction, const MColor& colour) {
    MRectangle r = m_ControlRect;
    r.SetHeightFromBottom((float)r.GetHeight() * fraction);
    m_Quad.SetQuadRectangle(&r);
    GuiDrawSink* sink = GuiDrawSink::current();
    sink->pushAttributes();
    sink->blend(true);
    drawQuadIn(sink, nullptr, m_Quad, colour.r, colour.g, colour.b, colour.a * m_CurrOpacity);
    sink->popAttributes();
    // The element's own quad was borrowed for the overlay, so it is put back for the next Draw.
    m_Quad.SetQuadRectangle(&m_ControlRect);
}

// Works on a quad of its own and uses the colour's alpha as given, without the element's opacity.
// Nothing is drawn if the caret texture does not resolve.
void MGraphicElement::DrawTestRect(const MRectangle& rectangle, const MRectangle& textureRectangle,
                                   const MColor& colour) {
    if (!ITextureManager::manager)
        return;
    const std::string name = std::string(ITextureManager::path) + "/caret.dds";
    ResourceHandle<ITexture> caret = ITextureManager::manager->load(name.c_str(), false, false);
    MQuad2D q;
    q.SetQuadRectangle(&rectangle);
    // The texture rectangle is measured against this fixed size, whatever the size of the loaded
    // image.
    const MPoint size(32, 32);
    q.SetTextureRect(&textureRectangle, &size);
    ITexture* t = resolve(caret);
    if (!t)
        return;
    GuiDrawSink* sink = GuiDrawSink::current();
    sink->pushAttributes();
    sink->blend(true);
    drawQuadIn(sink, t, q, colour.r, colour.g, colour.b, colour.a);
    sink->popAttributes();
}

// The given alpha takes the place of the colour's own. Sink attributes are neither saved nor
// restored, and blending is whatever the caller has set.
void MGraphicElement::DrawTransformed(float alpha) {
    GuiDrawSink* sink = GuiDrawSink::current();
    int w = 0, h = 0;
    sink->windowSize(&w, &h);
    if (w <= 0)
        return;
    // The width is meant in window pixels; in GUI units it is wider or
    // narrower by the window's scale. The stored quad keeps its width, so
    // drawing twice does not scale twice.
    MQuad2D q = m_Quad;
    // In a window 640 wide, a quad of width 100 becomes 200 GUI units; at 1280 it stays 100. Only
    // the right-hand corners move.
    const float left = q.v[0].x;
    const float right = left + (q.v[2].x - left) * (float)GUI_WIDTH / (float)w;
    q.v[2].x = right;
    q.v[3].x = right;
    drawQuadIn(sink, resolve(m_Texture), q, m_Color.r, m_Color.g, m_Color.b, alpha * m_CurrOpacity);
}

void MGraphicElement::DrawBasic() {
    ITexture* t = resolve(m_Texture);
    if (!t)
        return;
    // Clamping keeps filtering at the quad's border from blending in texels from the opposite side
    // of the texture.
    t->setAddressMode(TEXADDRESS_CLAMP_TO_EDGE, TEXADDRESS_CLAMP_TO_EDGE, TEXADDRESS_CLAMP_TO_EDGE);
    GuiDrawSink* sink = GuiDrawSink::current();
    sink->pushAttributes();
    const TexImageInfo info = t->getInfo();
    // In that format a 256 by 128 texture draws opaque, while a 256 by 256 one still blends.
    sink->blend(!(info.format == FORMAT_UNBLENDED && info.width != info.height));
    drawQuadIn(sink, t, m_Quad, m_Color.r, m_Color.g, m_Color.b, m_Color.a * m_CurrOpacity);
    sink->popAttributes();
}

void MGraphicElement::DrawFlipedByY() {
    ITexture* t = resolve(m_Texture);
    if (!t)
        return;
    t->setAddressMode(TEXADDRESS_CLAMP_TO_EDGE, TEXADDRESS_CLAMP_TO_EDGE, TEXADDRESS_CLAMP_TO_EDGE);
    MQuad2D q = m_Quad;
    // Swaps the texture coordinates of the upper and lower corner on each side. They are read from
    // m_Quad and written to the copy, since swapping in place would read values already
    // overwritten.
    const int mirror[4] = {1, 0, 3, 2};
    for (int i = 0; i < 4; ++i) {
        q.v[i].u = m_Quad.v[mirror[i]].u;
        q.v[i].v = m_Quad.v[mirror[i]].v;
    }
    GuiDrawSink* sink = GuiDrawSink::current();
    sink->pushAttributes();
    sink->blend(true);
    drawQuadIn(sink, t, q, m_Color.r, m_Color.g, m_Color.b, m_Color.a * m_CurrOpacity);
    sink->popAttributes();
}

// The resolved pointer only tells whether there is a texture; screenQuad gets the handle itself,
// with corners 1 and 3 of the quad as lower left and upper right.
void MGraphicElement::DrawAVI() {
    ITexture* t = resolve(m_Texture);
    if (!t)
        return;
    GuiDrawSink* sink = GuiDrawSink::current();
    sink->pushAttributes();
    sink->textureReplace(true);
    sink->color(m_Color.r, m_Color.g, m_Color.b, m_Color.a * m_CurrOpacity);
    // The video frame fills the texture, so the whole texture is shown.
    sink->screenQuad(m_Quad.v[1].x, m_Quad.v[1].y, m_Quad.v[3].x, m_Quad.v[3].y, m_Texture, 0.0f, 0.0f, 1.0f,
                     1.0f, TEXADDRESS_CLAMP_TO_EDGE);
    sink->textureReplace(false);
    sink->popAttributes();
}

void MGraphicElement::DrawQuadNoUW() {
    GuiDrawSink* sink = GuiDrawSink::current();
    sink->pushAttributes();
    sink->blend(true);
    drawQuadIn(sink, nullptr, m_Quad, m_Color.r, m_Color.g, m_Color.b, m_Color.a * m_CurrOpacity);
    sink->popAttributes();
}

namespace {

void outline(const MQuad2D& q, const MColor& c, float opacity, float width) {
    GuiDrawSink* sink = GuiDrawSink::current();
    sink->pushAttributes();
    sink->bindTexture(nullptr);
    sink->blend(true);
    sink->color(c.r, c.g, c.b, c.a * opacity);
    // The first corner comes again as the fifth point, so the line ends where it began.
    const float xy[10] = {q.v[0].x, q.v[0].y, q.v[1].x, q.v[1].y, q.v[2].x,
                          q.v[2].y, q.v[3].x, q.v[3].y, q.v[0].x, q.v[0].y};
    sink->lines(xy, 5, width, true);
    sink->popAttributes();
}

} // namespace

void MGraphicElement::DrawLine() {
    outline(m_Quad, m_Color, m_CurrOpacity, 1.0f);
}

void MGraphicElement::DrawSelectionBox() {
    outline(m_Quad, m_Color, m_CurrOpacity, 1.5f);
}

// Builds a frame from a texture laid out in quarters: a corner, a horizontal edge half the texture
// further in u, a vertical edge half further in v, and the middle at both offsets. The remaining
// corners and edges are mirrored copies, so the texture needs each of them once.
void MGraphicElement::DrawSkin() {
    ITexture* t = resolve(m_Texture);
    if (!hasSize(t) || m_SkinScaleX <= 0 || m_SkinScaleY <= 0)
        return;
    const float tw = (float)t->getInfo().width, th = (float)t->getInfo().height;
    GuiDrawSink* sink = GuiDrawSink::current();
    sink->pushAttributes();
    sink->bindTexture(t);
    sink->color(m_Color.r, m_Color.g, m_Color.b, m_Color.a * m_CurrOpacity);
    // Positions and corner sizes are cut to whole units so that neighbouring pieces meet on the
    // same coordinates.
    const float x0 = (float)(int)m_Quad.v[1].x, y0 = (float)(int)m_Quad.v[1].y;
    const float x1 = (float)(int)m_Quad.v[3].x, y1 = (float)(int)m_Quad.v[3].y;
    // A texture 64 wide at scale 2 gives corners 32 units wide.
    const float cw = (float)(int)(tw / m_SkinScaleX), ch = (float)(int)(th / m_SkinScaleY);
    const float u = m_Quad.v[1].u + 0.015f, v = m_Quad.v[1].v + 0.015f;
    // Extent of one piece: half the texture less one texel. At width 64 that is 31/64, and
    // starting from 0.015 it ends at about 0.499, just short of the next quarter.
    const float e = (tw / 2 - 1) / tw;
    // One piece: corners (left, first edge), (right, first edge), (right,
    // second edge), (left, second edge).
    auto piece = [&](float xa, float ya, float xb, float yb, float s, float tt, bool mirrorH, bool mirrorV) {
        // Texture rows are turned over with 1 - value; mirroring then only exchanges the two ends
        // of an axis.
        float sl = s, sr = s + e, tf = 1 - tt, ts = 1 - (tt + e);
        if (mirrorH)
            std::swap(sl, sr);
        if (mirrorV)
            std::swap(tf, ts);
        const Vertex c[4] = {{xa, ya, sl, tf}, {xb, ya, sr, tf}, {xb, yb, sr, ts}, {xa, yb, sl, ts}};
        sink->quad(c);
    };
    // The four corners keep their fixed size; the edges and the middle after them stretch over
    // what is left between.
    piece(x0, y0, x0 + cw, y0 + ch, u, v, false, false);
    piece(x1 - cw, y0, x1, y0 + ch, u, v, true, false);
    piece(x1 - cw, y1 - ch, x1, y1, u, v, true, true);
    piece(x0, y1 - ch, x0 + cw, y1, u, v, false, true);
    piece(x0 + cw, y0, x1 - cw, y0 + ch, u + 0.5f, v, false, false);
    piece(x0 + cw, y1 - ch, x1 - cw, y1, u + 0.5f, v, false, true);
    piece(x0, y0 + ch, x0 + cw, y1 - ch, u, v + 0.5f, false, false);
    piece(x1 - cw, y0 + ch, x1, y1 - ch, u, v + 0.5f, true, false);
    piece(x0 + cw, y0 + ch, x1 - cw, y1 - ch, u + 0.5f, v + 0.5f, false, false);
    sink->popAttributes();
}

// Splits the texture rectangle of the current state into three by three cells. The corners keep
// their size and the cells between them stretch with the element.
void MGraphicElement::DrawSkin9() {
    ITexture* t = resolve(m_Texture);
    if (!hasSize(t) || m_SkinScaleX <= 0 || m_SkinScaleY <= 0)
        return;
    const float tw = (float)t->getInfo().width, th = (float)t->getInfo().height;
    const MRectangle tr = GetTextureRect(m_State);
    // Integer thirds: a rectangle 50 wide gives cells of 16 and leaves its last 2 columns unused.
    const int thirdW = tr.GetWidth() / 3, thirdH = tr.GetHeight() / 3;
    const float du = (float)thirdW / tw, dv = (float)thirdH / th;
    const float u0 = (float)tr.left / tw, v0 = (float)tr.top / th;
    // Border size on screen: a cell of 16 at scale 2 takes 8 units.
    const float bx = (float)thirdW / m_SkinScaleX, by = (float)thirdH / m_SkinScaleY;
    const float X0 = m_Quad.v[0].x, X1 = m_Quad.v[2].x;
    const float Yt = m_Quad.v[0].y, Yb = m_Quad.v[1].y;
    // The middle column or row is drawn only if room remains between the borders. With borders of
    // 8, an element 16 wide has none; in a narrower one the inner edges would cross and the cell
    // would come out reversed.
    const bool wide = X1 - X0 > 2 * bx, tall = Yt - Yb > 2 * by;
    // Column and row edges on screen and in the texture (rows from the top;
    // v flipped for OpenGL).
    const float xs[4] = {X0, X0 + bx, X1 - bx, X1};
    const float ys[4] = {Yt, Yt - by, Yb + by, Yb};
    const float us[4] = {u0, u0 + du, u0 + 2 * du, u0 + 3 * du};
    const float vs[4] = {1 - v0, 1 - (v0 + dv), 1 - (v0 + 2 * dv), 1 - (v0 + 3 * dv)};
    GuiDrawSink* sink = GuiDrawSink::current();
    sink->pushAttributes();
    sink->bindTexture(t);
    sink->color(m_Color.r, m_Color.g, m_Color.b, m_Color.a * m_CurrOpacity);
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            const bool midCol = col == 1, midRow = row == 1;
            if ((midCol && !wide) || (midRow && !tall))
                continue;
            const Vertex c[4] = {{xs[col], ys[row], us[col], vs[row]},
                                 {xs[col], ys[row + 1], us[col], vs[row + 1]},
                                 {xs[col + 1], ys[row + 1], us[col + 1], vs[row + 1]},
                                 {xs[col + 1], ys[row], us[col + 1], vs[row]}};
            sink->quad(c);
        }
    sink->popAttributes();
}

// Texture 1 is the background and must resolve for anything to be drawn; texture 0 goes over it
// and may be absent.
void MGraphicElement::DrawGene() {
    ITexture* glow = names(m_Textures, 1) ? resolve(m_Textures[1]) : nullptr;
    if (!glow)
        return;
    MQuad2D q = wholeQuad(m_ControlRect);
    q.Scale(m_Owner && OwnerScale ? OwnerScale(m_Owner) : MMath::MVector2(1, 1));
    const int active = ActiveGroupID ? ActiveGroupID() : -1000;
    GuiDrawSink* sink = GuiDrawSink::current();
    sink->pushAttributes();
    sink->blend(true);
    // The element whose group id in data[0] matches the active group gets a yellow background
    // instead of its own colour.
    if ((int)m_DrawData.data[0] == active)
        drawQuadIn(sink, glow, q, 1, 1, 0, m_CurrOpacity);
    else
        drawQuadIn(sink, glow, q, m_Color.r, m_Color.g, m_Color.b, m_Color.a * m_CurrOpacity);
    if (ITexture* icon = names(m_Textures, 0) ? resolve(m_Textures[0]) : nullptr)
        drawQuadIn(sink, icon, q, m_Color.r, m_Color.g, m_Color.b, m_Color.a * m_CurrOpacity);
    sink->popAttributes();
}

// Draws the ship image and, if there are enough texture rectangles, a green bar whose height
// follows data[0]. Both come from texture 0.
void MGraphicElement::DrawShip() {
    ITexture* t = names(m_Textures, 0) ? resolve(m_Textures[0]) : nullptr;
    if (!hasSize(t))
        return;
    const MPoint size = sizeOf(t);
    GuiDrawSink* sink = GuiDrawSink::current();
    sink->pushAttributes();
    sink->blend(true);
    if (!m_TexRects.empty()) {
        // Two looks side by side: the right half while the state is 1.
        const MRectangle& full = m_TexRects[0];
        const int half = full.GetWidth() / 2;
        const MRectangle cut(full.left + (m_State == 1 ? half : 0), full.top, half, full.GetHeight());
        MQuad2D q;
        q.SetQuadRectangle(&m_ControlRect);
        q.SetTextureRect(&cut, &size);
        drawQuadIn(sink, t, q, m_Color.r, m_Color.g, m_Color.b, m_Color.a * m_CurrOpacity);
    }
    // Rectangle 2 places the bar relative to the control and rectangle 1 is its cut of the
    // texture; having index 2 implies that index 1 exists too.
    if (names(m_TexRects, 2)) {
        MRectangle bar = m_TexRects[2];
        bar.MoveRect(m_ControlRect.left - 4, m_ControlRect.top);
        // With a bar height of 40, a data[0] of 0.5 asks for 20.
        bar.SetHeightFromBottom((float)bar.GetHeight() * m_DrawData.data[0]);
        MQuad2D q;
        q.SetQuadRectangle(&bar);
        q.SetTextureRect(&m_TexRects[1], &size);
        drawQuadIn(sink, t, q, 0, 1, 0, m_CurrOpacity);
    }
    sink->popAttributes();
}

// Layers a background, the icon and a recharge overlay, in that order. Texture 0 is the icon, 1
// the normal background, 2 the recharge strip and 3 the background while the state is 1. Without
// the matching background the icon is not drawn either.
void MGraphicElement::DrawWeapon() {
    const bool selected = m_State == 1;
    const int backIndex = selected ? 3 : 1;
    ITexture* back = names(m_Textures, backIndex) ? resolve(m_Textures[(size_t)backIndex]) : nullptr;
    if (!back)
        return;
    GuiDrawSink* sink = GuiDrawSink::current();
    sink->pushAttributes();
    sink->blend(true);
    if (selected) {
        MRectangle grown = m_ControlRect;
        grown.ScaleRecti(3, 3);
        drawQuadIn(sink, back, wholeQuad(grown), 0.4f, 0.8f, 0.95f, m_CurrOpacity);
    } else {
        drawQuadIn(sink, back, wholeQuad(m_ControlRect), 1, 1, 1, m_CurrOpacity);
    }
    // The icon and the overlay use the unscaled control rectangle, also while the weapon is
    // selected.
    const MQuad2D icon = wholeQuad(m_ControlRect);
    if (ITexture* t = names(m_Textures, 0) ? resolve(m_Textures[0]) : nullptr)
        drawQuadIn(sink, t, icon, m_Color.r, m_Color.g, m_Color.b, m_Color.a * m_CurrOpacity);
    const float recharge = m_DrawData.data[1];
    ITexture* strip = names(m_Textures, 2) ? resolve(m_Textures[2]) : nullptr;
    if (recharge > 0 && hasSize(strip)) {
        // Square frames side by side; a full charge is frame 0.
        const float tw = (float)strip->getInfo().width, side = (float)strip->getInfo().height;
        // A recharge of 0.75 gives frame 8 and 0.01 gives frame 31; values above 1 are held at
        // frame 0.
        const int frame = std::max(0, (int)((1.0f - recharge) * RECHARGE_FRAMES));
        MQuad2D q = icon;
        // Frames are as wide as the strip is high: at 2048 by 64, frame 8 spans u from 0.25 to
        // 0.28125.
        q.SetTextureRect(frame * side / tw, 1.0f, (frame + 1) * side / tw, 0.0f);
        drawQuadIn(sink, strip, q, 0, 0, 1, m_CurrOpacity * 0.4f);
    }
    sink->popAttributes();
}

// Here the control's left and top are the centre of the marker, not its corner, and data[1] is
// half its side. A centre outside the GUI area draws nothing.
void MGraphicElement::DrawSoftSelection() {
    const int left = m_ControlRect.left, top = m_ControlRect.top;
    if (left < 0 || left > GUI_WIDTH || top < 0 || top > GUI_HEIGHT)
        return;
    // Turns the row over for the sink: a top of 24 becomes 1000.
    const float cx = (float)left, cy = (float)(GUI_HEIGHT - top);
    const float r = m_DrawData.data[1];
    GuiDrawSink* sink = GuiDrawSink::current();
    sink->pushAttributes();
    sink->bindTexture(nullptr);
    sink->blend(false);
    struct Bar {
        float value, red, green, blue;
    };
    // Bars stack upwards in this order, with data[3] nearest the marker. One at zero or below is
    // skipped and leaves no gap.
    const Bar bars[3] = {{m_DrawData.data[3], 1.0f, 1.0f, 0.1953125f},
                         {m_DrawData.data[2], 0.98828125f, 0.39453125f, 0.0f},
                         {m_DrawData.data[0], 0.0078125f, 1.0f, 0.015625f}};
    float bottom = cy + r + 2;
    for (const Bar& bar : bars) {
        if (bar.value <= 0)
            continue;
        const float x0 = cx - r, x1 = cx + r;
        sink->color(0, 0, 0, m_CurrOpacity);
        // Black backing that extends one unit below and above the coloured bar. It is 7 high, the
        // same as the step to the next bar, so the backings touch without overlapping.
        box(sink, x0, bottom - 1, x1, bottom + 6, 0, 0, 0, 0);
        sink->color(bar.red, bar.green, bar.blue, m_CurrOpacity);
        // The fill is anchored at the right end: with r 20 and a value of 0.25 it covers the
        // rightmost 10 of 40 units.
        box(sink, x1 - 2 * r * bar.value, bottom, x1, bottom + 5, 0, 0, 0, 0);
        bottom += 7;
    }
    sink->color(0, 1, 0, m_CurrOpacity);
    // Eight separate segments as pairs of points, two for each corner of the box. Each runs 0.4 of
    // r inwards, so r 20 gives arms of 8 units and leaves the sides open.
    const float k[16][2] = {{-1, 1},  {-0.6f, 1},  {-1, 1}, {-1, 0.6f}, {-1, -1}, {-0.6f, -1},
                            {-1, -1}, {-1, -0.6f}, {1, 1},  {0.6f, 1},  {1, 1},   {1, 0.6f},
                            {1, -1},  {0.6f, -1},  {1, -1}, {1, -0.6f}};
    float xy[32];
    for (int i = 0; i < 16; ++i) {
        xy[2 * i] = cx + k[i][0] * r;
        xy[2 * i + 1] = cy + k[i][1] * r;
    }
    sink->lines(xy, 16, 1.0f, false);
    sink->popAttributes();
}

} // namespace MsGUI
