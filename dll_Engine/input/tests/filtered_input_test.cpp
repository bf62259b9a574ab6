/*
 * Drives the filtered input with a fake device and checks what comes out after each frame: button
 * flags, movement sums, queued clicks, keyboard buffer words and the key table. Most tests queue
 * events on the device and then run a whole frame through the Frame helper; those that inspect the
 * click queue or skip steps call the input's methods directly. The last test adds a framework,
 * whose frame count switches on the limit of one update a frame.
 */
#include "input/FilteredInput.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "FakeInputDevice.h"
#include "RunTree.h"
#include "framework/Framework.h"
#include "drivers/IInput.h"
#include "platform/InputClock.h"

namespace {

// One frame: update, the keyboard buffer, the key table, and the queue
// emptied as the GUI does once a frame.
struct Frame {
    // Declared before the input, because members are constructed in this order and the input is
    // given the device's address.
    FakeInputDevice device;
    FilteredInput input{&device, nullptr};

    Frame() { input.init(); }
    // The clicks are cleared last, since processKeyboard builds the key table from them. Without
    // clearing, a button press from this frame would be counted again in the next.
    unsigned run(float frameTime = 0.016f) {
        input.update();
        input.processKeyboardWithRepeat(frameTime);
        input.processKeyboard();
        input.clearClicks();
        return buttons();
    }
    // Reassembles the flags from the public accessors, so one comparison covers all six of them
    // and also catches a flag that is set unexpectedly.
    unsigned buttons() {
        unsigned b = 0;
        b |= input.isLeftMouseDown() ? (unsigned)FilteredInput::LEFT_DOWN : 0u;
        b |= input.isLeftMouseUp() ? (unsigned)FilteredInput::LEFT_UP : 0u;
        b |= input.isLeftMousePressed() ? (unsigned)FilteredInput::LEFT_HELD : 0u;
        b |= input.isRightMouseDown() ? (unsigned)FilteredInput::RIGHT_DOWN : 0u;
        b |= input.isRightMouseUp() ? (unsigned)FilteredInput::RIGHT_UP : 0u;
        b |= input.isRightMousePressed() ? (unsigned)FilteredInput::RIGHT_HELD : 0u;
        return b;
    }
};

} // namespace

// Each step is one frame: its events go in, then the combined flags are compared. Holding the left
// button shows the whole life cycle: down and held, held alone, up and held, then nothing. With
// both buttons down, releasing the left one leaves the right one held.
TEST(FilteredInput, ButtonFlagsAcrossFrames) {
    enum { D = FilteredInput::LEFT_DOWN, U = FilteredInput::LEFT_UP, H = FilteredInput::LEFT_HELD };
    enum { RD = FilteredInput::RIGHT_DOWN, RU = FilteredInput::RIGHT_UP, RH = FilteredInput::RIGHT_HELD };
    struct Step {
        std::vector<std::pair<int, int>> events; // (kind, value)
        unsigned expect;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"press and release in one frame", {{{{3, 1}, {3, 0}}, D | U | H}, {{}, 0}}},
        {"right tap", {{{{4, 1}, {4, 0}}, RD | RU | RH}, {{}, 0}}},
        {"held over frames", {{{{3, 1}}, D | H}, {{}, H}, {{}, H}, {{{3, 0}}, U | H}, {{}, 0}}},
        {"right button", {{{{4, 1}}, RD | RH}, {{{4, 0}}, RU | RH}, {{}, 0}}},
        {"both buttons", {{{{3, 1}, {4, 1}}, D | H | RD | RH}, {{{3, 0}}, U | H | RH}, {{}, RH}}},
        {"middle button leaves the flags", {{{{5, 1}}, 0}, {{{5, 0}}, 0}}},
    };
    for (const Case& c : cases) {
        // A new input for each case keeps held flags from leaking into the next one.
        Frame f;
        int frame = 0;
        for (const Step& s : c.steps) {
            for (auto& e : s.events)
                f.device.move(e.first, e.second);
            EXPECT_EQ(f.run(), s.expect) << c.name << ", frame " << frame++;
        }
    }
}

// The limit applies to each event and not to the sum: two x movements of 20 add up to 40, while a
// single y movement of -40 is negated and cut to 31. The wheel counts events by sign, so -120 and
// -360 together make -2.
TEST(FilteredInput, MouseMovementSums) {
    struct Case {
        std::vector<std::pair<int, int>> events;
        int x, y, wheel;
    };
    const Case cases[] = {
        {{{0, 100}}, 31, 0, 0}, // one event is cut to 31 counts
        {{{0, -100}}, -31, 0, 0},
        {{{1, 10}}, 0, -10, 0}, // y grows upwards
        {{{2, 240}}, 0, 0, 1},  // a wheel event is one notch
        {{{2, -120}, {2, -360}}, 0, 0, -2},
        {{{0, 20}, {0, 20}, {1, -40}}, 40, 31, 0},
        {{}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        Frame f;
        for (auto& e : c.events)
            f.device.move(e.first, e.second);
        f.run();
        MousePos pos;
        f.input.getMousePosDelta(&pos);
        EXPECT_EQ(pos.x, c.x);
        EXPECT_EQ(pos.y, c.y);
        EXPECT_EQ(pos.wheel, c.wheel);
        // A second frame without events shows that the sums describe one frame and do not
        // accumulate.
        f.run();
        f.input.getMousePosDelta(&pos);
        EXPECT_EQ(pos.x, 0);
        EXPECT_EQ(pos.wheel, 0);
    }
}

// The first frame leaves an x sum of 7. The second brings a key, a button and a movement of 3, so
// its clicks carry x 7 although the sum afterwards is 3.
TEST(FilteredInput, ClicksCarryTimeSinceInitAndThePreviousSums) {
    Frame f;
    unsigned t0 = inputTimeMs();
    f.device.move(0, 7, (int)t0 + 5);
    f.run();
    f.device.key(30, true, (int)t0 + 40);
    f.device.move(3, 1, (int)t0 + 50);
    f.device.move(0, 3, (int)t0 + 60);
    // Calls update alone, because run() would clear the clicks this test is about to read.
    f.input.update();
    InputBuffer<KeyBufferData, 128> gui;
    // Copying into the GUI's buffer does not consume the clicks, so both can still be taken from
    // the queue below.
    f.input.processUnprocessedClicks(gui);
    ASSERT_EQ(gui.count, 2);
    EXPECT_EQ(gui.entries[0].key, 30);
    EXPECT_TRUE(gui.entries[0].down);
    EXPECT_FALSE(gui.entries[1].down); // a button press is not a key press
    Click c[4];
    // With room for one click only the key press is taken; the button press waits for the next
    // call.
    ASSERT_EQ(f.input.getUnprocessedClicks(c, 1), 1);
    EXPECT_EQ(c[0].type, Click::KEY_PRESSED);
    EXPECT_EQ(c[0].code, 30);
    EXPECT_EQ(c[0].x, 7); // the sums of the previous frame
    // The tolerance covers the time between init and the reading of t0, and the clock's
    // granularity.
    EXPECT_NEAR(c[0].time, 40, 20);
    ASSERT_EQ(f.input.getUnprocessedClicks(c, 4), 1);
    EXPECT_EQ(c[0].type, Click::BUTTON_PRESSED);
    EXPECT_EQ(c[0].code, 3);
    EXPECT_EQ(f.input.getUnprocessedClicks(c, 4), 0);
    MousePos pos;
    f.input.getMousePosDelta(&pos);
    EXPECT_EQ(pos.x, 3);
}

// The timer gains 0.016 a frame and has to exceed 0.05. The press frame brings it to 0.016, so
// frame 3 reaches 0.064 and repeats. It then restarts from 0 and needs four frames each time,
// which gives 7 and 11.
TEST(FilteredInput, KeyboardBufferPressRepeatRelease) {
    Frame f;
    std::vector<unsigned>* buffer = nullptr;
    // The pointer refers to the input's own vector, which is refilled each frame, so fetching it
    // once is enough.
    f.input.getKeyboardBuffer(buffer);
    ASSERT_NE(buffer, nullptr);

    // Held at 62.5 frames a second: a repeat every fourth frame (the timer
    // has run since init, so the first comes one frame early).
    f.device.key(30, true);
    f.run();
    ASSERT_EQ(buffer->size(), 1u);
    EXPECT_EQ((*buffer)[0], 30u | FilteredInput::PRESSED_BIT);
    std::vector<int> repeatFrames;
    for (int frame = 1; frame <= 12; ++frame) {
        f.run();
        if (!buffer->empty()) {
            EXPECT_EQ((*buffer)[0], 30u | FilteredInput::REPEAT_BIT);
            repeatFrames.push_back(frame);
        }
    }
    EXPECT_EQ(repeatFrames, (std::vector<int>{3, 7, 11}));
    f.device.key(30, false);
    f.run();
    ASSERT_EQ(buffer->size(), 1u);
    EXPECT_EQ((*buffer)[0], 30u | FilteredInput::RELEASED_BIT);
}

// Shift alone yields no buffer word, only its modifier bit. When right control and key 16 go down
// in the same frame, the single word for 16 already carries control as well as the shift still
// held.
TEST(FilteredInput, ShiftAndControlAreModifiersNotKeys) {
    Frame f;
    std::vector<unsigned>* buffer = nullptr;
    f.input.getKeyboardBuffer(buffer);
    f.device.key(42, true);
    f.run();
    EXPECT_TRUE(buffer->empty());
    EXPECT_EQ(f.input.GetShiftAndCtrlState(), FilteredInput::LSHIFT_BIT);
    EXPECT_TRUE(f.input.GetShiftState());
    EXPECT_TRUE(f.input.GetLShiftState());
    EXPECT_FALSE(f.input.GetCtrlState());
    f.device.key(157, true);
    f.device.key(16, true);
    f.run();
    ASSERT_EQ(buffer->size(), 1u);
    EXPECT_EQ((*buffer)[0],
              16u | FilteredInput::LSHIFT_BIT | FilteredInput::RCTRL_BIT | FilteredInput::PRESSED_BIT);
    EXPECT_TRUE(f.input.GetRCtrlState());
    EXPECT_FALSE(f.input.GetLCtrlState());
    EXPECT_TRUE(f.input.isKeyDown(42)); // the key table still sees the key
}

// The raw 0x80 copied at init is not 1, so the key reads up. The release event writes 0 and the
// later press writes 1, the only value that counts as down.
TEST(FilteredInput, KeyHeldAtInitReadsUpUntilReleasedAndPressed) {
    FakeInputDevice device;
    device.live[30] = 0x80;
    FilteredInput input(&device, nullptr);
    input.init();
    EXPECT_FALSE(input.isKeyDown(30));
    device.key(30, false);
    input.update();
    input.processKeyboard();
    input.clearClicks();
    EXPECT_FALSE(input.isKeyDown(30));
    device.key(30, true);
    input.update();
    input.processKeyboard();
    EXPECT_TRUE(input.isKeyDown(30));
}

// The frame time of 1 second is far past the repeat interval, yet the buffer stays empty because a
// null device ends the call before any key is looked at.
TEST(FilteredInput, WithoutADeviceNothingArrives) {
    FilteredInput input(nullptr, nullptr);
    input.init();
    input.update();
    input.processKeyboardWithRepeat(1.0f);
    input.processKeyboard();
    std::vector<unsigned>* buffer = nullptr;
    input.getKeyboardBuffer(buffer);
    EXPECT_TRUE(buffer->empty());
    EXPECT_EQ(input.GetShiftAndCtrlState(), 0u);
    EXPECT_FALSE(input.isLeftMousePressed());
    EXPECT_EQ(input.getIInput(), nullptr);
    EXPECT_TRUE(input.save(nullptr));
}

// The movement of 20 stays with the device during the second update of frame 5 and is read in
// frame 6. The sum is then 20 and not 30, since each update that runs starts its sums from zero.
TEST(FilteredInput, OneUpdateAFrame) {
    RunTree tree;
    tree.write("data/Demo.cfg", "rtProfiling = false\n");
    Framework fw("../data/Demo.cfg");
    FakeInputDevice device;
    FilteredInput input(&device, nullptr);
    input.init();
    fw.frameCount = 5;
    device.move(0, 10);
    input.update();
    device.move(0, 20);
    input.update(); // the same frame: nothing read, nothing changed
    MousePos pos;
    input.getMousePosDelta(&pos);
    EXPECT_EQ(pos.x, 10);
    fw.frameCount = 6;
    input.update();
    input.getMousePosDelta(&pos);
    EXPECT_EQ(pos.x, 20);
}
