/*
 * Moves the mouse pointer, works out the quad it is drawn as and opens a few of its settings to
 * Lua scripts. Update feeds two streams: the device's raw counts drive the position and the
 * relative reading, while the filtered delta drives the tick delta and the moved flag. GetDrawQuad
 * combines the position with the current state's hot spot and texture size, and Draw sends that
 * quad to the GUI sink. The state table is filled in the constructor, and a state number is
 * checked before it is stored, so drawing indexes the table directly.
 */
#include "gui/MCursor.h"

#include "drivers/IInput.h"
#include "drivers/SdlInputDevice.h"
#include "input/FilteredInput.h"
#include "lua/LuaScript.h"
#include "graphics/ITextureManager.h"
#include "gui/GuiDrawSink.h"
#include "gui/GuiPass.h"

#include <cmath>
#include <cstdlib>

MsGUI::MCursor* globalCursor = nullptr;

namespace MsGUI {

namespace {

const char* const CURSOR_TEXTURE = "../data/resources/textures/interface/icons/cursors/Cursor.dds";
const char* const TARGET_TEXTURE = "../data/resources/textures/interface/icons/cursors/target.dds";

// Small motions are damped; 15 counts and more pass unchanged.
float accelerate(int c) {
    // The curve works on the size alone, because pow of a negative base with a fractional exponent
    // is not a number; the sign comes back at the end.
    int a = std::abs(c);
    if (a >= 15)
        return (float)c;
    // The curve meets the straight part at 15, so the speed has no jump there. One count gives
    // about 0.15 and five give about 2.3, before Update applies m_speed.
    float v = 15.0f * std::pow((float)a / 15.0f, 1.7f);
    return c < 0 ? -v : v;
}

// Null for a state without texture and also while there is no texture manager; GetDrawQuad takes
// both as nothing to draw.
ITexture* textureOf(const ResourceHandle<ITexture>& h) {
    if (h.isNull() || !ITextureManager::manager)
        return nullptr;
    return ITextureManager::manager->getResource(h);
}

} // namespace

// The table gets its full size before InitCursorStates runs, since InitCursorState drops every
// state beyond that size. Without an input device the pointer starts at (0, 0).
MCursor::MCursor(FilteredInput* in) : m_states(MCURSOR_STATE_COUNT) {
    InitCursorStates();
    if (in && in->getIInput())
        getSystemCursorPos(&m_startX, &m_startY);
    m_x = (float)m_startX;
    m_y = (float)m_startY;
}

void MCursor::InitCursorStates() {
    struct Row {
        MCURSOR_STATE state;
        const char* file;
        MColor tint;
        int hot;
    };
    // The one hot value serves for both x and y: 0 puts the hot spot in the texture's top-left
    // corner, 31 puts it 31 pixels in from the left and the top.
    static const Row ROWS[] = {
        {MCNORMAL_STATE, CURSOR_TEXTURE, MColor(1, 1, 1, 1), 0},
        {MCMOVE_STATE, CURSOR_TEXTURE, MColor(1, 1, 1, 1), 0},
        {MCATTACK_STATE, TARGET_TEXTURE, MColor(1, 0, 0, 1), 31},
        {MCGUARD_STATE, TARGET_TEXTURE, MColor(0, 1, 0, 1), 31},
        {MCBUILTIN_ABILITY_STATE, TARGET_TEXTURE, MColor(0, 1, 0, 1), 31},
        {MCHARVEST_STATE, TARGET_TEXTURE, MColor(220 / 255.0f, 97 / 255.0f, 184 / 255.0f, 1), 31},
        {MCFIRE_SPECIAL_STATE, TARGET_TEXTURE, MColor(1, 1, 0, 1), 31},
        {MCDIPLOMAT_ASSIST, TARGET_TEXTURE, MColor(1, 1, 1, 1), 31},
        {(MCURSOR_STATE)8, TARGET_TEXTURE, MColor(1, 1, 1, 1), 31},
    };
    for (const Row& r : ROWS)
        InitCursorState(r.state, r.file, r.tint, r.hot, r.hot);
}

void MCursor::InitCursorState(MCURSOR_STATE s, const char* file, MColor tint, int hotX, int hotY) {
    // The unsigned cast lets one test cover both ends: -1 becomes a huge number and fails like 9
    // does. Testing here as well as in the overload avoids loading a texture for a state that is
    // then dropped.
    if ((unsigned)s >= m_states.size())
        return;
    // A missing file leaves the state without texture: it draws nothing.
    ResourceHandle<ITexture> texture;
    if (ITextureManager::manager)
        texture = ITextureManager::manager->load(file, false, false);
    InitCursorState(s, texture, tint, hotX, hotY);
}

void MCursor::InitCursorState(MCURSOR_STATE s, ResourceHandle<ITexture> texture, MColor tint, int hotX,
                              int hotY) {
    if ((unsigned)s >= m_states.size())
        return;
    MCursorDef& d = m_states[(size_t)s];
    d.hotX = hotX;
    d.hotY = hotY;
    d.texture = texture;
    d.tint = tint;
}

// Keeps m_state a valid index into m_states at all times, which GetDrawQuad and Draw rely on. A
// number outside the table leaves the current state as it was.
void MCursor::SetCursorState(MCURSOR_STATE s) {
    if ((unsigned)s < m_states.size())
        m_state = s;
}

const MCursorDef* MCursor::GetCursorDef(MCURSOR_STATE s) const {
    return (unsigned)s < m_states.size() ? &m_states[(size_t)s] : nullptr;
}

void MCursor::Update(float, FilteredInput* in) {
    MouseState raw;
    MousePos filtered;
    if (in) {
        if (IInput* device = in->getIInput())
            device->getMouseState(raw);
        in->getMousePosDelta(&filtered);
    }
    // The filtered delta is kept apart from the position, which comes from the raw counts below.
    m_tickDelta.Set((float)filtered.x, (float)filtered.y, (float)filtered.wheel);
    m_raw[0] = raw.x;
    m_raw[1] = raw.y;
    m_raw[2] = raw.z;
    float ax = accelerate(raw.x) * m_speed;
    float ay = accelerate(raw.y) * m_speed;
    // The position keeps its fraction between frames. A single count moves it by about 0.3, which
    // whole numbers would round away, so slow motion would never get anywhere.
    float nx = m_x + ax;
    float ny = m_y + ay;
    // Both limits are positions the pointer can take: x runs from 0 to 1279 and y from 0 to 1023.
    if (nx < 0)
        nx = 0;
    else if (nx >= (float)m_maxX)
        nx = (float)m_maxX;
    if (ny < 0)
        ny = 0;
    else if (ny >= (float)m_maxY)
        ny = (float)m_maxY;
    // A pointer that may not move keeps its place, yet the raw counts, the tick delta and the
    // moved flag are still refreshed, so a caller passing force can read the motion.
    if (m_movable) {
        m_x = nx;
        m_y = ny;
    }
    m_moved = filtered.x != 0 || filtered.y != 0 || filtered.wheel != 0;
}

// Takes the position without limiting it; the next Update does that while the pointer is movable.
// The stored raw counts are cleared so that the jump does not read as mouse motion.
void MCursor::SetPosition(int x, int y, int) {
    m_x = (float)x;
    m_y = (float)y;
    m_raw[0] = m_raw[1] = m_raw[2] = 0;
    m_moved = 0;
}

void MCursor::GetExactPosition(int& x, int& y, int& wheel, int) const {
    x = (int)m_x;
    y = (int)m_y;
    // The wheel value is the raw count of the last Update, not a running total.
    wheel = m_raw[2];
}

// A hidden or fixed pointer reports no motion unless force is set.
void MCursor::GetRealativePosition(int& x, int& y, int& wheel, int force) const {
    if ((m_visible && m_movable) || force) {
        x = m_raw[0];
        y = m_raw[1];
        wheel = m_raw[2];
    } else {
        x = y = wheel = 0;
    }
}

void MCursor::GetTickDelta(MMath::MVector3& d, int force) const {
    if ((m_visible && m_movable) || force)
        d = m_tickDelta;
    else
        d.Set(0, 0, 0);
}

bool MCursor::GetDrawQuad(float scale, MCursorQuad& out) const {
    if (!m_visible)
        return false;
    const MCursorDef& d = m_states[(size_t)m_state];
    ITexture* t = textureOf(d.texture);
    // A state whose texture did not load draws nothing.
    if (!t)
        return false;
    const float w = (float)t->getInfo().width;
    const float h = (float)t->getInfo().height;
    const int px = (int)m_x;
    const int py = (int)m_y;
    // The hot spot scales with the picture, so the same texel stays on the pointer position at any
    // scale. With the pointer at (640, 512), hot spot 31, scale 1 and a 64 x 64 texture, left is
    // 609, top 481, right 673 and bottom 545; flipped, glBottom is 478 and glTop 542.
    out.left = (int)((float)px - (float)d.hotX * scale);
    const int top = (int)((float)py - (float)d.hotY * scale);
    const int bottom = (int)((float)top + h * scale);
    out.right = (int)((float)out.left + w * scale);
    // The cursor flips with its maximum y, 1023.
    out.glBottom = m_maxY - bottom;
    out.glTop = m_maxY - (int)((float)bottom - h * scale);
    return true;
}

void MCursor::Draw(float scale) {
    MCursorQuad q;
    // Leaving before begin means that a hidden or textureless cursor opens no pass that would need
    // an end.
    if (!GetDrawQuad(scale, q))
        return;
    const MCursorDef& d = m_states[(size_t)m_state];
    // On top of everything, in the GUI space, blended, without depth.
    GuiPass* pass = GuiPass::current();
    GuiDrawSink* sink = GuiDrawSink::current();
    pass->begin();
    sink->color(d.tint.r, d.tint.g, d.tint.b, d.tint.a);
    sink->screenQuad((float)q.left, (float)q.glBottom, (float)q.right, (float)q.glTop, d.texture, 0, 0, 1, 1,
                     TEXADDRESS_CLAMP_TO_EDGE);
    pass->end();
}

// ---- Lua ----

namespace {

int mGetCursorPosition(lua_State* L) {
    // Without a cursor the script still gets its three numbers, all 0.
    int x = 0, y = 0, wheel = 0;
    if (globalCursor)
        globalCursor->GetExactPosition(x, y, wheel);
    lua_pushnumber(L, x);
    lua_pushnumber(L, y);
    lua_pushnumber(L, wheel);
    return 3;
}

// Registered under two names below: scripts may call them with any arguments, but nothing changes
// and no result comes back.
int doNothing(lua_State*) {
    return 0;
}

int mShowCursor(lua_State* L) {
    if (lua_gettop(L) != 1)
        lua_error(L, "ShowCursor: incorrect argument count: expected object (bool {TRUE or FALSE}) ");
    // Only nil hides the cursor; any other argument shows it, the number 0 included. CursorMoving
    // reads its argument in the same way.
    if (globalCursor)
        globalCursor->ShowCursor(!lua_isnil(L, 1));
    return 0;
}

int mCursorMoving(lua_State* L) {
    if (lua_gettop(L) != 1)
        lua_error(L, "CursorMoving: incorrect argument count: expected object (bool {TRUE or FALSE}) ");
    if (globalCursor)
        globalCursor->SetCursorMoving(!lua_isnil(L, 1));
    return 0;
}

int mIsMouseMoved(lua_State* L) {
    // Answers 1 or nil, since a Lua condition would take the number 0 as true.
    if (globalCursor && globalCursor->IsMouseMoved())
        lua_pushnumber(L, 1);
    else
        lua_pushnil(L);
    return 1;
}

} // namespace

void RegisterCursorLuaFunction() {
    GlobalScript.Register("mGetCursorPosition", mGetCursorPosition);
    GlobalScript.Register("mSetCursorPosition", doNothing);
    GlobalScript.Register("mInitCursorState", doNothing);
    GlobalScript.Register("mShowCursor", mShowCursor);
    GlobalScript.Register("mCursorMoving", mCursorMoving);
    GlobalScript.Register("mIsMouseMoved", mIsMouseMoved);
    static const struct {
        const char* name;
        int value;
    } CONSTANTS[] = {
        {"MCNORMAL_STATE", MCNORMAL_STATE},
        {"MCMOVE_STATE", MCMOVE_STATE},
        {"MCATTACK_STATE", MCATTACK_STATE},
        {"MCGUARD_STATE", MCGUARD_STATE},
        {"MCBUILTIN_ABILITY_STATE", MCBUILTIN_ABILITY_STATE},
        {"MCHARVEST_STATE", MCHARVEST_STATE},
        {"MCFIRE_SPECIAL_STATE", MCFIRE_SPECIAL_STATE},
        {"MCDIPLOMAT_ASSIST", MCDIPLOMAT_ASSIST},
    };
    for (const auto& c : CONSTANTS) {
        // The value is pushed first, because SetGlobal gets only the name and takes the value from
        // the stack.
        GlobalScript.PushNumber(c.value);
        GlobalScript.SetGlobal(c.name);
    }
}

void MCursor::RegisterLuaFunctions() {
    RegisterCursorLuaFunction();
}

} // namespace MsGUI
