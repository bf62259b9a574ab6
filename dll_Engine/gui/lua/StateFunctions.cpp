// The GUI's Lua functions of a control's state and appearance: visibility,
// enabling, sticky and checked states, the state word, opacity, colours,
// captions.
#include "gui/MBaseControl.h"
#include "gui/MControlEvents.h"
#include "gui/MGUIInterface.h"
#include "gui/lua/GuiLua.h"

namespace MsGUI {
namespace guilua {

namespace {

int mSetVisible(lua_State* L) {
    expectArgs(L, 2, "SetVisible: incorrect argument count: expected object control, bool visibility");
    gui()->SetVisible(toInt(L, 1), toFlag(L, 2));
    return 0;
}

int mSetVisibleNoChilds(lua_State* L) {
    expectArgs(L, 2,
               "SetVisibleNoChilds: incorrect argument count: expected object control, bool visibility");
    gui()->SetVisibleNoChilds(toInt(L, 1), toFlag(L, 2));
    return 0;
}

int mGetVisible(lua_State* L) {
    MBaseControl* c = control(L, 1);
    // The getters here that look up a control return no value when there is none, so a script sees
    // nil for a missing control and false for a hidden one.
    if (!c)
        return 0;
    pushBool(L, c->GetVisible() != 0);
    return 1;
}

int mSetEnable(lua_State* L) {
    gui()->SetEnabled(toInt(L, 1), toFlag(L, 2));
    return 0;
}

int mGetEnable(lua_State* L) {
    MBaseControl* c = control(L, 1);
    if (!c)
        return 0;
    pushBool(L, c->GetEnable() != 0);
    return 1;
}

int mMakeOnlyVisible(lua_State* L) {
    gui()->MakeOnlyVisible(toInt(L, 1));
    return 0;
}

int mSetStickyState(lua_State* L) {
    gui()->SetStickyState(toInt(L, 1), toFlag(L, 2));
    return 0;
}

int mGetStickyState(lua_State* L) {
    MBaseControl* c = control(L, 1);
    if (!c)
        return 0;
    pushBool(L, c->GetStickyState() != 0);
    return 1;
}

int mSetCheckedState(lua_State* L) {
    gui()->SetChecked(toInt(L, 1), toFlag(L, 2));
    return 0;
}

int mGetCheckedState(lua_State* L) {
    // Without a numeric id the script gets nil rather than false.
    if (!isNumber(L, 1))
        return 0;
    // Only an answer of exactly 1 counts as checked; any other number is reported as unchecked.
    pushBool(L, gui()->GetChecked(toInt(L, 1)) == 1);
    return 1;
}

int mSetState(lua_State* L) {
    expectArgs(L, 2, "mSetState: incorrect argument count: expected object, newState");
    // Takes a single state number, whereas mGetState answers a table of flags, so the result of
    // mGetState cannot be handed back here as it is.
    gui()->SetState(toInt(L, 1), (CONTROL_STATES)toInt(L, 2));
    return 0;
}

// Unpacks the state word into a table with one key for each set bit, its value 1. A word of 33 (32
// + 1) has bits 0 and 5 set and gives BIT_CONTROL_STATE_NORMAL and BIT_CONTROL_STATE_FOCUS; names
// of clear bits are absent and read as nil.
int mGetState(lua_State* L) {
    expectArgs(L, 1, "GetState: incorrect argument count: expected object");
    MBaseControl* c = control(L, 1);
    if (!c)
        return 0;
    // The position in this array is the bit number, so reordering the names would change what
    // scripts read.
    static const char* const names[10] = {"BIT_CONTROL_STATE_NORMAL",   "BIT_CONTROL_STATE_OVER",
                                          "BIT_CONTROL_STATE_LPRESSED", "BIT_CONTROL_STATE_RPRESSED",
                                          "BIT_CONTROL_STATE_DISABLED", "BIT_CONTROL_STATE_FOCUS",
                                          "BIT_CONTROL_STATE_DRAG",     "BIT_CONTROL_STATE_DROP",
                                          "BIT_CONTROL_POINTER_MOVE",   "BIT_CONTROL_STATE_CLICK"};
    const unsigned state = c->GetState();
    lua_newtable(L);
    // The bound matches the ten names; higher bits of the word are left out of the table.
    for (int bit = 0; bit < 10; ++bit)
        if (state & (1u << bit)) {
            lua_pushstring(L, names[bit]);
            lua_pushnumber(L, 1);
            // Pops the name and the 1, which leaves the table on top for the next bit and, at the
            // end, as the result.
            lua_rawset(L, -3);
        }
    return 1;
}

// Stricter than the other setters here: a wrong id, a missing control or a value that is not a
// number raises a Lua error. All three are checked before the opacity changes.
int mSetOpacity(lua_State* L) {
    expectArgs(L, 2, "mSetOpacity: incorrect argument count: expected cntID, opacity");
    if (!isNumber(L, 1))
        raise(L, "mSetOpacity: incorrect argument type: expected cntID");
    MBaseControl* c = control(L, 1);
    // The code below uses c without another test, so it relies on raise not returning.
    if (!c)
        raise(L, "mSetOpacity: non exsisting control");
    if (!isNumber(L, 2))
        raise(L, "mSetOpacity: expected corect opacity value");
    c->SetOpacity(toFloat(L, 2));
    return 0;
}

int mGetOpacity(lua_State* L) {
    expectArgs(L, 1, "mGetOpacity: incorrect argument count: expected cntID");
    if (!isNumber(L, 1))
        raise(L, "mGetOpacity: incorrect argument type: expected cntID");
    MBaseControl* c = control(L, 1);
    if (!c)
        raise(L, "mGetOpacity: non exsisting control");
    lua_pushnumber(L, c->GetOpacity());
    return 1;
}

int mGetCurrOpacity(lua_State* L) {
    expectArgs(L, 1, "mGetCurrOpacity: incorrect argument count: expected cntID");
    // Unlike mGetOpacity, this raises no error for an id that is not a number or has no control;
    // it answers 1.0 in both cases.
    MBaseControl* c = isNumber(L, 1) ? control(L, 1) : nullptr;
    lua_pushnumber(L, c ? c->GetCurrOpacity() : 1.0f);
    return 1;
}

int mSetTextColor(lua_State* L) {
    // Anything but a table leaves the text colour as it was, without an error; mSetControlColor
    // treats its colour argument the same way.
    if (!isTable(L, 2))
        return 0;
    gui()->SetTextColor(toInt(L, 1), rawColor(L, 2, 0.0f));
    return 0;
}

int mSetControlColor(lua_State* L) {
    if (!isTable(L, 2))
        return 0;
    gui()->SetControlColor(toInt(L, 1), rawColor(L, 2, 0.0f));
    return 0;
}

// "mGetTextColor" and "mAppendEventMap" are published and answer nothing.
int noResult(lua_State*) {
    return 0;
}

int mShowText(lua_State* L) {
    // A call without a numeric id is ignored, as in mHideText.
    if (isNumber(L, 1))
        gui()->ShowText(toInt(L, 1));
    return 0;
}

int mHideText(lua_State* L) {
    if (isNumber(L, 1))
        gui()->HideText(toInt(L, 1));
    return 0;
}

int mSetValue(lua_State* L) {
    // Lua counts numbers as strings here, so mSetValue(id, 5) passes and sets the text "5"; nil,
    // tables and booleans leave the value unchanged.
    if (!lua_isstring(L, 2))
        return 0;
    const int id = toInt(L, 1);
    const char* text = lua_tostring(L, 2);
    gui()->SetValue(id, MString(text));
    return 0;
}

int mGetValue(lua_State* L) {
    // Separates a missing control, which gives nil, from a control without text, which gives an
    // empty string.
    if (!control(L, 1))
        return 0;
    const char* text = gui()->GetValue(toInt(L, 1)).GetString();
    lua_pushstring(L, text ? text : "");
    return 1;
}

} // namespace

// Two names point to noResult, so RegisterLuaFunctions gives mGetTextColor and mAppendEventMap one
// shared closure. As in the other lists, the closing null pair ends the search.
const GuiLuaFunction stateFunctions[] = {
    {"mSetOpacity", mSetOpacity},
    {"mGetOpacity", mGetOpacity},
    {"mGetCurrOpacity", mGetCurrOpacity},
    {"mSetVisible", mSetVisible},
    {"mSetVisibleNoChilds", mSetVisibleNoChilds},
    {"mGetVisible", mGetVisible},
    {"mSetEnable", mSetEnable},
    {"mGetEnable", mGetEnable},
    {"mMakeOnlyVisible", mMakeOnlyVisible},
    {"mSetValue", mSetValue},
    {"mGetValue", mGetValue},
    {"mGetStickyState", mGetStickyState},
    {"mSetStickyState", mSetStickyState},
    {"mSetTextColor", mSetTextColor},
    {"mGetTextColor", noResult},
    {"mSetControlColor", mSetControlColor},
    {"mShowText", mShowText},
    {"mHideText", mHideText},
    {"mGetCheckedState", mGetCheckedState},
    {"mSetCheckedState", mSetCheckedState},
    {"mGetState", mGetState},
    {"mSetState", mSetState},
    {"mAppendEventMap", noResult},
    {nullptr, nullptr},
};

} // namespace guilua
} // namespace MsGUI
