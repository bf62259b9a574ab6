// The GUI's Lua functions of geometry, hierarchy, focus and identity:
// position and size, parents, removal, focus, names, tags and keys, press
// times, tooltips and event maps.
#include "gui/MBaseControl.h"
#include "gui/MControlEvents.h"
#include "gui/MGUIInterface.h"
#include "gui/MPoint.h"
#include "gui/lua/GuiLua.h"

namespace MsGUI {
namespace guilua {

namespace {

// p is a reference on purpose: callers fill the point in another argument of the same call, and
// arguments have no fixed order. A copy could be taken before the point is filled.
int pushPoint(lua_State* L, int ok, const MPoint& p) {
    if (!ok)
        return 0;
    lua_pushnumber(L, p.x);
    lua_pushnumber(L, p.y);
    return 2;
}

int mRemoveControl(lua_State* L) {
    // No argument count is checked, so a call without an id acts on id 0.
    gui()->RemoveControl(toInt(L, 1));
    return 0;
}

int mSetPosition(lua_State* L) {
    // A coordinate that isn't a number is passed on as -1, the same as an explicit -1: (5, 30)
    // sends x 30 and y -1.
    const int x = isNumber(L, 2) ? toCoord(L, 2) : -1;
    const int y = isNumber(L, 3) ? toCoord(L, 3) : -1;
    gui()->SetPosition(toInt(L, 1), x, y);
    return 0;
}

int mGetPosition(lua_State* L) {
    expectArgs(L, 1, "GetPosition: incorrect argument count: expected object controlid");
    MPoint p;
    // One value for the script to receive per coordinate, or none when the interface answers 0 for
    // the id.
    return pushPoint(L, gui()->GetPosition(toInt(L, 1), &p), p);
}

int mGetAbsolutePosition(lua_State* L) {
    expectArgs(L, 1, "GetAbsolutePosition: incorrect argument count: expected object controlid");
    MPoint p;
    return pushPoint(L, gui()->GetAbsolutePosition(toInt(L, 1), &p), p);
}

int mSetSize(lua_State* L) {
    expectArgs(L, 3,
               "SetSize: incorrect argument count: expected object control, number width, number height");
    // A width or height that isn't a number reads 0 here, unlike in mSetPosition, where it becomes
    // -1.
    gui()->SetSize(toInt(L, 1), toCoord(L, 2), toCoord(L, 3));
    return 0;
}

int mGetSize(lua_State* L) {
    expectArgs(L, 1, "GetSize: incorrect argument count: expected object controlid");
    MPoint p;
    return pushPoint(L, gui()->GetSize(toInt(L, 1), &p), p);
}

int mSetControlInFocus(lua_State* L) {
    gui()->SetControlInFocus(toInt(L, 1));
    return 0;
}

int mBringControlToFront(lua_State* L) {
    gui()->BringControlToFront(toInt(L, 1));
    return 0;
}

int mSetTabFocus(lua_State* L) {
    gui()->SetTabFocus(toInt(L, 1));
    return 0;
}

// Lua passes the parent first, SetParent takes the child first. The equality test stops a control
// from becoming its own parent before the interface is asked; that case answers nil like any other
// failure.
int mAddChildControl(lua_State* L) {
    expectArgs(L, 2, "AddChildControl: incorrect argument count: expected parent, child");
    const int parent = toInt(L, 1);
    const int child = toInt(L, 2);
    pushBool(L, parent != child && gui()->SetParent(child, parent) != 0);
    return 1;
}

int mGetParent(lua_State* L) {
    expectArgs(L, 1, "GetParent: incorrect argument count: expected object");
    const int parent = gui()->GetParent(toInt(L, 1));
    // -1 stands for no parent and is turned into no result, so scripts don't see it as an id.
    if (parent == -1)
        return 0;
    lua_pushnumber(L, parent);
    return 1;
}

int mGetDroppedControlID(lua_State* L) {
    // Starts at -1 so that a successful call which leaves it there also reads as nothing dropped.
    int dropped = -1;
    if (!gui()->GetDroppedControlID(toInt(L, 1), dropped) || dropped == -1)
        return 0;
    lua_pushnumber(L, dropped);
    return 1;
}

int mMoveCaret(lua_State* L) {
    expectArgs(L, 2, "MoveCaret: incorrect argument count: expected object, newpos");
    gui()->MoveCaret(toInt(L, 1), toInt(L, 2));
    // Answers the script's own argument, not the caret's resulting place: with 3.7 the caret is
    // sent to 3 and 3.7 comes back.
    lua_pushvalue(L, 2);
    return 1;
}

int mSetControlName(lua_State* L) {
    expectArgs(L, 2, "mSetControlName: invalid argument count; expected: control,name");
    // Numbers have a text form and are accepted as names; any other value that isn't a string
    // leaves the name unchanged.
    if (lua_isstring(L, 2))
        gui()->SetControlName(toInt(L, 1), lua_tostring(L, 2));
    return 0;
}

int mGetControlByName(lua_State* L) {
    expectArgs(L, 1, "mGetControlByName: invalid argument count; expected: name");
    // The text overload of GetControl does the lookup, so a number argument is matched as a name
    // here and not as an id.
    MBaseControl* c = lua_isstring(L, 1) ? gui()->GetControl(lua_tostring(L, 1)) : nullptr;
    if (!c)
        return 0;
    lua_pushnumber(L, c->GetID());
    return 1;
}

int mGetLeftButtonPressedTime(lua_State* L) {
    expectArgs(L, 1, "mGetLeftButtonPressedTime: incorrect argument count: expected cntID");
    // The result is pushed whatever the id, so unlike most getters here this one always answers a
    // number.
    lua_pushnumber(L, gui()->GetLeftButtonPressedTime(toInt(L, 1)));
    return 1;
}

int mGetRightButtonPressedTime(lua_State* L) {
    expectArgs(L, 1, "mGetRightButtonPressedTime: incorrect argument count: expected cntID");
    lua_pushnumber(L, gui()->GetRightButtonPressedTime(toInt(L, 1)));
    return 1;
}

int mSetControlTag(lua_State* L) {
    expectArgs(L, 2, "mSetControlTag: incorrect argument count: expected object controlid");
    // The control is looked up first; an unknown id changes nothing and raises no error.
    if (MBaseControl* c = control(L, 1))
        c->SetTag(toInt(L, 2));
    return 0;
}

int mGetControlTag(lua_State* L) {
    expectArgs(L, 1, "mGetControlTag: incorrect argument count: expected object controlid");
    MBaseControl* c = control(L, 1);
    if (!c)
        return 0;
    // A control always answers a number, so a tag of 0 can be told from an unknown id, which
    // answers nothing.
    int tag = 0;
    c->GetTag(tag);
    lua_pushnumber(L, tag);
    return 1;
}

int mSetControlKey(lua_State* L) {
    MBaseControl* c = control(L, 1);
    if (!c)
        return 0;
    // A missing key argument reads 0, which is stored as the key; it doesn't clear the slot to the
    // -1 that mGetControlKey treats as empty.
    const int key = toInt(L, 3);
    // The second argument picks the slot, 1 to 3; another number changes nothing.
    switch (toInt(L, 2)) {
    case 1:
        c->SetPrimaryKey(key);
        break;
    case 2:
        c->SetSecondaryKey(key);
        break;
    case 3:
        c->SetThirdKey(key);
        break;
    default:
        break;
    }
    return 0;
}

int mGetControlKey(lua_State* L) {
    MBaseControl* c = control(L, 1);
    if (!c)
        return 0;
    // -1 means the slot holds no key. It answers nothing, as do an unknown control and a slot
    // outside 1 to 3.
    int key = -1;
    switch (toInt(L, 2)) {
    case 1:
        key = c->GetPrimaryKey();
        break;
    case 2:
        key = c->GetSecondaryKey();
        break;
    case 3:
        key = c->GetThirdKey();
        break;
    default:
        return 0;
    }
    if (key == -1)
        return 0;
    lua_pushnumber(L, key);
    return 1;
}

int mSetEventTickTime(lua_State* L) {
    expectArgs(L, 2, "mSetEventTickTime: incorrect argument count: expected cntID, seconds");
    // The seconds go through toFloat, so NaN becomes 0 and a huge value stops at COORD_LIMIT.
    gui()->SetControlEventTickTime(toInt(L, 1), toFloat(L, 2));
    return 0;
}

int mGetToolTipOwner(lua_State* L) {
    expectArgs(L, 1, "mGetToolTipOwner: invalid argument count; expected: toolTipControlId");
    MBaseControl* c = control(L, 1);
    // 0 stands in for an unknown control, and the test below treats it like -1: no owner, no
    // result.
    const int owner = c ? c->GetToolTipOwner() : 0;
    if (owner == 0 || owner == -1)
        return 0;
    lua_pushnumber(L, owner);
    return 1;
}

int mAddToolTip(lua_State* L) {
    expectArgs(L, 2, "mAddToolTip: incorrect argument count; expected controlID, toolTipDescription");
    // The second argument is checked before readToolTip, which goes straight to raw reads and
    // needs a real table.
    if (isTable(L, 2))
        readToolTip(L, 2, toInt(L, 1));
    return 0;
}

int mSetEventMap(lua_State* L) {
    // Counted by hand because expectArgs accepts only one exact count and the third argument is
    // optional.
    const int count = lua_gettop(L);
    if (count != 2 && count != 3)
        raise(L, "mSetEventMap: incorrect argument count: expected control,eventmap[,reset]");
    // The reset argument is a flag, so passing false still asks for an overwrite; leave it out or
    // pass nil to avoid that.
    applyEventMap(L, 2, toInt(L, 1), toFlag(L, 3));
    return 0;
}

} // namespace

// Registration needs an entry here for each new function, placed before the null pair that ends
// the table.
const GuiLuaFunction geometryFunctions[] = {
    {"mRemoveControl", mRemoveControl},
    {"mSetPosition", mSetPosition},
    {"mGetPosition", mGetPosition},
    {"mAddToolTip", mAddToolTip},
    {"mSetEventMap", mSetEventMap},
    {"mGetAbsolutePosition", mGetAbsolutePosition},
    {"mSetSize", mSetSize},
    {"mGetSize", mGetSize},
    {"mSetControlInFocus", mSetControlInFocus},
    {"mBringControlToFront", mBringControlToFront},
    {"mSetTabFocus", mSetTabFocus},
    {"mSetEventTickTime", mSetEventTickTime},
    {"mGetToolTipOwner", mGetToolTipOwner},
    {"mAddChildControl", mAddChildControl},
    {"mGetDroppedControlID", mGetDroppedControlID},
    {"mGetParent", mGetParent},
    {"mMoveCaret", mMoveCaret},
    {"mSetControlName", mSetControlName},
    {"mGetControlByName", mGetControlByName},
    {"mGetLeftButtonPressedTime", mGetLeftButtonPressedTime},
    {"mGetRightButtonPressedTime", mGetRightButtonPressedTime},
    {"mSetControlTag", mSetControlTag},
    {"mGetControlTag", mGetControlTag},
    {"mSetControlKey", mSetControlKey},
    {"mGetControlKey", mGetControlKey},
    {nullptr, nullptr},
};

} // namespace guilua
} // namespace MsGUI
