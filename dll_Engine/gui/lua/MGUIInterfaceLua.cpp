// The GUI's Lua functions published in their one order, its numeric
// globals, and the checks that keep userdata from scripts honest.
#include "foundation/Table.h"
#include "lua/LuaScript.h"
#include "gui/MGUIInterface.h"
#include "gui/lua/GuiLua.h"

#include <cstring>
#include <map>
#include <set>

namespace MsGUI {

namespace {

// Every name in registration order; several names share one function.
const char* const ORDER[] = {
    "mShellExecute",
    "_ALERT",
    "mSetOpacity",
    "mGetOpacity",
    "mGetCurrOpacity",
    "mGetViewPort",
    "mEnableGuiEvents",
    "mDisableGuiEvents",
    "mAddControl",
    "mSetVisible",
    "mSetVisibleNoChilds",
    "mGetVisible",
    "mSetEnable",
    "mGetEnable",
    "mMakeOnlyVisible",
    "mSetValue",
    "mGetValue",
    "mRemoveControl",
    "mSetPosition",
    "mGetPosition",
    "mGetStickyState",
    "mSetStickyState",
    "mAddToolTip",
    "mSetTextColor",
    "mGetTextColor",
    "mSetEventMap",
    "mGetAbsolutePosition",
    "mSetSize",
    "mGetSize",
    "mSetControlColor",
    "mSetControlInFocus",
    "mBringControlToFront",
    "mSetTabFocus",
    "mShowText",
    "mHideText",
    "mSetSelection",
    "mAppend",
    "mSetHeader",
    "mRemoveSelected",
    "mGetSelectedItem",
    "mGetEventItem",
    "mRemove",
    "mLoadImage",
    "mHideScroller",
    "mShowScroller",
    "mGetCheckedState",
    "mSetCheckedState",
    "mSetEventTickTime",
    "mLoadSound",
    "mPlaySound",
    "mStopSound",
    "mStopAllSounds",
    "mIsPlayingSound",
    "mGetSoundSettings",
    "mApplySoundSettings",
    "mGetToolTipOwner",
    "mGetSelectedItemIndex",
    "mUpdateListBox",
    "mSetImage",
    "mUpdateComboBox",
    "mSetLastItemLB",
    "mClearListBox",
    "mSetScrollerItemsCount",
    "mSetScrollerItemsVisibleCount",
    "mSetScrollerTopItem",
    "mSetScrollerValue",
    "mGetScrollerItemsCount",
    "mGetScrollerItemsVisibleCount",
    "mGetScrollerTopItem",
    "mGetScrollerValue",
    "mReloadGui",
    "mSetDefControlType",
    "mSetDefParentID",
    "mSetDefControlSize",
    "mSetDefControlDragType",
    "mSetDefControlDragRange",
    "mSetDefControlDragRangeMinMax",
    "mSetDefControlFont",
    "mSetDefControlFontSize",
    "mSetDefControlFontColor",
    "mSetDefControlTextPadding",
    "mSetDefControlTextVericalAlignment",
    "mSetDefControlTextHorizontalAlignment",
    "mGetEventControl",
    "mAddChildControl",
    "mAppendEventMap",
    "mGetDroppedControlID",
    "mGetTextSize",
    "mGetParent",
    "mGetState",
    "mSetState",
    "mGetFrameDeltaTime",
    "mMoveCaret",
    "mResetViewport",
    "mSetRenderProc",
    "mSetControlName",
    "mGetControlByName",
    "mGetLeftButtonPressedTime",
    "mGetRightButtonPressedTime",
    "mSetControlTag",
    "mGetControlTag",
    "mSetControlKey",
    "mGetControlKey",
    "mSetScrollOffset",
    "mGetScrollOffset",
    "mGetFrameItemsHeight",
    "mGetDisplayAspect",
    "mCalculateCntDimFromAspect",
};

// Pairs the name of a Lua global with its integer value; RegisterLuaFunctions pushes it as a Lua
// number.
struct NumericGlobal {
    const char* name;
    int value;
};

// The CONTROL_STATE values are running numbers, not bit masks: CONTROL_STATE_PRESSED is 2, while
// mGetState tests the state word with masks such as 1, 2 and 4.
const NumericGlobal GLOBALS[] = {
    {"TOOLTIP_POSITION_ABSOLUTE", 0},
    {"TOOLTIP_POSITION_REL_MOUSE", 1},
    {"TOOLTIP_POSITION_REL_CONTROL", 2},
    {"SOUND_CATEGORY_MUSIC", 1},
    {"SOUND_CATEGORY_USER_INTERFACE", 32},
    {"SOUND_CATEGORY_ALL", -1},
    {"CONTROL_STATE_NORMAL", 0},
    {"CONTROL_STATE_OVER", 1},
    {"CONTROL_STATE_PRESSED", 2},
    {"CONTROL_STATE_DISABLED", 3},
    {"CONTROL_STATE_FOCUS", 4},
    {"CONTROL_STATE_DRAG", 5},
    {"CONTROL_STATE_DROP", 6},
    {"CONTROL_STATE_CLICK", 7},
};

// Searches the category lists one after another and returns the first match, so a name present in
// two lists would resolve to the earlier one. Null means that no list has the name.
lua_CFunction find(const char* name) {
    // These are bare pointers without a length; the inner loop stops at a null name, so a list
    // added here needs the same null pair at its end.
    const guilua::GuiLuaFunction* categories[] = {guilua::systemFunctions,   guilua::stateFunctions,
                                                  guilua::geometryFunctions, guilua::listFunctions,
                                                  guilua::soundFunctions,    guilua::descriptionFunctions};
    for (const guilua::GuiLuaFunction* list : categories)
        for (const guilua::GuiLuaFunction* f = list; f->name; ++f)
            if (std::strcmp(f->name, name) == 0)
                return f->function;
    return nullptr;
}

// The one set behind RegisterTable, UnregisterTable and IsRegisteredTable. It holds addresses and
// owns nothing, so a table must be unregistered before it is freed, or its old address would still
// be accepted.
std::set<const void*>& registeredTables() {
    // Being local to the function, the set is built on first use and is ready even for a caller
    // that runs during static initialisation.
    static std::set<const void*> tables;
    return tables;
}

} // namespace

// Publishes the functions in the sequence of ORDER, then the numbers. A function needs an entry in
// both ORDER and a category list to reach Lua. GlobalScript must already point to an open Lua
// state.
void MGUIInterface::RegisterLuaFunctions() {
    lua_State* L = GlobalScript;
    // Names of one body share one closure, so Lua sees one function.
    std::map<lua_CFunction, const char*> first;
    for (const char* name : ORDER) {
        lua_CFunction f = find(name);
        // A name that no list knows is passed over and its global is left untouched.
        if (!f)
            continue;
        auto it = first.find(f);
        if (it == first.end()) {
            first[f] = name;
            lua_pushcclosure(L, f, 0);
        } else {
            // Works because the first name was already set as a global in an earlier pass. For
            // example, mSetScrollerValue fetches the closure stored under mSetScrollerTopItem, so
            // the two compare equal in Lua.
            lua_getglobal(L, it->second);
        }
        // Pops the function that either branch pushed, so each pass leaves the stack at its former
        // height.
        lua_setglobal(L, name);
    }
    for (const NumericGlobal& g : GLOBALS) {
        lua_pushnumber(L, g.value);
        lua_setglobal(L, g.name);
    }
}

bool MGUIInterface::IsOwnImage(const void* p) const {
    // Compares addresses alone and does not read through p, so any pointer may be asked about. A
    // null p is refused even if the list were to hold a null entry.
    for (const ResourceHandle<ITexture>* image : m_Images)
        if (image == p)
            return p != nullptr;
    return false;
}

// Null is ignored. Registering the same table twice keeps one entry, so a single UnregisterTable
// removes it.
void MGUIInterface::RegisterTable(Table* t) {
    if (t)
        registeredTables().insert(t);
}

void MGUIInterface::UnregisterTable(Table* t) {
    // Erasing an address that is not in the set does nothing, so a table that was not registered
    // may be passed too.
    registeredTables().erase(t);
}

bool MGUIInterface::IsRegisteredTable(const void* p) const {
    // sourceTable in the list functions relies on this answer before it casts a script's userdata
    // to Table.
    return p && registeredTables().count(p) != 0;
}

} // namespace MsGUI
