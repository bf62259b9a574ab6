// The GUI's Lua functions of list boxes, combo boxes, scrollers and
// scrolling frames.
#include "foundation/IntConvert.h"
#include "foundation/Table.h"
#include "gui/MBaseControl.h"
#include "gui/MGUIInterface.h"
#include "gui/lua/GuiLua.h"

#include <vector>

namespace MsGUI {
namespace guilua {

namespace {

// The texts pushed by pushTextList, from the stack slot first on.
std::vector<const char*> stackTexts(lua_State* L, int first, int count) {
    // The pointers refer to Lua's own strings, so the vector is usable while those strings stay on
    // the stack; the callers use it before they return. With first 5 and count 3 it reads slots 5,
    // 6 and 7.
    std::vector<const char*> texts((size_t)count);
    for (int i = 0; i < count; ++i)
        texts[(size_t)i] = lua_tostring(L, first + i);
    return texts;
}

// Takes two forms, told apart by the type of the second argument: (id, number, text) for a single
// text, or (id, table of cells, optional colour table, optional key) for a row. Any other second
// argument does nothing.
int mAppend(lua_State* L) {
    const int id = toInt(L, 1);
    if (isNumber(L, 2)) {
        const char* text = toText(L, 3);
        gui()->Append(id, toInt(L, 2), text ? text : "");
        return 0;
    }
    if (!isTable(L, 2))
        return 0;
    // Without a colour table the row is white, and without a numeric fourth argument the key is
    // -1, so a script may leave out both.
    const MColor colour = isTable(L, 3) ? rawColor(L, 3, 0.0f) : MColor(1, 1, 1, 1);
    const int key = isNumber(L, 4) ? toInt(L, 4) : -1;
    // Must be read before pushTextList grows the stack: with four arguments the top is 4, so the
    // first text will land in slot 5.
    const int first = lua_gettop(L) + 1;
    const int count = pushTextList(L, 2);
    // A negative count stops here with nothing appended, while a count of 0 still goes on to
    // Append as a row without cells.
    if (count < 0)
        return 0;
    std::vector<const char*> cells = stackTexts(L, first, count);
    gui()->Append(id, cells.data(), count, colour, key);
    return 0;
}

int mSetHeader(lua_State* L) {
    if (!isTable(L, 2))
        return 0;
    // As in mAppend, the first free slot is noted before the texts are pushed on top of the
    // arguments.
    const int first = lua_gettop(L) + 1;
    const int count = pushTextList(L, 2);
    if (count < 0)
        return 0;
    std::vector<const char*> names = stackTexts(L, first, count);
    gui()->SetHeader(toInt(L, 1), names.data(), count);
    return 0;
}

int mSetSelection(lua_State* L) {
    expectArgs(L, 2, "mSetSelection: incorrect argument count: expected object controlid, key");
    const char* key = toText(L, 2);
    if (key)
        gui()->SetSelection(toInt(L, 1), MString(key));
    return 0;
}

// Turns a row into a Lua array for mGetSelectedItem and mGetEventItem and returns the number of
// Lua results. When nothing was found that is 0, so the script sees nil and not an empty table.
int pushRow(lua_State* L, int found, char** cells, int count) {
    if (!found)
        return 0;
    lua_newtable(L);
    for (int i = 0; i < count; ++i) {
        // A null cell becomes an empty text, which keeps the array free of holes and the later
        // cells at their own index.
        lua_pushstring(L, cells[i] ? cells[i] : "");
        // The text is on top and the table below it at -2; the call pops the text, so the table is
        // on top again for the next cell. Cell 0 goes to Lua index 1.
        lua_rawseti(L, -2, i + 1);
    }
    return 1;
}

int mGetSelectedItem(lua_State* L) {
    char** cells = nullptr;
    int count = 0;
    // Kept as a statement of its own because it fills cells and count: inside pushRow's argument
    // list, C++ could read those two before the call had run.
    const int found = gui()->GetSelectedItem(toInt(L, 1), cells, count);
    return pushRow(L, found, cells, count);
}

int mGetEventItem(lua_State* L) {
    char** cells = nullptr;
    int count = 0;
    const int found = gui()->GetEventItem(toInt(L, 1), cells, count);
    return pushRow(L, found, cells, count);
}

int mGetSelectedItemIndex(lua_State* L) {
    // For an id without a control the script gets no value, which it can tell apart from any
    // index.
    if (!control(L, 1))
        return 0;
    lua_pushnumber(L, gui()->GetSelectedItemIndex(toInt(L, 1)));
    return 1;
}

int mRemoveSelected(lua_State* L) {
    gui()->RemoveSelected(toInt(L, 1));
    return 0;
}

int mRemove(lua_State* L) {
    gui()->Remove(toInt(L, 1), toInt(L, 2));
    return 0;
}

int mClearListBox(lua_State* L) {
    gui()->ClearListBox(toInt(L, 1));
    return 0;
}

int mSetLastItemLB(lua_State* L) {
    gui()->SetLastItemLB(toInt(L, 1));
    return 0;
}

// Only a Table its maker registered with the interface: any other userdata
// (a texture handle, a video player) is not one.
Table* sourceTable(lua_State* L, int index) {
    if (lua_type(L, index) != LUA_TUSERDATA)
        return nullptr;
    void* p = lua_touserdata(L, index);
    // The address is looked up before the cast and is not read through, so a pointer of another
    // kind is refused without touching its memory.
    return gui()->IsRegisteredTable(p) ? static_cast<Table*>(p) : nullptr;
}

int mUpdateListBox(lua_State* L) {
    // When sourceTable refuses the argument, the list box keeps its contents and no Lua error is
    // raised; mUpdateComboBox behaves the same way.
    if (Table* t = sourceTable(L, 2))
        gui()->UpdateListbox(toInt(L, 1), t);
    return 0;
}

int mUpdateComboBox(lua_State* L) {
    if (Table* t = sourceTable(L, 2))
        gui()->UpdateComboBox(toInt(L, 1), t);
    return 0;
}

int mHideScroller(lua_State* L) {
    if (isNumber(L, 1))
        gui()->HideScroller(toInt(L, 1));
    return 0;
}

int mShowScroller(lua_State* L) {
    if (isNumber(L, 1))
        gui()->ShowScroller(toInt(L, 1));
    return 0;
}

int mSetScrollerItemsCount(lua_State* L) {
    gui()->SetScrollerItemsCount(toInt(L, 1), toInt(L, 2));
    return 0;
}

int mSetScrollerItemsVisibleCount(lua_State* L) {
    gui()->SetScrollerItemsVisibleCount(toInt(L, 1), toInt(L, 2));
    return 0;
}

int mSetScrollerTopItem(lua_State* L) {
    gui()->SetScrollerTopItem(toInt(L, 1), toInt(L, 2));
    return 0;
}

// The scroller getters answer nothing for an id without a scroller.
int pushScrollerValue(lua_State* L, int (MGUIInterface::*get)(int)) {
    const int id = toInt(L, 1);
    // Checked first so that a script can tell a missing scroller (nil) from one whose value is 0.
    if (!gui()->GetScroller(id))
        return 0;
    // The getter arrives as a member pointer, so the three functions below share this check and
    // differ just in the method they name.
    lua_pushnumber(L, (gui()->*get)(id));
    return 1;
}

int mGetScrollerItemsCount(lua_State* L) {
    return pushScrollerValue(L, &MGUIInterface::GetScrollerItemsCount);
}

int mGetScrollerItemsVisibleCount(lua_State* L) {
    return pushScrollerValue(L, &MGUIInterface::GetScrollerItemsVisibleCount);
}

int mGetScrollerTopItem(lua_State* L) {
    return pushScrollerValue(L, &MGUIInterface::GetScrollerTopItem);
}

int mSetScrollOffset(lua_State* L) {
    if (MBaseControl* c = control(L, 1))
        c->SetScrollOffset(toCoord(L, 2));
    // Answers the script's own second argument, not the offset the control holds afterwards, and
    // does so even when the id has no control.
    lua_pushvalue(L, 2);
    return 1;
}

int mGetScrollOffset(lua_State* L) {
    MBaseControl* c = control(L, 1);
    if (!c)
        return 0;
    lua_pushnumber(L, c->GetScrollOffset());
    return 1;
}

int mGetFrameItemsHeight(lua_State* L) {
    MBaseControl* c = control(L, 1);
    if (!c)
        return 0;
    lua_pushnumber(L, IntConvert::toInt(c->GetYScrollRange()));
    return 1;
}

} // namespace

// The table is searched by name, so its order does not decide the order of publishing.
// mSetScrollerValue and mGetScrollerValue are second names for the top-item functions. The null
// pair at the end stops the search and must stay last.
const GuiLuaFunction listFunctions[] = {
    {"mSetSelection", mSetSelection},
    {"mAppend", mAppend},
    {"mSetHeader", mSetHeader},
    {"mRemoveSelected", mRemoveSelected},
    {"mGetSelectedItem", mGetSelectedItem},
    {"mGetEventItem", mGetEventItem},
    {"mRemove", mRemove},
    {"mHideScroller", mHideScroller},
    {"mShowScroller", mShowScroller},
    {"mGetSelectedItemIndex", mGetSelectedItemIndex},
    {"mUpdateListBox", mUpdateListBox},
    {"mUpdateComboBox", mUpdateComboBox},
    {"mSetLastItemLB", mSetLastItemLB},
    {"mClearListBox", mClearListBox},
    {"mSetScrollerItemsCount", mSetScrollerItemsCount},
    {"mSetScrollerItemsVisibleCount", mSetScrollerItemsVisibleCount},
    {"mSetScrollerTopItem", mSetScrollerTopItem},
    {"mSetScrollerValue", mSetScrollerTopItem},
    {"mGetScrollerItemsCount", mGetScrollerItemsCount},
    {"mGetScrollerItemsVisibleCount", mGetScrollerItemsVisibleCount},
    {"mGetScrollerTopItem", mGetScrollerTopItem},
    {"mGetScrollerValue", mGetScrollerTopItem},
    {"mSetScrollOffset", mSetScrollOffset},
    {"mGetScrollOffset", mGetScrollOffset},
    {"mGetFrameItemsHeight", mGetFrameItemsHeight},
    {nullptr, nullptr},
};

} // namespace guilua
} // namespace MsGUI
