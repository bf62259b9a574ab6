/*
 * Keeps one drag rectangle, spanned between a fixed anchor corner and the moving point, and
 * mirrors it into a GUI control. Start sets the anchor, Resize and End span from it to the point
 * they are given, and Reset returns everything to zero. The Lua functions check their argument
 * count and forward to the single instance, except that the start function leaves the rectangle
 * alone. The control is shown by Resize and hidden by End, while UpdateVisibility sets it from the
 * active flag.
 */
#include "interface/SelectionRectangle.h"

#include "lua/LuaArgs.h"
#include "lua/LuaScript.h"
#include "gui/MBaseControl.h"
#include "interface/MGuiInfoCollector.h"
#include "platform/lua40.h"

#include <algorithm>

namespace {

bool twoArguments(lua_State* L) {
    return lua_gettop(L) == 2;
}

MsGUI::MPoint pointOf(lua_State* L) {
    return MsGUI::MPoint(luaargs::toInt(L, 1), luaargs::toInt(L, 2));
}

int mStartSelection(lua_State* L) {
    if (!twoArguments(L))
        luaargs::raise(L, "mStartSelection: incorrect argument count: x,y");
    // The input code starts a drag itself; the screens only check in.
    pointOf(L);
    return 0;
}

int mResizeSelection(lua_State* L) {
    if (!twoArguments(L))
        luaargs::raise(L, "mResizeSelection: incorrect argument count: x,y");
    SelectionRectangle::Instance()->Resize(pointOf(L));
    return 0;
}

int mEndSelection(lua_State* L) {
    if (!twoArguments(L))
        luaargs::raise(L, "mEndSelection: incorrect argument count: x,y");
    SelectionRectangle::Instance()->End(pointOf(L));
    return 0;
}

int mResetSelection(lua_State*) {
    SelectionRectangle::Instance()->Reset();
    return 0;
}

} // namespace

SelectionRectangle* SelectionRectangle::Instance() {
    static SelectionRectangle rectangle;
    return &rectangle;
}

void SelectionRectangle::RegisterLuaFunctions() {
    RegisterLuaFunctions(GlobalScript);
}

void SelectionRectangle::RegisterLuaFunctions(LuaScript& script) {
    script.Register("mStartSelection", mStartSelection);
    script.Register("mResizeSelection", mResizeSelection);
    script.Register("mEndSelection", mEndSelection);
    script.Register("mResetSelection", mResetSelection);
}

MsGUI::MBaseControl* SelectionRectangle::control() {
    // Without a collector there is no control; callers then update only the rectangle and the
    // flag.
    MsGUI::MGuiInfoCollector* gui = MsGUI::MGuiInfoCollector::Existing();
    return gui ? gui->GetInfoControl(MsGUI::MASS_SELECTION) : nullptr;
}

void SelectionRectangle::spanTo(const MsGUI::MPoint& p) {
    // Sorting the corners keeps a drag to the left or upward in order: start (100, 80) and point
    // (40, 120) give 40, 80, 100, 120.
    rectangle.SetRectWithPoints(std::min(startX, p.x), std::min(startY, p.y), std::max(startX, p.x),
                                std::max(startY, p.y));
}

void SelectionRectangle::Start(const MsGUI::MPoint& p) {
    active = true;
    startX = p.x;
    startY = p.y;
    rectangle = MsGUI::MRectangle(p.x, p.y, 0, 0);
}

void SelectionRectangle::Resize(const MsGUI::MPoint& p) {
    if (!active)
        return;
    spanTo(p);
    if (MsGUI::MBaseControl* c = control()) {
        if (!c->GetVisible())
            c->SetVisible(1);
        c->SetDimension(rectangle);
    }
}

void SelectionRectangle::End(const MsGUI::MPoint& p) {
    // The final span stays in the rectangle after the drag, so GetRect can still deliver it.
    spanTo(p);
    active = false;
    if (MsGUI::MBaseControl* c = control())
        if (c->GetVisible())
            c->SetVisible(0);
}

void SelectionRectangle::Reset() {
    // The control is not touched here; UpdateVisibility hides it afterwards because the flag is
    // now false.
    active = false;
    startX = startY = 0;
    rectangle = MsGUI::MRectangle(0, 0, 0, 0);
}

void SelectionRectangle::UpdateVisibility() {
    if (MsGUI::MBaseControl* c = control())
        c->SetVisible(active ? 1 : 0);
}
