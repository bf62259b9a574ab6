/*
 * Keys and wheel turns are set on a simulated device and characters are posted as messages.
 * Nothing reaches a control until frame() runs the GUI, after which the probes' entries are
 * compared with the expected log. take() hands over the log and empties it, so each test discards
 * the entries of its own setup first and then checks exactly what one action caused. Typed
 * characters need a focused control, key action sets need that there is none, and the wheel goes
 * to whatever lies under the pointer.
 */
#include "RoutingFixture.h"

#include "gui/MGlobalMsg.h"

namespace routing {

namespace {

// The frames (counted from the press) at which the focused control got a key.
std::vector<int> keyFrames(const Log& log, const std::string& key, const std::vector<int>& frameOfEntry) {
    // Entry i of frameOfEntry belongs to entry i of log, so it must be at least as long as log.
    std::vector<int> out;
    for (size_t i = 0; i < log.size(); ++i)
        if (log[i] == key)
            out.push_back(frameOfEntry[i]);
    return out;
}

} // namespace

TEST_F(RoutingTest, HeldEditingKeysRepeatByDtAndOthersSendOnce) {
    Probe* edit = probe("edit", nullptr, 100, 100, 100, 30, 1);
    gui->SetControlInFocus(edit->GetID());
    take();
    struct Case {
        int scanCode;
        std::string key;
        std::vector<int> frames;
    };
    // At 1/64 s a frame: at once, then after 0.15 s (frame 10), 0.075 s
    // later (15), then every 0.07 s (each the first frame past the delay).
    const std::vector<int> repeating{0, 10, 15, 20, 25, 30, 35};
    const Case cases[] = {
        {203, "edit:key:37v", repeating}, {205, "edit:key:39v", repeating},
        {200, "edit:key:38v", repeating}, {208, "edit:key:40v", repeating},
        {211, "edit:key:46v", repeating}, {1, "edit:key:27v", {0}},
        {183, "edit:key:44v", {0}},       {199, "edit:key:36v", {0}},
        {207, "edit:key:35v", {0}},       {30, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scanCode);
        std::vector<int> at;
        device.key(c.scanCode, true);
        // Frames 0 to 39 hold seven sends of a repeating key. The next one would fall on frame 40,
        // just outside the loop.
        for (int f = 0; f < 40; ++f) {
            size_t before = log.size();
            frame();
            // Stamps every entry this frame added with f, which keeps at as long as log. This only
            // works while nobody calls take() inside the loop.
            at.resize(at.size() + (log.size() - before), f);
        }
        Log got = take();
        // Scan code 30 has an empty key because it must log nothing at all; the size check below
        // proves that.
        std::vector<int> sent = c.key.empty() ? std::vector<int>() : keyFrames(got, c.key, at);
        EXPECT_EQ(sent, c.frames);
        EXPECT_EQ(got.size(), c.frames.size()) << "nothing else";
        device.key(c.scanCode, false);
        frames(3);
        EXPECT_EQ(take(), Log()) << "released: no more";
    }
}

TEST_F(RoutingTest, TwoHeldKeysSendInScanCodeOrderAndCharactersComeWhole) {
    Probe* edit = probe("edit", nullptr, 100, 100, 100, 30, 1);
    gui->SetControlInFocus(edit->GetID());
    take();
    // 205 goes down first, yet the entry of 203 is expected first: the order of pressing does not
    // count.
    device.key(205, true);
    device.key(203, true);
    frame();
    EXPECT_EQ(take(), (Log{"edit:key:37v", "edit:key:39v"}));
    device.key(205, false);
    device.key(203, false);
    frame();
    // Typed characters arrive as type-14 messages with the flag 0.
    for (int code : {0x41, 0xE9, 0x20AC, 0x1F600}) {
        // The code must pass through unshortened. 0x1F600 is 128512 and needs more than 16 bits;
        // cut to 16 it would arrive as 62976. Characters are logged without the trailing v that
        // the held keys have.
        MGlobalMsg m;
        m.type = 14;
        m.param1 = code;
        gui->HandleMessage(&m);
    }
    // Other types are queued empty and do nothing.
    MGlobalMsg odd;
    odd.type = 99;
    odd.param1 = 5;
    gui->HandleMessage(&odd);
    frame();
    EXPECT_EQ(take(), (Log{"edit:key:65", "edit:key:233", "edit:key:8364", "edit:key:128512"}));
    // Without focus nobody gets them.
    gui->SetControlInFocus(-1);
    edit->SetVisible(0);
    MGlobalMsg m;
    m.type = 14;
    m.param1 = 'x';
    gui->HandleMessage(&m);
    frame();
    EXPECT_EQ(take(), Log());
}

TEST_F(RoutingTest, KeyActionSetsRunOnlyWithoutFocus) {
    // Static, because the handler captures nothing and can still reach it. It outlives the test,
    // so it is cleared before use.
    static std::vector<std::string> fired;
    fired.clear();
    EventReactor::Handler note = [](const std::vector<EventData>&, void*) { fired.push_back("go"); };
    gEventReactor.registerHandler("go", note, nullptr);
    MActionSet set;
    set.actions[30u | (1u << 27)].name.SetValue("go");
    gEventDispatcher.AddActionSet(1, set);
    gEventDispatcher.ActivateSet(1, 0);
    // Press and release each get their own frame, and the handler is expected to have run once
    // ExecuteAll returns. One press() must add one entry, so the release must not fire the action
    // again.
    auto press = [this]() {
        device.key(30, true);
        frame();
        device.key(30, false);
        frame();
        gEventReactor.ExecuteAll();
    };
    press();
    EXPECT_EQ(fired.size(), 1u);
    Probe* edit = probe("edit", nullptr, 100, 100, 100, 30, 1);
    gui->SetControlInFocus(edit->GetID());
    press();
    EXPECT_EQ(fired.size(), 1u) << "dropped while a control has focus";
    EXPECT_EQ(gEventDispatcher.GetLastKeyUp(), 30u);
    // The reactor is global, so a handler left registered would still be there for later tests.
    gEventReactor.unregisterHandler("go", note);
}

TEST_F(RoutingTest, TheWheelScrollsTheHoveredControl) {
    Probe* frameCtl = probe("frame", nullptr, 100, 100, 200, 100);
    frameCtl->GetControlDescription()->m_ScrollAllowed = 1;
    frameCtl->GetControlDescription()->m_ScrollRange = MRectangle(0, 0, 0, 100);
    probe("item", frameCtl, 0, 0, 200, 50);
    // The item covers y 100 to 150 on the screen, so the pointer at 120 is over it and not over
    // the bare frame.
    pointAt(150, 120);
    take();
    device.motion(0, 0, -120);
    frame();
    EXPECT_EQ(take(), Log{"item:wheel:-120"});
    EXPECT_EQ(frameCtl->GetScrollOffset(), 100) << "the item's frame scrolled, capped at the range";
    // The item scrolled away from under the pointer: the frame itself has it.
    device.motion(0, 0, 240);
    frame();
    EXPECT_EQ(frameCtl->GetScrollOffset(), 0) << "floored at the range's minimum";
    // With the offset back at 0 the item is under the pointer again, which gives the closing pair
    // frame:13 and item:12.
    frame();
    EXPECT_EQ(take(), (Log{"item:13", "frame:12", "frame:wheel:240", "frame:13", "item:12"}))
        << "hit tests follow the offset; a frame without wheel scrolls nothing";
}

TEST_F(RoutingTest, AHandlerQueuingAMessagePerMessageCannotHoldTheFrame) {
    Probe* a = probe("a", nullptr, 0, 0, 1280, 1024);
    static MGUIInterface* g = nullptr;
    static int moves = 0;
    g = gui;
    moves = 0;
    a->logMoves = false;
    // Each delivered move queues another one, so the queue never runs dry by itself and only the
    // limit per pass ends the frame.
    a->onEvent = [](Probe*, CONTROL_EVENTS e, const MPoint* p) {
        if (e != CONTROL_EVENT_MOUSE_MOVE)
            return;
        ++moves;
        MGlobalMsg m;
        m.type = 11;
        m.param1 = p->x;
        m.param2 = p->y;
        g->HandleMessage(&m);
        // A nested update returns at once.
        g->Update(0.0f, nullptr);
    };
    pointAt(10, 10);
    const int first = moves;
    EXPECT_LE(first, 3 * (1 + (int)MGUIInterface::MAX_MESSAGES_QUEUED_IN_PASS));
    EXPECT_GT(first, 1) << "messages queued meanwhile are delivered in the same pass";
    EXPECT_FALSE(gui->GetQueuedMessages().empty()) << "the rest wait for the next frame";
    EXPECT_LE(gui->GetQueuedMessages().size(), 2u);
    frame();
    EXPECT_GT(moves, first);
    // Without the handler a delivered move is no longer replaced, so the remaining messages can
    // drain in the next two frames.
    a->onEvent = nullptr;
    frame();
    frame();
    EXPECT_TRUE(gui->GetQueuedMessages().empty());
}

} // namespace routing
