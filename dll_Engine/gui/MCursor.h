#pragma once

#include "foundation/math/MVector3.h"
#include "graphics/ITexture.h"
#include "graphics/ResourceHandle.h"
#include "gui/MColor.h"

#include <vector>

class FilteredInput;

namespace MsGUI {

// The cursor states; the Lua constants carry the same names (8 has none).
enum MCURSOR_STATE : int {
    MCNORMAL_STATE = 0,
    MCMOVE_STATE = 1,
    MCATTACK_STATE = 2,
    MCGUARD_STATE = 3,
    MCBUILTIN_ABILITY_STATE = 4,
    MCHARVEST_STATE = 5,
    MCFIRE_SPECIAL_STATE = 6,
    MCDIPLOMAT_ASSIST = 7,
    MCURSOR_STATE_COUNT = 9,
};

// One cursor state: its texture, tint and hot spot (texture pixels from the
// top-left corner). Copies share the texture through its reference count.
struct MCursorDef {
    ResourceHandle<ITexture> texture;
    int hotX = 0;
    int hotY = 0;
    MColor tint;
};

// Where the cursor's quad lands: GUI x from left to right, and the rows in
// GL space (y up, flipped with 1023).
struct MCursorQuad {
    int left = 0;
    int right = 0;
    int glBottom = 0;
    int glTop = 0;
};

// The software mouse pointer of the whole game. It integrates the mouse's
// raw counts into a position in the 1280 x 1024 GUI space through its own
// acceleration curve (small motions damped, 15 counts and more passed on,
// all times the speed), keeps one of nine states (a texture, a tint and a
// hot spot each) and draws the state's texture on top of everything after
// the GUI. The game flow creates the one instance, globalCursor, after the
// input object; the GUI reads its position for every input message,
// controls switch its state when the pointer enters them, and the window
// procedure centres it when the window is activated again.
//
// Main thread only.
class MCursor {
public:
    explicit MCursor(FilteredInput* in);
    virtual ~MCursor() = default;
    MCursor(const MCursor&) = delete;
    MCursor& operator=(const MCursor&) = delete;

    // The table of states the game's art gives.
    void InitCursorStates();
    // Ignored for a state outside the table.
    void InitCursorState(MCURSOR_STATE s, const char* file, MColor tint, int hotX, int hotY);
    void InitCursorState(MCURSOR_STATE s, ResourceHandle<ITexture> texture, MColor tint, int hotX, int hotY);
    // Taken only for a state inside the table.
    void SetCursorState(MCURSOR_STATE s);
    // A state number from a control's description.
    void SetCursorState(int s) { SetCursorState((MCURSOR_STATE)s); }
    MCURSOR_STATE GetCursorState() const { return m_state; }
    const MCursorDef* GetCursorDef(MCURSOR_STATE s) const;

    // Once a frame: the device's raw motion and the filtered delta.
    void Update(float dt, FilteredInput* in);
    void SetPosition(int x, int y, int z);
    void GetExactPosition(int& x, int& y, int& wheel, int = 0) const;
    void GetRealativePosition(int& x, int& y, int& wheel, int force) const;
    void GetTickDelta(MMath::MVector3& d, int force) const;
    void Advance() { m_tickDelta.Set(0, 0, 0); }

    int IsMouseMoved() const { return m_moved; }
    int IsVisible() const { return m_visible; }
    int IsMovable() const { return m_movable; }
    void ShowCursor(int visible) { m_visible = visible; }
    void SetCursorMoving(int movable) { m_movable = movable; }

    // The quad the current state draws at this scale; false when the
    // cursor is hidden or the state has no texture.
    bool GetDrawQuad(float scale, MCursorQuad& out) const;
    // Draws the current state on top of the frame.
    void Draw(float scale);

    // The Lua functions and state constants (RegisterCursorLuaFunction).
    static void RegisterLuaFunctions();

private:
    int m_maxX = 1279;
    int m_maxY = 1023;
    int m_raw[3] = {0, 0, 0};
    MMath::MVector3 m_tickDelta;
    int m_startX = 0;
    int m_startY = 0;
    float m_x = 0;
    float m_y = 0;
    MCURSOR_STATE m_state = MCNORMAL_STATE;
    int m_moved = 0;
    int m_movable = 1;
    int m_visible = 1;
    std::vector<MCursorDef> m_states;
    float m_speed = 2.0f;
};

void RegisterCursorLuaFunction();

} // namespace MsGUI

// Null until the game flow's start-up creates it; every user copes with its
// absence.
extern MsGUI::MCursor* globalCursor;
