// The GUI's Lua functions called from a Lua script on a headless game flow:
// argument counts and kinds, error texts, results, and what the calls reach
// natively.
#include "foundation/Table.h"
#include "flow/luafunctions/LuaFunctions.h"
#include "sound/SoundMixer.h"
#include "gui/MCameraOrders.h"
#include "gui/MGraphicElement.h"
#include "gui/lua/GuiLua.h"
#include "gui/lua/tests/GuiLuaFixture.h"

#include <cmath>

namespace guiluatest {
namespace {

// Many of these tests call a function of the Lua script that the fixture loads, then check from
// C++ what it left in the interface, the flow, the sound mixer or the configuration. The others
// build short chunks around a control's id. Values pass between separate chunks through Lua
// globals, since locals end with their chunk. Tests that change the default description copy it
// first and write the copy back, as the interface keeps a single one for the controls made after
// it.
TEST_F(GuiLuaTest, ArgumentCountsAndKindsRaiseTheirTexts) {
    run("test_argument_errors()");
}

TEST_F(GuiLuaTest, GettersAnswerOneOrNilAndNothingForAMissingControl) {
    run("test_results()");
    run("test_states()");
}

TEST_F(GuiLuaTest, TheOtherFunctionsReachTheirOperations) {
    // Checked before the script as well, so that the true afterwards can only come from the
    // script's call.
    EXPECT_FALSE(flow->waitingGuiReload());
    run("test_remaining()");
    EXPECT_TRUE(flow->waitingGuiReload()) << "mReloadGui asks the flow";
    // The published functions can also switch GUI events off, so this makes sure the script ends
    // with them on.
    EXPECT_TRUE(gui->GuiEventEnabled());
}

TEST_F(GuiLuaTest, StateTableNamesTheSetBits) {
    const int id = add("{TYPE = 1}");
    MBaseControl* c = gui->GetControl(id);
    ASSERT_NE(c, nullptr);
    // A derived type local to the test, used to write the state bits directly without sending the
    // control through real input.
    struct Open : MBaseControl {
        static void set(MBaseControl* c, unsigned bits) { static_cast<Open*>(c)->m_State = bits; }
    };
    // 0x22 is 0x20 + 0x02, two bits, so the table must hold two names.
    Open::set(c, 0x22);
    // The table is keyed by names, so its entries are counted by stepping through it with next.
    // The count catches a name entered for a bit that is not set.
    run("local t = mGetState(" + std::to_string(id) +
        ")\n"
        "eq(t.BIT_CONTROL_STATE_OVER, 1, 'over') eq(t.BIT_CONTROL_STATE_FOCUS, 1, 'focus')\n"
        "local n, k = 0, next(t, nil) while k do n = n + 1 k = next(t, k) end eq(n, 2, 'two bits')");
    // 0x3FF sets the ten lowest bits at once; four of the names are then looked up.
    Open::set(c, 0x3FF);
    run("local t = mGetState(" + std::to_string(id) +
        ")\n"
        "eq(t.BIT_CONTROL_POINTER_MOVE, 1, 'pointer move') eq(t.BIT_CONTROL_STATE_CLICK, 1, 'click')\n"
        "eq(t.BIT_CONTROL_STATE_NORMAL, 1, 'normal') eq(t.BIT_CONTROL_STATE_DROP, 1, 'drop')");
}

TEST_F(GuiLuaTest, ListsAndScrollers) {
    run("test_lists()");
}

TEST_F(GuiLuaTest, GlobalsAndSharedBodies) {
    run("test_globals()");
    // The names that must be C functions after registration. A function added to or taken from the
    // interface needs a change here and in the count below.
    const char* const names[] = {"mShellExecute",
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
                                 "mCalculateCntDimFromAspect"};
    // The size of the array divided by the size of one pointer gives the number of entries, so a
    // name lost in an edit is noticed.
    EXPECT_EQ(sizeof names / sizeof names[0], 108u);
    // Registered again over whatever the script left there.
    gui->RegisterLuaFunctions();
    for (const char* name : names) {
        lua_getglobal(GlobalScript, name);
        // False for nil and also for a function written in Lua, so it finds a missing registration
        // as well as a script's own version left in place.
        EXPECT_TRUE(lua_iscfunction(GlobalScript, -1)) << name;
        // Takes the global off again; without it the loop would leave 108 values on the Lua stack.
        lua_pop(GlobalScript, 1);
    }
}

TEST_F(GuiLuaTest, DefaultDescriptionSetters) {
    // A full copy, while def below points at the description in use. Comparing the two shows what
    // the script changed, and the copy restores it at the end.
    const MControlDescription before = *gui->GetDefaultControl();
    run("test_defaults()");
    MControlDescription* def = gui->GetDefaultControl();
    EXPECT_EQ(def->m_Type, 2);
    EXPECT_EQ(def->m_ParentID, 12);
    EXPECT_EQ(def->m_Rect.GetWidth(), 60);
    EXPECT_EQ(def->m_Rect.GetHeight(), 30);
    EXPECT_EQ(def->m_DragType, 3);
    EXPECT_EQ(def->m_DragRange, 7);
    EXPECT_EQ(def->m_DragMin, 0.5f);
    EXPECT_EQ(def->m_DragMax, -1.0f);
    EXPECT_NE(def->m_TextSettings.GetFont(), nullptr);
    EXPECT_EQ(def->m_TextSettings.m_Size, 20.0f);
    EXPECT_EQ(def->m_TextSettings.m_Color.r, 0.5f);
    EXPECT_EQ(def->m_TextSettings.m_Color.g, 0.5f);
    EXPECT_EQ(def->m_TextSettings.m_Color.b, 1.0f);
    EXPECT_EQ(def->m_TextSettings.m_Color.a, 1.0f);
    const MRectangle& p = def->m_TextSettings.m_Padding;
    // The values 2 and 3 cover four sides: 2 goes left and right, 3 top and bottom.
    EXPECT_EQ(p.left, 2);
    EXPECT_EQ(p.top, 3);
    EXPECT_EQ(p.right, 2);
    EXPECT_EQ(p.bottom, 3);
    // The horizontal alignment must be what it was before the script, although the vertical one
    // has changed to bottom.
    EXPECT_EQ(def->m_TextSettings.m_HAlign, before.m_TextSettings.m_HAlign);
    EXPECT_EQ(def->m_TextSettings.m_VAlign, TEXT_ALIGN_BOTTOM);
    run("mSetDefControlType('x') mSetDefControlFont('../../fonts/new')");
    // A type of the wrong kind becomes 0 here; the 2 set by the script is not kept. Likewise the
    // refused font name clears the font and does not leave the earlier one.
    EXPECT_EQ(def->m_Type, 0);
    EXPECT_EQ(def->m_TextSettings.GetFont(), nullptr) << "a font name with a path is a missing font";
    *def = before;
}

// A screen's real numbers (sizes, colours, drag ranges) are finite and
// within the coordinate limit: NaN reads 0, infinities and huge values the
// limit, so nothing that later turns them into integers meets UB.
TEST_F(GuiLuaTest, ScreenRealNumbersAreFiniteAndWithinTheLimit) {
    // Each value passes through the setters of the default description, which is then read back
    // directly.
    const MControlDescription before = *gui->GetDefaultControl();
    MControlDescription* def = gui->GetDefaultControl();
    // The limit is 268435456, a power of two, so a float holds it exactly and the comparisons
    // below need no tolerance.
    const float limit = float(MsGUI::guilua::COORD_LIMIT);
    // The values are pasted into the chunk as source text, so Lua works them out itself: 0/0 gives
    // NaN and 1/0 infinity, without an error. The last two rows lie on the limit and one beyond
    // it: 268435456 is kept and -268435457 is cut to -268435456.
    const struct {
        const char* value;
        float read;
    } cases[] = {{"0/0", 0.0f},      {"1/0", limit},  {"-1/0", -limit},     {"1e300", limit},
                 {"-1e300", -limit}, {"12.5", 12.5f}, {"268435456", limit}, {"-268435457", -limit}};
    for (const auto& c : cases) {
        // Names the current value in every failure below, since the checks themselves print only
        // the numbers.
        SCOPED_TRACE(c.value);
        const std::string v = c.value;
        // The value goes to the size, two colour parts and the lower drag bound; the remaining
        // arguments are ordinary numbers.
        run("mSetDefControlFontSize(" + v + ") mSetDefControlFontColor(" + v + ", " + v + ", 0, 1) " +
            "mSetDefControlDragRangeMinMax(" + v + ", 2)");
        // NaN equals nothing, itself included, so a NaN that got through would fail here.
        EXPECT_EQ(def->m_TextSettings.m_Size, c.read);
        EXPECT_EQ(def->m_TextSettings.m_Color.r, c.read);
        EXPECT_EQ(def->m_TextSettings.m_Color.g, c.read);
        EXPECT_EQ(def->m_DragMin, c.read);
    }
    *def = before;
}

// The fixture's configuration starts with volumes 40, 50, 60 and 70. The script's changes must
// show both in the mixer and in the configuration.
TEST_F(GuiLuaTest, SoundSettingsRoundTripThroughTheSoundManagerAndTheConfiguration) {
    luafunctions::setGlobalText("TXT_GAME_MUSIC_VOLUME", "Music");
    run("test_sounds()");
    SoundMixer& mixer = sound->getMixer();
    // The mixer works with fractions from 0 to 1 and the configuration with whole percents, so the
    // same music setting is 0.55 here and 55 below.
    EXPECT_FLOAT_EQ(mixer.getMusicVolume(), 0.55f);
    EXPECT_FLOAT_EQ(mixer.getSpeechVolume(), 0.0f) << "clamped to 0";
    EXPECT_FLOAT_EQ(mixer.getSfxVolume(), 1.0f) << "clamped to 100";
    // 0.7 is the 70 of the fixture's configuration, untouched by the script.
    EXPECT_FLOAT_EQ(mixer.getMasterVolume(), 0.7f) << "a key that is not a number keeps its volume";
    EXPECT_EQ(config("sndMusicVol"), 55);
    EXPECT_EQ(config("sndSpeechVol"), 0);
    EXPECT_EQ(config("sndSfxVol"), 100);
    EXPECT_EQ(config("sndMasterVol"), 70);
    // And back: the table shows what the configuration now holds.
    run("local s = mGetSoundSettings() eq(s[1].CURRENT, 55, 'music') eq(s[3].CURRENT, 100, 'effects')");
}

// Reading hands over the pending move and clears it, so one order moves the camera once. In both
// directions -1 means that no move is set.
TEST(CameraOrders, AMoveIsReadOnce) {
    MCameraOrders* orders = MCameraOrders::Instance();
    int x = 0, y = 0;
    // The orders object is shared by the whole process, so this first read discards a move that
    // may be left from elsewhere.
    orders->GetMoveDirection(x, y);
    orders->SetMoveDirection(3, -1);
    orders->GetMoveDirection(x, y);
    EXPECT_EQ(x, 3);
    EXPECT_EQ(y, -1);
    // The second read finds nothing new and gives -1 for both, including x, which was 3 a moment
    // ago.
    orders->GetMoveDirection(x, y);
    EXPECT_EQ(x, -1);
    EXPECT_EQ(y, -1);
    orders->SetMoveDirection(4, 5);
    // A -1 leaves its axis alone: after (4, 5) and (-1, 6) the pending move is x = 4 and y = 6.
    orders->SetMoveDirection(-1, 6);
    orders->GetMoveDirection(x, y);
    EXPECT_EQ(x, 4);
    EXPECT_EQ(y, 6);
    EXPECT_EQ(MCameraOrders::Instance(), orders);
}

// ---- images and tables from scripts -------------------------------------------------

// A 2 x 2 uncompressed 32-bit TGA.
std::string tga() {
    // The 18 header bytes start as zeros. The count constructor is needed because a literal would
    // end at its first zero. Width and height are two bytes each, low byte first, so setting bytes
    // 12 and 14 to 2 is enough.
    std::string t(18, '\0');
    t[2] = 2;
    t[12] = 2;
    t[14] = 2;
    t[16] = 32;
    // The descriptor byte: 8 bits of alpha in each pixel.
    t[17] = 8;
    // 2 x 2 pixels of 4 bytes make 16 bytes of image data.
    t += std::string(16, '\x7f');
    return t;
}

TEST_F(GuiLuaTest, ImagesFromTheInterfaceOnlyAndNoPathOutsideTheGame) {
    // Written before the script asks for it. The script reaches it as ../data/pic.tga, the same
    // way the fixture names its configuration file.
    tree.write("data/pic.tga", tga());
    // One texture slot, left empty: the name is no file.
    const int id = add("{TYPE = 1, GRPELEMENT = {MATNAMES = {'../data/none.tga'}}}");
    MGraphicElement* skin = gui->GetControl(id)->GetSkin();
    ASSERT_NE(skin, nullptr);
    // Kept in the global IMG because the handle is used again in a later chunk.
    run("IMG = mLoadImage('../data/pic.tga') eq(type(IMG), 'userdata', 'an image')");
    run("eq(mLoadImage('/etc/passwd'), nil, 'absolute') eq(mLoadImage('../../x.tga'), nil, 'climbing out')"
        "eq(mLoadImage({}), nil, 'not a text')");
    // A userdata the interface never handed out is not a texture handle.
    static int foreign = 0;
    // Pushes a valid address that is not a texture. Only a check against the handles given out can
    // tell it from a real one, since both are userdata to Lua.
    lua_pushuserdata(GlobalScript, &foreign);
    lua_setglobal(GlobalScript, "FOREIGN");
    run("mSetImage(" + std::to_string(id) + ", FOREIGN)");
    // The slot was empty from the start, so an empty slot now shows that the foreign pointer was
    // not stored.
    EXPECT_TRUE(skin->GetTexture(0).isNull());
    // The 0 picks the first texture slot and the table gives the 2 x 2 rectangle of the image.
    run("mSetImage(" + std::to_string(id) + ", IMG, 0, {0, 0, 2, 2})");
    EXPECT_FALSE(skin->GetTexture(0).isNull()) << "the interface's own image is shown";
}

// The same update is tried before and after RegisterTable. Nothing else differs, so the
// registration alone decides whether the pointer is read.
TEST_F(GuiLuaTest, ListBoxesTakeOnlyRegisteredTables) {
    const int list = add("{TYPE = 7, DIMENSION = {0, 0, 200, 100}, COLUMNS = {{WIDTH = 100, VISIBLE = 1}}}");
    ColumnInfo column = {"name", ColumnInfo::TEXT};
    Table table(&column, 1);
    const char* cell[] = {"row"};
    table.addRow(cell);
    // Lua receives only the address of this local table, not a copy, so the table has to live as
    // long as the interface may read it.
    lua_pushuserdata(GlobalScript, &table);
    lua_setglobal(GlobalScript, "TABLE");
    // Selecting by the cell's text works only if the row has reached the list, which makes the
    // selected item the proof of the update.
    const std::string select = "mSetSelection(" + std::to_string(list) + ", 'row')";
    run("mUpdateListBox(" + std::to_string(list) + ", TABLE) " + select);
    run("eq(mGetSelectedItem(" + std::to_string(list) + "), nil, 'a table nobody registered is not read')");
    gui->RegisterTable(&table);
    run("mUpdateListBox(" + std::to_string(list) + ", TABLE) " + select);
    // If nothing is selected, r and r[1] gives nil, so eq reports a mismatch where indexing r
    // directly would raise an error.
    run("local r = mGetSelectedItem(" + std::to_string(list) +
        ") eq(r and r[1], 'row', 'the registered table')");
    // The table is a local object, so its address must leave the register before the test ends;
    // otherwise the interface would go on accepting a dangling pointer.
    gui->UnregisterTable(&table);
    EXPECT_FALSE(gui->IsRegisteredTable(&table));
}

} // namespace
} // namespace guiluatest
