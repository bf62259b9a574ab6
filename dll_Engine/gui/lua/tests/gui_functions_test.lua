-- The GUI's Lua functions called from Lua, as the screens call them. Each
-- section records what went wrong in FAILURES; the native test runs a
-- section and checks what only native code can see.

-- The checks (fail, eq, errorOf, checkErrors) are testsupport/lua/checks.lua.

function resultCount(...)
  return select("#", ...)
end

function results(name, args)
  return resultCount(getglobal(name)(unpack(args, 1, args.n or getn(args))))
end


function test_argument_errors()
  local id = mAddControl({TYPE = 2})
  checkErrors({
    {"mSetVisible", {id}, "SetVisible: incorrect argument count: expected object control, bool visibility"},
    {"mSetVisible", {id, 1, 2}, "SetVisible: incorrect argument count: expected object control, bool visibility"},
    {"mSetVisible", {id, 1}, nil},
    {"mSetVisibleNoChilds", {id}, "SetVisibleNoChilds: incorrect argument count: expected object control, bool visibility"},
    {"mSetState", {id}, "mSetState: incorrect argument count: expected object, newState"},
    {"mGetState", {}, "GetState: incorrect argument count: expected object"},
    {"mSetOpacity", {id}, "mSetOpacity: incorrect argument count: expected cntID, opacity"},
    {"mSetOpacity", {"x", 1}, "mSetOpacity: incorrect argument type: expected cntID"},
    {"mSetOpacity", {99999, 1}, "mSetOpacity: non exsisting control"},
    {"mSetOpacity", {id, "half"}, "mSetOpacity: expected corect opacity value"},
    {"mSetOpacity", {id, 0.5}, nil},
    {"mGetOpacity", {}, "mGetOpacity: incorrect argument count: expected cntID"},
    {"mGetOpacity", {{}}, "mGetOpacity: incorrect argument type: expected cntID"},
    {"mGetOpacity", {99999}, "mGetOpacity: non exsisting control"},
    {"mGetCurrOpacity", {}, "mGetCurrOpacity: incorrect argument count: expected cntID"},
    {"mSetRenderProc", {id}, "mSetRenderProc: invalid argument count; expected: there is no two parameters"},
    {"mGetPosition", {}, "GetPosition: incorrect argument count: expected object controlid"},
    {"mGetAbsolutePosition", {id, 2}, "GetAbsolutePosition: incorrect argument count: expected object controlid"},
    {"mSetSize", {id, 1}, "SetSize: incorrect argument count: expected object control, number width, number height"},
    {"mGetSize", {}, "GetSize: incorrect argument count: expected object controlid"},
    {"mGetTextSize", {"a", "new"}, "mGetTextSize: incorrect argument count: expected text, font, fontSize [, prefWidth]"},
    {"mGetTextSize", {"a", "new", 1, 2, 3}, "mGetTextSize: incorrect argument count: expected text, font, fontSize [, prefWidth]"},
    {"mAddChildControl", {id}, "AddChildControl: incorrect argument count: expected parent, child"},
    {"mGetParent", {}, "GetParent: incorrect argument count: expected object"},
    {"mSetControlName", {id}, "mSetControlName: invalid argument count; expected: control,name"},
    {"mGetControlByName", {}, "mGetControlByName: invalid argument count; expected: name"},
    {"mSetControlTag", {id}, "mSetControlTag: incorrect argument count: expected object controlid"},
    {"mGetControlTag", {}, "mGetControlTag: incorrect argument count: expected object controlid"},
    {"mGetToolTipOwner", {}, "mGetToolTipOwner: invalid argument count; expected: toolTipControlId"},
    {"mAddToolTip", {id}, "mAddToolTip: incorrect argument count; expected controlID, toolTipDescription"},
    {"mSetEventMap", {id}, "mSetEventMap: incorrect argument count: expected control,eventmap[,reset]"},
    {"mSetEventMap", {id, {}, 1, 2}, "mSetEventMap: incorrect argument count: expected control,eventmap[,reset]"},
    {"mSetEventTickTime", {id}, "mSetEventTickTime: incorrect argument count: expected cntID, seconds"},
    {"mMoveCaret", {id}, "MoveCaret: incorrect argument count: expected object, newpos"},
    {"mGetLeftButtonPressedTime", {}, "mGetLeftButtonPressedTime: incorrect argument count: expected cntID"},
    {"mGetRightButtonPressedTime", {}, "mGetRightButtonPressedTime: incorrect argument count: expected cntID"},
    {"mSetSelection", {id}, "mSetSelection: incorrect argument count: expected object controlid, key"},
    {"mLoadSound", {"a"}, "Load sound: incorrect argument count: expected object sound name and sound category"},
    {"mPlaySound", {}, "Play sound: incorrect argument count: expected object ( soundID ) "},
    {"mStopSound", {}, "Stop sound: incorrect argument count: expected object Handle(Index, Id) "},
    {"mIsPlayingSound", {}, "IsPlayingSound: incorrect argument count: expected object Handle(Index, Id) "},
    {"mStopAllSounds", {}, "StopAllSounds: incorrect argument count: expected object (Sound Category) "},
    {"mStopAllSounds", {"all"}, "StopAllSounds: incorrect argument type: expected type int"},
    {"mShellExecute", {}, "mShellExecute: invalid argument count; expected: web addrese"},
  })
end

-- Results of the getters: 1 or nil, nothing for a missing control.
function test_results()
  local id = mAddControl({TYPE = 3, DIMENSION = {10, 20, 30, 40}})
  mSetVisible(id, 0)
  eq(mGetVisible(id), 1, "a second argument of 0 shows")
  mSetVisible(id, nil)
  eq(mGetVisible(id), nil, "nil hides")
  mSetEnable(id, nil)
  eq(mGetEnable(id), nil, "disabled")
  mSetEnable(id, 1)
  eq(mGetEnable(id), 1, "enabled")
  eq(resultCount(mGetVisible(99999)), 0, "no control, no result")
  eq(mGetCurrOpacity(99999), 1, "current opacity of no control")
  eq(mGetCurrOpacity("x"), 1, "current opacity of a text")
  mSetOpacity(id, 0.25)
  eq(mGetOpacity(id), 0.25, "opacity")
  local x, y = mGetPosition(id)
  eq(x, 10, "x") eq(y, 20, "y")
  mSetPosition(id, 5, "no")
  x, y = mGetPosition(id)
  eq(x, 5, "x set") eq(y, -1, "a coordinate that is not a number is -1")
  local w, h = mGetSize(id)
  eq(w, 30, "width") eq(h, 40, "height")
  mSetSize(id, 1e300, -1e300)
  w, h = mGetSize(id)
  eq(w, 268435456, "huge width kept in range")
  eq(resultCount(mGetPosition(99999)), 0, "no position")
  eq(resultCount(mGetSize(99999)), 0, "no size")
  eq(resultCount(mGetCheckedState("x")), 0, "checked state of a text")
  eq(mGetCheckedState(id), nil, "a button is not checked")
  mSetControlName(id, "play")
  eq(mGetControlByName("play"), id, "by name")
  eq(resultCount(mGetControlByName("nobody")), 0, "no such name")
  mSetControlTag(id, 77)
  eq(mGetControlTag(id), 77, "tag")
  mSetControlKey(id, 2, 5)
  eq(mGetControlKey(id, 2), 5, "second key")
  mSetControlKey(id, 4, 5)
  eq(resultCount(mGetControlKey(id, 4)), 0, "no fourth key")
  eq(mGetControlKey(id, 1), 0, "keys start at 0")
  mSetControlKey(id, 1, -1)
  eq(resultCount(mGetControlKey(id, 1)), 0, "a key of -1 answers nothing")
  eq(mMoveCaret(id, 3), 3, "mMoveCaret answers its position")
  eq(mSetScrollOffset(id, 9), 9, "mSetScrollOffset answers its offset")
  eq(mGetScrollOffset(id), 9, "scroll offset")
  eq(resultCount(mGetEventControl()), 0, "no event control")
  eq(resultCount(mGetTextColor(id)), 0, "mGetTextColor answers nothing")
  eq(resultCount(mAppendEventMap(id, {})), 0, "mAppendEventMap answers nothing")
  local parent = mAddControl({TYPE = 1})
  eq(mAddChildControl(parent, id), 1, "re-parented")
  eq(mGetParent(id), parent, "parent")
  eq(mGetParent(parent), 0, "a root's parent")
  eq(mAddChildControl(id, id), nil, "not under itself")
  eq(mAddChildControl(id, parent), nil, "not under its own child")
  local ax, ay = mGetAbsolutePosition(id)
  eq(ax, 5, "absolute x under a parent at 0")
  local vp = mGetViewPort()
  eq(vp.RESX, 1280, "RESX") eq(vp.RESY, 1024, "RESY") eq(vp.DPIX, 96, "DPIX")
  eq(type(mGetFrameDeltaTime()), "number", "frame time")
  eq(type(mGetDisplayAspect()), "number", "aspect")
  local tw, th = mGetTextSize("abc", "fixed", 10)
  eq(tw, 60, "text width") eq(th, 10, "text height")
  tw, th = mGetTextSize("abc", "../fixed", 10)
  eq(tw, 0, "a font name with a path is a missing font")
  tw, th = mGetTextSize("abc abc", "fixed", 1, 8)
  eq(th, 2, "wrapped into two lines")
end

function test_states()
  local id = mAddControl({TYPE = 1})
  local t = mGetState(id)
  eq(type(t), "table", "state table")
  eq(resultCount(mGetState(99999)), 0, "no control")
end

function test_lists()
  local list = mAddControl({TYPE = 7, DIMENSION = {0, 0, 200, 100},
    COLUMNS = {{WIDTH = 50, VISIBLE = 1, KEY = 1}, {WIDTH = 50, VISIBLE = 1}}})
  mSetHeader(list, {"name", "score"})
  mAppend(list, {"ann", 3}, {1, 0, 0, 1}, 7)
  mAppend(list, {"bob", "5", nil, "lost"})
  mSetSelection(list, "bob")
  local row = mGetSelectedItem(list)
  eq(type(row), "table", "selected row")
  if type(row) == "table" then
    eq(row[1], "bob", "first cell") eq(row[2], "5", "second cell") eq(getn(row), 2, "cells up to the first nil")
  end
  mSetSelection(list, "ann")
  row = mGetSelectedItem(list)
  if type(row) == "table" then eq(row[2], "3", "a number cell as its text") end
  eq(resultCount(mGetSelectedItem(99999)), 0, "no list")
  eq(resultCount(mGetEventItem(list)), 0, "no event row")
  mClearListBox(list)
  eq(resultCount(mGetSelectedItem(list)), 0, "cleared")
  local scroller = mAddControl({TYPE = 5, DIMENSION = {0, 0, 20, 100}})
  mSetScrollerItemsCount(scroller, 50)
  mSetScrollerItemsVisibleCount(scroller, 10)
  mSetScrollerValue(scroller, 7)
  eq(mGetScrollerTopItem(scroller), mGetScrollerValue(scroller), "one value")
  eq(mGetScrollerItemsCount(scroller), 50, "count")
  eq(mGetScrollerItemsVisibleCount(scroller), 10, "visible count")
  eq(resultCount(mGetScrollerValue(99999)), 0, "no scroller")
end

function test_sounds()
  local h = mPlaySound(-1)
  eq(h.Index, -1, "no index") eq(h.Id, -1, "no id")
  eq(mIsPlayingSound(h), nil, "not playing")
  mStopSound(h)
  mStopAllSounds(SOUND_CATEGORY_ALL)
  eq(mLoadSound("/etc/passwd", 1), -2, "a path outside the game's folders is no sound")
  eq(mLoadSound("../../x.wav", 1), -2, "nor one climbing out")
  local s = mGetSoundSettings()
  eq(s.APPLYFUNC, "mApplySoundSettings", "apply function")
  local names = {"MUSICVOLUME", "SPEECHVOLUME", "SFXVOLUME", "MASTERVOLUME"}
  local current = {40, 50, 60, 70}
  for i = 1, 4 do
    eq(s[i].NAME, names[i], "name " .. i)
    eq(s[i].CURRENT, current[i], "current " .. i)
    eq(s[i].TYPE, "SLIDER", "type " .. i)
    eq(s[i].IMMEDIATE, 1, "immediate " .. i)
    eq(s[i].OPTIONS.MIN, "0", "min " .. i)
    eq(s[i].OPTIONS.MAX, "100", "max " .. i)
  end
  eq(s[1].TITLE, "Music", "title from the global texts")
  eq(mApplySoundSettings(5), nil, "not a table")
  eq(mApplySoundSettings({MUSICVOLUME = 55.9, SPEECHVOLUME = -20, SFXVOLUME = 400, MASTERVOLUME = "loud"}), 1, "applied")
end

function test_globals()
  local expected = {{"TOOLTIP_POSITION_ABSOLUTE", 0}, {"TOOLTIP_POSITION_REL_MOUSE", 1},
    {"TOOLTIP_POSITION_REL_CONTROL", 2}, {"SOUND_CATEGORY_MUSIC", 1}, {"SOUND_CATEGORY_USER_INTERFACE", 32},
    {"SOUND_CATEGORY_ALL", -1}, {"CONTROL_STATE_NORMAL", 0}, {"CONTROL_STATE_OVER", 1},
    {"CONTROL_STATE_PRESSED", 2}, {"CONTROL_STATE_DISABLED", 3}, {"CONTROL_STATE_FOCUS", 4},
    {"CONTROL_STATE_DRAG", 5}, {"CONTROL_STATE_DROP", 6}, {"CONTROL_STATE_CLICK", 7}}
  for i = 1, getn(expected) do
    eq(getglobal(expected[i][1]), expected[i][2], expected[i][1])
  end
  eq(mSetScrollerTopItem, mSetScrollerValue, "one setter")
  eq(mGetScrollerTopItem, mGetScrollerValue, "one getter")
  eq(mGetTextColor, mAppendEventMap, "one result-less function")
end

-- The default description's setters, then a control made from it.
function test_defaults()
  mSetDefControlType(2)
  mSetDefControlType(-1)
  mSetDefParentID(12)
  mSetDefParentID(-1)
  mSetDefControlSize(60, 30)
  mSetDefControlSize(-1, 5)
  mSetDefControlDragType(3)
  mSetDefControlDragRange(7)
  mSetDefControlDragRange(-1)
  mSetDefControlDragRangeMinMax(0.5)
  mSetDefControlFont("fixed")
  mSetDefControlFont("invalid")
  mSetDefControlFontSize(20)
  mSetDefControlFontSize(-1)
  mSetDefControlFontColor(0.5, 0.5)
  mSetDefControlTextPadding(2, 3)
  mSetDefControlTextHorizontalAlignment(TEXT_NONE)
  mSetDefControlTextVericalAlignment(5)
end

-- The rest of the functions: what a script can see of their effect.
function test_remaining()
  local root = mAddControl({TYPE = 1, DIMENSION = {0, 0, 400, 400}})
  local other = mAddControl({TYPE = 1})
  local label = mAddControl({TYPE = 2, PARENTID = root, CAPTION = "old"})
  local box = mAddControl({TYPE = 8, PARENTID = root})
  local button = mAddControl({TYPE = 3, PARENTID = root, STICKY = 1})
  mMakeOnlyVisible(root)
  eq(mGetVisible(root), 1, "the only root shown") eq(mGetVisible(other), nil, "the other root hidden")
  mSetValue(label, "new")
  eq(mGetValue(label), "new", "caption")
  mSetValue(label, {})
  eq(mGetValue(label), "new", "a value that is not a text changes nothing")
  eq(mGetValue(root), "invalid", "an image has no value")
  mSetCheckedState(box, 1)
  eq(mGetCheckedState(box), 1, "checked")
  mSetCheckedState(box, nil)
  eq(mGetCheckedState(box), nil, "unchecked")
  mSetStickyState(button, 1)
  eq(mGetStickyState(button), 1, "sticky")
  mSetStickyState(button, nil)
  eq(mGetStickyState(button), nil, "not sticky")
  mSetTextColor(label, {0.5, 0.5, 0.5, 1})
  mSetTextColor(label, 3)
  mSetControlColor(root, {1, 0, 0, 1})
  mSetControlColor(root, "red")
  mShowText("x") mHideText(label) mShowText(label)
  mSetControlInFocus(99999) mBringControlToFront(other) mSetTabFocus(99999)
  mDisableGuiEvents() mEnableGuiEvents()
  mResetViewport() mCalculateCntDimFromAspect()
  eq(mGetLeftButtonPressedTime(button), 0, "not pressed")
  eq(mGetRightButtonPressedTime(button), 0, "not pressed")
  eq(resultCount(mGetDroppedControlID(button)), 0, "nothing dropped")
  eq(resultCount(mGetToolTipOwner(label)), 0, "not a shown tooltip")
  eq(mGetFrameItemsHeight(root), 0, "no scroll range")
  eq(resultCount(mGetFrameItemsHeight(99999)), 0, "no control")
  local list = mAddControl({TYPE = 7, DIMENSION = {0, 0, 200, 100}, COLUMNS = {{WIDTH = 100, VISIBLE = 1, KEY = 1}}})
  mAppend(list, {"a"}) mAppend(list, {"b"}) mAppend(list, {"c"})
  mSetLastItemLB(list)
  local row = mGetSelectedItem(list)
  eq(row and row[1], "a", "scrolling to the last row keeps the first selection")
  mRemoveSelected(list)
  row = mGetSelectedItem(list)
  if row and row[1] == "a" then fail("the selected row removed") end
  mSetSelection(list, "c")
  row = mGetSelectedItem(list)
  eq(row and row[1], "c", "another row selected by key")
  mRemove(list, 0)
  mHideScroller(list) mShowScroller("x") mShowScroller(list)
  mRemoveControl(other)
  eq(resultCount(mGetVisible(other)), 0, "removed")
  mReloadGui()
end
