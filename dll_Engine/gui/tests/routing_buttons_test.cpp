/*
 * Drives simulated pointer input and direct focus calls through the GUI and checks which control
 * receives which event, and in what order. Probe controls log each event as "name:number"; a test
 * moves the pointer or works a button, then compares what take() returns with the expected
 * sequence. Hover, press capture, keyboard focus and tab focus are roles held by the shared gui
 * object, so a step depends on the roles left by earlier ones. Calling take() before a step drops
 * earlier events from the next comparison.
 */
#include "RoutingFixture.h"

namespace routing {

namespace {

// One button's events: down, release outside, click, double click.
struct Button {
    // The button number that click() and button() take: 3 for left, 4 for right.
    int kind;
    int down, outside, click, twice;
    int other;
};
// Button numbers and event numbers are separate sets that overlap: here 3 is both the left button
// and its click event.
const Button LEFT{3, 1, 2, 3, 4, 4};
const Button RIGHT{4, 6, 7, 8, 9, 3};

// Gives the form the probes log, so ev("a", RIGHT.down) is "a:6".
std::string ev(const char* name, int e) {
    return std::string(name) + ":" + std::to_string(e);
}

} // namespace

TEST_F(RoutingTest, BothButtonsPressReleaseClickAndDoubleClick) {
    for (const Button& b : {LEFT, RIGHT}) {
        SCOPED_TRACE(b.kind == 3 ? "left" : "right");
        gui->KillGUI();
        gui->CollectGarbage();
        // Drops whatever the last round or the teardown logged, so that the first comparison holds
        // only the hover event.
        take();
        probe("a", nullptr, 100, 100, 100, 100);
        probe("b", nullptr, 300, 100, 100, 100);
        pointAt(150, 150);
        EXPECT_EQ(take(), Log{"a:12"});

        // Press and release on the control; again within 0.3 s.
        click(b.kind);
        // The second press still logs the plain down event; only its release turns from click into
        // double click.
        click(b.kind);
        EXPECT_EQ(take(), (Log{ev("a", b.down), ev("a", b.click), ev("a", b.down), ev("a", b.twice)}));
        // After the pause the pairing is over.
        frames(26);
        click(b.kind);
        EXPECT_EQ(take(), (Log{ev("a", b.down), ev("a", b.click)}));
        // Without this pause the next click would pair with the one just made and log a double
        // click.
        frames(26);

        // A click on another control in between resets the pairing.
        click(b.kind);
        pointAt(350, 150);
        click(b.kind);
        pointAt(150, 150);
        click(b.kind);
        EXPECT_EQ(take(), (Log{ev("a", b.down), ev("a", b.click), "a:13", "b:12", ev("b", b.down),
                               ev("b", b.click), "b:13", "a:12", ev("a", b.down), ev("a", b.click)}));

        // Pressed here, released over empty space: no click.
        frames(26);
        // The press captures the control, so the release goes to "a" wherever the pointer is; the
        // hover loss, 13, comes first because the move precedes the release.
        button(b.kind, true);
        pointAt(600, 600);
        button(b.kind, false);
        EXPECT_EQ(take(), (Log{ev("a", b.down), "a:13", ev("a", b.outside)}));
        // The capture is over: another release does nothing.
        pointAt(150, 150);
        button(b.kind, false);
        EXPECT_EQ(take(), Log{"a:12"});

        // Pressed here, released over another control: outside for this one.
        button(b.kind, true);
        pointAt(350, 150);
        button(b.kind, false);
        // "b" is only entered: it gets no release or click, since the press did not start on it.
        EXPECT_EQ(take(), (Log{ev("a", b.down), "a:13", "b:12", ev("a", b.outside)}));
    }
}

TEST_F(RoutingTest, APressWhileTheOtherButtonIsHeldIsIgnored) {
    for (const Button& held : {LEFT, RIGHT}) {
        const Button& other = held.kind == 3 ? RIGHT : LEFT;
        gui->KillGUI();
        gui->CollectGarbage();
        probe("a", nullptr, 100, 100, 100, 100);
        pointAt(150, 150);
        take();
        button(held.kind, true);
        button(other.kind, true);
        // This release must not end the capture held by the first button, or the click expected
        // below would be lost.
        button(other.kind, false);
        EXPECT_EQ(take(), Log{ev("a", held.down)}) << "the other button's press and release queue nothing";
        button(held.kind, false);
        EXPECT_EQ(take(), Log{ev("a", held.click)}) << "the held button clicks as usual";
    }
}

TEST_F(RoutingTest, MovesReachPressedFocusedAndHoveredControls) {
    Probe* a = probe("a", nullptr, 100, 100, 100, 100, 1);
    Probe* b = probe("b", nullptr, 300, 100, 100, 100);
    // Moves, event 11, are logged only on request; the tests that leave this off see none.
    a->logMoves = b->logMoves = true;
    pointAt(150, 150);
    EXPECT_EQ(take(), (Log{"a:12", "a:11"}));
    // a pressed and focused, b hovered: one event 11 for each role.
    button(3, true);
    EXPECT_EQ(take(), (Log{"a:22", "a:11", "a:11", "a:11"})) << "the press comes before the frame's move";
    pointAt(350, 150);
    EXPECT_EQ(take(), (Log{"a:11", "a:11", "a:13", "b:12", "b:11"}));
    // The position arrives in screen units: 350, not 50 from the left edge of "b".
    EXPECT_EQ(b->last.x, 350);
    EXPECT_EQ(b->last.y, 150);
    // The active group follows the hovered control.
    b->SetGroupID(7);
    // Leaves "b" and returns, so that it is entered anew with its group already set.
    pointAt(150, 150);
    pointAt(350, 150);
    EXPECT_EQ(gui->GetActivGroup(), 7);
    // A disabled control under the pointer is left.
    b->SetEnable(0);
    take();
    // Still inside "b", which spans 300 to 400, so the empty hover comes from the disabling alone.
    pointAt(351, 150);
    EXPECT_EQ(gui->GetHoverControl(), nullptr);
}

TEST_F(RoutingTest, KeyboardFocusByPressAndById) {
    // The last argument makes a probe able to take keyboard focus; "button" goes without it.
    Probe* edit = probe("edit", nullptr, 100, 100, 100, 30, 1);
    Probe* button = probe("button", nullptr, 300, 100, 100, 30);
    Probe* other = probe("other", nullptr, 500, 100, 100, 30, 1);
    pointAt(150, 110);
    take();
    click(3);
    EXPECT_EQ(take(), (Log{"edit:22", "edit:3"})) << "a focusable control gets 22, not 1";
    EXPECT_TRUE(gui->IsControlInFocus());
    pointAt(350, 110);
    click(3);
    // A press on a control that cannot have focus still takes it from the old holder: 16 falls
    // between the press and the click.
    EXPECT_EQ(take(), (Log{"edit:13", "button:12", "button:1", "edit:16", "button:3"}));
    EXPECT_FALSE(gui->IsControlInFocus());

    gui->SetControlInFocus(edit->GetID());
    EXPECT_EQ(take(), Log{"edit:22"});
    // Focus given by id has no pointer behind it, so the position is -1.
    EXPECT_EQ(edit->last.x, -1);
    gui->SetControlInFocus(other->GetID());
    EXPECT_EQ(take(), (Log{"edit:16", "other:22"}));
    gui->SetControlInFocus(button->GetID());
    EXPECT_EQ(take(), Log()) << "a control that cannot have focus changes nothing";
    EXPECT_EQ(gui->GetFocusControl(), other);
    // A press on empty space takes the focus away.
    pointAt(700, 700);
    click(3);
    EXPECT_EQ(take(), (Log{"button:13", "other:16"}));
    EXPECT_EQ(gui->GetFocusControl(), nullptr);
    // Hiding the focused control loses it too.
    gui->SetControlInFocus(edit->GetID());
    edit->SetVisible(0);
    EXPECT_FALSE(gui->IsControlInFocus());
}

TEST_F(RoutingTest, TabFocusGoesToTheNearestRootFrameAndIsLostWhenHidden) {
    recordPosts();
    Probe* screen = probe("screen", nullptr, 0, 0, 600, 600);
    Probe* panel = probe("panel", screen, 10, 10, 300, 300);
    Probe* field = probe("field", panel, 10, 10, 100, 30, 1);
    Probe* other = probe("other", nullptr, 700, 0, 100, 100);
    // Both ancestors of "field" carry the flag, so the test tells the nearest one from the
    // outermost.
    screen->GetControlDescription()->m_RootFrame = 1;
    panel->GetControlDescription()->m_RootFrame = 1;
    for (Probe* p : {screen, panel, other}) {
        bind(p, CONTROL_EVENT_TAB_FOCUS_LOST, "lost=1");
        bind(p, CONTROL_EVENT_TAB_FOCUS_GAINED, "gained=1");
    }
    // Hides the file's ev() within this test: posted entries read control id, bound chunk and -1.
    auto ev = [](MBaseControl* c, const char* chunk) {
        return std::to_string(c->GetID()) + ":" + chunk + ":-1";
    };
    gui->SetTabFocus(field);
    EXPECT_EQ(gui->GetTabFocusControl(), panel) << "the nearest with the root-frame flag";
    // "panel" already has the tab focus, so this posts nothing: the log below holds a single gain
    // for it.
    gui->SetTabFocus(panel);
    gui->SetTabFocus(other);
    EXPECT_EQ(gui->GetTabFocusControl(), other) << "none has the flag: the control itself";
    EXPECT_EQ(posted(), (Log{ev(panel, "gained=1"), ev(panel, "lost=1"), ev(other, "gained=1")}));
    // Hiding the tab-focus control loses it; hiding the focused one loses that.
    gui->SetControlInFocus(field->GetID());
    other->SetVisible(0);
    EXPECT_EQ(gui->GetTabFocusControl(), nullptr);
    // Disabling, rather than hiding, drops the keyboard focus here.
    field->SetEnable(0);
    EXPECT_FALSE(gui->IsControlInFocus());
    EXPECT_EQ(posted(), Log{ev(other, "lost=1")});
}

TEST_F(RoutingTest, TheInputResetForgetsEveryRoleAndPostsTheEvent) {
    // Static, so the handler can count without a capture; the reset below matters when the test
    // runs again in one process.
    static int lost = 0;
    lost = 0;
    EventReactor::Handler count = [](const std::vector<EventData>&, void*) { ++lost; };
    gEventReactor.registerHandler("EGui_Lost_Device", count, nullptr);
    probe("a", nullptr, 100, 100, 100, 100, 1);
    Probe* tip = probe("tip", nullptr, 0, 0, 10, 10);
    (void)tip;
    pointAt(150, 150);
    button(3, true);
    take();
    gui->OnLostMessages();
    EXPECT_EQ(take(), (Log{"a:58", "a:58", "a:58"})) << "hovered, pressed and focused";
    EXPECT_EQ(gui->GetHoverControl(), nullptr);
    EXPECT_EQ(gui->GetPressedControl(), nullptr);
    EXPECT_EQ(gui->GetFocusControl(), nullptr);
    gEventReactor.ExecuteAll();
    EXPECT_EQ(lost, 1);
    // The press is forgotten: its release queues nothing.
    button(3, false);
    // The reset also forgot the hover, so the control under the resting pointer is entered again.
    EXPECT_EQ(take(), Log{"a:12"});
    // The reactor is global and outlives the test, so the handler is taken out again.
    gEventReactor.unregisterHandler("EGui_Lost_Device", count);
}

} // namespace routing
