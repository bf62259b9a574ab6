// Control events: the post, the bridge to Lua, fallbacks, bubbling, the
// Shift and Ctrl variants and broadcasts.
#include "InterfaceFixture.h"

#include "gui/MIEvent.h"

#include <string>

namespace guitest {

namespace {

// Lua sees the event control and its value through this.
int eventInfo(lua_State* L) {
    // With no event control the answers are -1 and -2. The -2 differs from the -1 that a control
    // holds when no value is set, so a script can tell the two cases apart.
    MGUIInterface* g = MGUIInterface::Instance();
    MBaseControl* c = g->GetEventControl();
    lua_pushnumber(L, c ? c->GetID() : -1);
    int value = -2;
    if (c)
        g->GetDroppedControlID(c->GetID(), value);
    lua_pushnumber(L, value);
    return 2;
}

// Text gathered from each alert in a test. It outlives the fixture, so SetUp has to empty it.
std::string alerts;
int recordAlert(lua_State* L) {
    // lua_tostring gives null for a value that is neither a string nor a number, and a std::string
    // must not be appended from null.
    const char* text = lua_tostring(L, 1);
    alerts += text ? text : "?";
    return 0;
}

// An event whose number the test chooses. GetEvent is called in the middle of a dispatch, so it is
// the place to note which event the interface holds as active; seen keeps the answer from the
// latest call.
class Broadcast : public MIEvent {
public:
    explicit Broadcast(int e) : e(e) {}
    CONTROL_EVENTS GetEvent() override {
        seen = MGUIInterface::ActiveEvent;
        return (CONTROL_EVENTS)e;
    }
    int e;
    MIEvent* seen = nullptr;
};

} // namespace

class Events : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        GlobalScript.Register("eventInfo", eventInfo);
        GlobalScript.Register("_ALERT", recordAlert);
        alerts.clear();
    }
};

// CallEvent only queues. run() then delivers the posts and returns them as control id, chunk and
// value, so one call shows both what went out and what the script saw.
TEST_F(Events, AnEventRunsItsChunkWithTheEventControlAndValueSet) {
    MBaseControl* c = make(1, 0);
    MBaseControl* other = make(1, 0);
    bind(c, CONTROL_EVENT_DROPPED_ON, "who, value = eventInfo()");
    // A different control is current beforehand, so the check at the end can tell restoring the
    // old event control from merely clearing it.
    gui->SetEventControl(other);
    EXPECT_EQ(c->CallEvent(CONTROL_EVENT_DROPPED_ON, 4321), 1);
    // Nothing runs before the reactor does.
    EXPECT_EQ(luaNumber("who"), -12345.0);
    EXPECT_EQ(run(), (std::vector<Posted>{{c->GetID(), "who, value = eventInfo()", 4321}}));
    EXPECT_EQ(luaNumber("who"), c->GetID());
    EXPECT_EQ(luaNumber("value"), 4321.0);
    // Both are back afterwards.
    EXPECT_EQ(gui->GetEventControl(), other);
    // The value 4321 was lent to the control for the length of the chunk; at rest it reads -1.
    EXPECT_EQ(c->GetDroppedControlID(), -1);
}

TEST_F(Events, AnErroringChunkReachesAlertAndStillRestores) {
    MBaseControl* c = make(1, 0);
    // The two chunks fail at different stages: this one does not compile, while the next compiles
    // and raises its error when it runs. The event control and the value must be put back on both
    // paths.
    bind(c, CONTROL_EVENT_CLICK, "x = = 1");
    bind(c, CONTROL_EVENT_RIGHT_CLICK, "error('boom')");
    c->CallEvent(CONTROL_EVENT_CLICK, 7);
    c->CallEvent(CONTROL_EVENT_RIGHT_CLICK, 8);
    run();
    EXPECT_NE(alerts.find("boom"), std::string::npos) << alerts;
    EXPECT_NE(alerts.find("x = = 1"), std::string::npos) << alerts;
    EXPECT_EQ(gui->GetEventControl(), nullptr);
    EXPECT_EQ(c->GetDroppedControlID(), -1);
}

// The result of CallEvent tells whether a handler was found, not whether anything was posted. The
// disabled state is applied after that lookup has its answer.
TEST_F(Events, NothingIsPostedWhileEventsAreDisabled) {
    MBaseControl* c = make(1, 0);
    bind(c, CONTROL_EVENT_CLICK, "clicked = 1");
    gui->DisableGuiEvents();
    EXPECT_FALSE(gui->GuiEventEnabled());
    // A handler exists: the result is 1 although nothing goes out.
    EXPECT_EQ(c->CallEvent(CONTROL_EVENT_CLICK, -1), 1);
    EXPECT_TRUE(run().empty());
    // The click made while events were disabled is not kept for later: the single post counted
    // below comes from the call after this line.
    gui->EnableGuiEvents();
    c->CallEvent(CONTROL_EVENT_CLICK, -1);
    EXPECT_EQ(run().size(), 1u);
    EXPECT_EQ(luaNumber("clicked"), 1.0);
}

// A fallback posts the chunk of the single click but keeps the value of the double click, hence 1
// and 2 below. Once the control has a double-click handler of its own, that one is posted alone,
// without the click.
TEST_F(Events, DoubleClicksFallBackToClicks) {
    MBaseControl* c = make(1, 0);
    bind(c, CONTROL_EVENT_CLICK, "click");
    bind(c, CONTROL_EVENT_RIGHT_CLICK, "right");
    EXPECT_EQ(c->CallEvent(CONTROL_EVENT_DOUBLE_CLICK, 1), 1);
    EXPECT_EQ(c->CallEvent(CONTROL_EVENT_RIGHT_DOUBLE_CLICK, 2), 1);
    bind(c, CONTROL_EVENT_DOUBLE_CLICK, "double");
    c->CallEvent(CONTROL_EVENT_DOUBLE_CLICK, 3);
    EXPECT_EQ(
        takePosted(),
        (std::vector<Posted>{{c->GetID(), "click", 1}, {c->GetID(), "right", 2}, {c->GetID(), "double", 3}}));
    // No fallback for others, and nothing without a handler.
    EXPECT_EQ(c->CallEvent(CONTROL_EVENT_LEFT_DOWN, -1), 0);
    EXPECT_TRUE(takePosted().empty());
}

// Only top has handlers at first, so an event from leaf has to pass middle, which has none, to be
// posted. The click is in the list as the contrast: top handles it too, yet it never gets there.
TEST_F(Events, MovesAndWheelsBubbleToTheNearestHandlerAndClicksDoNot) {
    MBaseControl* top = make(1, 0);
    MBaseControl* middle = make(1, top->GetID());
    MBaseControl* leaf = make(1, middle->GetID());
    for (int e :
         {CONTROL_EVENT_MOUSE_MOVE, CONTROL_EVENT_WHEEL_DOWN, CONTROL_EVENT_WHEEL_UP, CONTROL_EVENT_CLICK})
        bind(top, e, ("top" + std::to_string(e)).c_str());
    for (int e :
         {CONTROL_EVENT_MOUSE_MOVE, CONTROL_EVENT_WHEEL_DOWN, CONTROL_EVENT_WHEEL_UP, CONTROL_EVENT_CLICK}) {
        SCOPED_TRACE(e);
        // The result speaks for leaf's own handler, so it is 0 even for the three events that top
        // goes on to post.
        EXPECT_EQ(leaf->CallEvent((CONTROL_EVENTS)e, 55), 0);
        std::vector<Posted> out = takePosted();
        if (e == CONTROL_EVENT_CLICK) {
            EXPECT_TRUE(out.empty());
        } else {
            // The value is not passed up.
            EXPECT_EQ(out, (std::vector<Posted>{{top->GetID(), "top" + std::to_string(e), -1}}));
        }
    }
    // A nearer handler stops the climb.
    bind(middle, CONTROL_EVENT_MOUSE_MOVE, "middle");
    // top still has its handler for moves, but the post goes to middle alone.
    leaf->CallEvent(CONTROL_EVENT_MOUSE_MOVE, -1);
    EXPECT_EQ(takePosted(), (std::vector<Posted>{{middle->GetID(), "middle", -1}}));
}

// A variant needs both its key held and a handler bound; otherwise the next choice is tried. With
// 0xA0000000 (0x80000000 for Shift plus 0x20000000 for Ctrl) and no Shift handler, the Ctrl chunk
// goes out, and with neither handler the plain one does.
TEST_F(Events, ShiftIsTriedBeforeCtrlBeforeThePlainEvent) {
    struct Case {
        unsigned modifiers;
        bool shiftHandler, ctrlHandler;
        const char* expected;
    } cases[] = {
        {0u, true, true, "plain"},
        {0x80000000u, true, true, "shift"},   // left shift
        {0x40000000u, true, false, "shift"},  // right shift
        {0x20000000u, true, true, "ctrl"},    // left control
        {0x10000000u, false, true, "ctrl"},   // right control
        {0xA0000000u, true, true, "shift"},   // both held
        {0xA0000000u, false, true, "ctrl"},   // both, Shift unhandled
        {0xA0000000u, false, false, "plain"}, // both, neither handled
        {0x80000000u, false, true, "plain"},  // Shift held, only Ctrl handled
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.expected);
        // Each row takes a fresh control, since handlers bound for an earlier row would change
        // which variant is found.
        MBaseControl* c = make(3, 0);
        bind(c, CONTROL_EVENT_CLICK, "plain");
        if (k.shiftHandler)
            bind(c, CONTROL_EVENT_SHIFT_CLICK, "shift");
        if (k.ctrlHandler)
            bind(c, CONTROL_EVENT_CTRL_CLICK, "ctrl");
        // The key state stays in the interface from row to row, so it is set each time, even when
        // it is 0.
        gui->SetShiftCtrlState(k.modifiers);
        c->CallModifiedEvent(CONTROL_EVENT_CLICK, CONTROL_EVENT_SHIFT_CLICK, CONTROL_EVENT_CTRL_CLICK, -1);
        std::vector<Posted> out = takePosted();
        // One post means a variant replaces the plain event instead of joining it. The check must
        // stop the test on failure because out[0] is read next.
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0].chunk, k.expected);
    }
}

// Every slot in the map gets a handler first, so a number that wrongly reached a slot would show
// up as a post. The same numbers go through all three ways in: CallEvent, ExecuteEvent and
// RaiseEvent.
TEST_F(Events, NumbersOutsideTheEventMapRaiseNothing) {
    MBaseControl* c = make(1, 0);
    for (int e = 0; e < CONTROL_EVENT_COUNT; ++e)
        bind(c, e, "any");
    for (int e : {-1, 60, 61, 1000, -100000}) {
        EXPECT_EQ(c->CallEvent((CONTROL_EVENTS)e, -1), 0);
        EXPECT_EQ(c->ExecuteEvent((CONTROL_EVENTS)e), 0);
        Broadcast b(e);
        c->RaiseEvent(&b);
    }
    // This also empties the record, so the one post counted at the end belongs to event 57.
    EXPECT_TRUE(takePosted().empty());
    EXPECT_EQ(c->GetEventFunction(60), nullptr);
    c->SetEventFunction(-1, MFunctionManager::Instance()->GetFunction("x"));
    // The unnamed numbers are free for scripts.
    EXPECT_EQ(c->ExecuteEvent((CONTROL_EVENTS)57), 1);
    EXPECT_EQ(takePosted().size(), 1u);
}

// A slot holding a native function counts as handled: the post still carries the control's id and
// the value 9, though there is no script text to send.
TEST_F(Events, ANativeSlotPostsTheEmptyChunk) {
    MBaseControl* c = make(1, 0);
    MFunction* native = MFunctionManager::Instance()->RegisterFunction("drawer", [](MGraphicElement*) {});
    c->SetEventFunction(CONTROL_EVENT_CLICK, native);
    c->CallEvent(CONTROL_EVENT_CLICK, 9);
    EXPECT_EQ(run(), (std::vector<Posted>{{c->GetID(), "", 9}}));
}

// The roots are taken in list order, and within each the children come before their parent: child,
// a, b.
TEST_F(Events, ABroadcastReachesChildrenFirstWithTheActiveEventSet) {
    MBaseControl* a = make(1, 0);
    MBaseControl* child = make(1, a->GetID());
    MBaseControl* b = make(1, 0);
    for (MBaseControl* c : {a, child, b})
        bind(c, 30, "broadcast");
    Broadcast e(30);
    gui->RaiseEvent(&e);
    // A null event is accepted and posts nothing, so the count below stays at three.
    gui->RaiseEvent(nullptr);
    EXPECT_EQ(e.seen, &e);
    EXPECT_EQ(MGUIInterface::ActiveEvent, nullptr);
    std::vector<Posted> out = takePosted();
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].id, child->GetID());
    EXPECT_EQ(out[1].id, a->GetID());
    EXPECT_EQ(out[2].id, b->GetID());
}

// The last argument decides what a null entry means: with 0 it leaves the slot as it is, so slot 4
// keeps its handler, and with 1 it clears the slot. An unknown control id is ignored.
TEST_F(Events, SetCallbacksFillsTheGivenSlots) {
    MBaseControl* c = make(1, 0);
    MFunction* fns[CONTROL_EVENT_COUNT] = {};
    fns[3] = MFunctionManager::Instance()->GetFunction("three");
    bind(c, 4, "four");
    gui->SetCallbacks(c->GetID(), fns, 0);
    EXPECT_EQ(c->GetEventFunction(3), fns[3]);
    EXPECT_NE(c->GetEventFunction(4), nullptr);
    gui->SetCallbacks(c->GetID(), fns, 1);
    EXPECT_EQ(c->GetEventFunction(4), nullptr);
    gui->SetCallbacks(999999, fns, 1);
}

// Each chunk is the number of its event, so a post shows which event was raised: 23 shown, 24
// hidden, 26 disabled.
TEST_F(Events, ShowingHidingEnablingAndDisablingRaiseTheirEventsOnce) {
    MBaseControl* parent = make(1, 0);
    MBaseControl* child = make(1, parent->GetID());
    for (MBaseControl* c : {parent, child})
        for (int e :
             {CONTROL_EVENT_SHOWN, CONTROL_EVENT_HIDDEN, CONTROL_EVENT_ENABLED, CONTROL_EVENT_DISABLED})
            bind(c, e, std::to_string(e).c_str());
    // Shows the parent alone, and the next line throws away whatever that posted.
    parent->SetVisibleNoChilds(1);
    takePosted();
    // Shown parent, hidden child: only the child raises 23.
    parent->SetVisible(1);
    EXPECT_EQ(takePosted(), (std::vector<Posted>{{child->GetID(), "23", -1}}));
    parent->SetEnable(0);
    // The second call changes nothing and so posts nothing; the two posts below are from the
    // first, child before parent.
    parent->SetEnable(0);
    std::vector<Posted> out = takePosted();
    EXPECT_EQ(out, (std::vector<Posted>{{child->GetID(), "26", -1}, {parent->GetID(), "26", -1}}));
    parent->SetEnable(1);
    EXPECT_EQ(takePosted().size(), 2u);
    parent->SetVisible(0);
    EXPECT_EQ(takePosted(), (std::vector<Posted>{{child->GetID(), "24", -1}, {parent->GetID(), "24", -1}}));
}

// The focus does not rest on the button: it goes to the nearest control marked as a root frame.
// Asking again through the pointer lands on the same frame, so the gained event is raised once.
TEST_F(Events, HidingOrDisablingTakesTheTabFocusAway) {
    MBaseControl* frame = shown(0, 0, 0, 50, 50);
    frame->GetControlDescription()->m_RootFrame = 1;
    MBaseControl* button = make(3, frame->GetID());
    bind(frame, CONTROL_EVENT_TAB_FOCUS_GAINED, "gained");
    bind(frame, CONTROL_EVENT_TAB_FOCUS_LOST, "lost");
    gui->SetTabFocus(button->GetID());
    EXPECT_EQ(gui->GetTabFocusControl(), frame);
    gui->SetTabFocus(button);
    EXPECT_EQ(takePosted(), (std::vector<Posted>{{frame->GetID(), "gained", -1}}));
    frame->SetVisible(0);
    EXPECT_EQ(gui->GetTabFocusControl(), nullptr);
    EXPECT_EQ(takePosted(), (std::vector<Posted>{{frame->GetID(), "lost", -1}}));
}

TEST_F(Events, DisablingStopsTheHover) {
    MBaseControl* c = make(3, 0);
    gui->SetHoverControl(c);
    c->SetEnable(0);
    EXPECT_EQ(gui->GetHoverControl(), nullptr);
}

// Time spent hidden does not count: had the first full second been kept, the 0.25 after showing
// would already pass 0.5. Two steps of 0.25 add up to exactly 0.5, so reaching the tick time is
// enough.
TEST_F(Events, TicksComeWhenTheTickTimeHasPassedWhileVisible) {
    MBaseControl* c = make(1, 0);
    bind(c, CONTROL_EVENT_TICK, "tick");
    c->SetEventTickTime(0.5f);
    c->UpdateControl(1.0f);
    EXPECT_TRUE(takePosted().empty());
    c->SetVisible(1);
    c->UpdateControl(0.25f);
    EXPECT_TRUE(takePosted().empty());
    c->UpdateControl(0.25f);
    EXPECT_EQ(takePosted().size(), 1u);
    // 0.3 is short of 0.5 and 0.6 is past it, so the two calls give one tick.
    c->CallTickEvent(0.3f);
    c->CallTickEvent(0.3f);
    EXPECT_EQ(takePosted().size(), 1u);
    // Children are updated too.
    MBaseControl* child = shown(c->GetID(), 0, 0, 1, 1);
    bind(child, CONTROL_EVENT_TICK, "child");
    child->SetEventTickTime(0.1f);
    // 0.1 is enough for the child but not for c, so the single post is the child's.
    c->UpdateControl(0.1f);
    std::vector<Posted> out = takePosted();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].chunk, "child");
}

// Each update adds its time to the counter of the current state and sets the others back to 0. Two
// updates of 1.0 would make 2.0, but the count stops at 1.5.
TEST_F(Events, PressTimesGrowWithTheStateAndStopAtTheCap) {
    Probe* c = probe(0);
    c->setState(BIT_CONTROL_STATE_LPRESSED);
    c->UpdateControl(1.0f);
    c->UpdateControl(1.0f);
    EXPECT_FLOAT_EQ(gui->GetLeftButtonPressedTime(c->GetID()), 1.5f);
    EXPECT_FLOAT_EQ(gui->GetRightButtonPressedTime(c->GetID()), 0.0f);
    c->setState(BIT_CONTROL_STATE_RPRESSED);
    c->UpdateControl(0.25f);
    EXPECT_FLOAT_EQ(gui->GetRightButtonPressedTime(c->GetID()), 0.25f);
    EXPECT_FLOAT_EQ(c->GetPressTimes().LeftPressedTime, 0.0f);
    c->setState(BIT_CONTROL_STATE_OVER);
    c->UpdateControl(0.5f);
    EXPECT_FLOAT_EQ(c->GetPressTimes().OverTime, 0.5f);
    EXPECT_FLOAT_EQ(gui->GetRightButtonPressedTime(c->GetID()), 0.0f);
    c->setState(BIT_CONTROL_STATE_NORMAL);
    c->UpdateControl(0.5f);
    EXPECT_FLOAT_EQ(c->GetPressTimes().OverTime, 0.0f);
    // The reset event brings the control to rest.
    c->setState(BIT_CONTROL_STATE_LPRESSED);
    // Gives the press time something to lose, so the 0 after the reset is the work of the event,
    // with no further update needed.
    c->UpdateControl(0.5f);
    MPoint origin;
    c->HandleEvent(CONTROL_EVENT_RESET, &origin);
    EXPECT_EQ(c->GetState(), 0u);
    EXPECT_FLOAT_EQ(c->GetPressTimes().LeftPressedTime, 0.0f);
}

} // namespace guitest
