/*
 * Checks how SDL events turn into what the game reads: buffered key and mouse entries, polled
 * states, filtered key codes and characters. The earlier tests feed events straight into a bare
 * device and read it back. The last two build the platform object from a configuration text, one
 * to send events through SDL's queue, the other to read the button setting. Hooks and environment
 * variables are shared by the whole process, so these two put them back at the end.
 */
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PlatformFixture.h"
#include "input/FilteredInput.h"
#include "drivers/IInput.h"
#include "drivers/IWindow.h"
#include "platform/RegistryStore.h"
#include "platform/ScanCodes.h"
#include "drivers/SdlSystem.h"
#include "SdlTestEvents.h"
#include "drivers/SdlInputDevice.h"
#include "drivers/WindowHooks.h"
#include "platform/SdlEvents.h"

namespace {

// A device with no platform object around it. Its destructor empties SDL's event queue, so
// leftovers do not reach the next test.
struct Device {
    SdlInputDevice input;
    explicit Device(bool swap = false) : input(0, swap) { EXPECT_TRUE(input.initialize()); }
    ~Device() { SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT); }
};

// Flattens the entries into code, value pairs, so that one comparison checks order, codes and
// values: A pressed and released gives 0x1E, 1, 0x1E, 0.
std::vector<int> codes(const InputEventList& list) {
    std::vector<int> out;
    for (int i = 0; i < list.count; ++i) {
        out.push_back(list.entries[i].code);
        out.push_back(list.entries[i].value);
    }
    return out;
}

} // namespace

// Two scancodes may share a code, as both mute keys do, and 0 stands for a key without one.
TEST(SdlInput, KeysBecomeDirectInputCodes) {
    struct Case {
        SDL_Scancode scan;
        int code;
    } cases[] = {
        {SDL_SCANCODE_ESCAPE, 0x01},   {SDL_SCANCODE_1, 0x02},         {SDL_SCANCODE_0, 0x0B},
        {SDL_SCANCODE_A, 0x1E},        {SDL_SCANCODE_Q, 0x10},         {SDL_SCANCODE_RETURN, 0x1C},
        {SDL_SCANCODE_LSHIFT, 0x2A},   {SDL_SCANCODE_RSHIFT, 0x36},    {SDL_SCANCODE_LCTRL, 0x1D},
        {SDL_SCANCODE_RCTRL, 0x9D},    {SDL_SCANCODE_SPACE, 0x39},     {SDL_SCANCODE_F1, 0x3B},
        {SDL_SCANCODE_F12, 0x58},      {SDL_SCANCODE_KP_ENTER, 0x9C},  {SDL_SCANCODE_UP, 0xC8},
        {SDL_SCANCODE_DELETE, 0xD3},   {SDL_SCANCODE_KP_0, 0x52},      {SDL_SCANCODE_RALT, 0xB8},
        {SDL_SCANCODE_MUTE, 0xA0},     {SDL_SCANCODE_AUDIOMUTE, 0xA0}, {SDL_SCANCODE_STOP, 0xE8},
        {SDL_SCANCODE_F13, 0x64},      {SDL_SCANCODE_F16, 0},          {SDL_SCANCODE_KP_EQUALS, 0x59},
        {SDL_SCANCODE_KP_COMMA, 0x7E}, {SDL_SCANCODE_UNKNOWN, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(sdlScancodeToKeyCode(c.scan), c.code) << SDL_GetScancodeName(c.scan);

    Device d;
    d.input.feed(keyEvent(SDL_SCANCODE_A, true));
    d.input.feed(keyEvent(SDL_SCANCODE_A, true, 1)); // auto-repeat is not a device event
    d.input.feed(keyEvent(SDL_SCANCODE_A, false));
    // A key without a code leaves no entry either, so the four events fed here give two entries.
    d.input.feed(keyEvent(SDL_SCANCODE_UNKNOWN, true));
    InputEventList keys, mouse;
    // The result is 0 although two key entries were read: it matches the mouse entries, as the 7
    // in the next test does.
    EXPECT_EQ(d.input.readBuffered(keys, mouse), 0);
    EXPECT_EQ(codes(keys), (std::vector<int>{0x1E, 1, 0x1E, 0}));
    EXPECT_EQ(keys.added, 2);
}

TEST(SdlInput, MouseEventsAndTheButtonOrder) {
    for (bool swap : {false, true}) {
        Device d(swap);
        d.input.feed(buttonEvent(SDL_BUTTON_LEFT, true));
        d.input.feed(buttonEvent(SDL_BUTTON_RIGHT, true));
        d.input.feed(buttonEvent(SDL_BUTTON_MIDDLE, true));
        d.input.feed(buttonEvent(SDL_BUTTON_X1, false));
        d.input.feed(motionEvent(100, -3));
        d.input.feed(wheelEvent(2));
        InputEventList keys, mouse;
        // Six events give seven entries, because the motion is split into one entry for x and one
        // for y.
        EXPECT_EQ(d.input.readBuffered(keys, mouse), 7);
        int left = swap ? 4 : 3;
        int right = swap ? 3 : 4;
        // Codes 0, 1 and 2 are the axes and buttons start at 3. A wheel step counts 120, so 2
        // steps arrive as 240. Swapping exchanges only codes 3 and 4.
        EXPECT_EQ(codes(mouse), (std::vector<int>{left, 1, right, 1, 5, 1, 6, 0, 0, 100, 1, -3, 2, 240}))
            << "swap " << swap;
        MouseState state;
        // The buffered read does not use up the polled state: the same movement is still reported
        // here, once.
        ASSERT_TRUE(d.input.getMouseState(state));
        EXPECT_EQ(state.x, 100);
        EXPECT_EQ(state.y, -3);
        EXPECT_EQ(state.z, 240);
        // Left and right are both held, so the first button reads 0x80 with either order.
        EXPECT_EQ(state.buttons[0], 0x80);
        EXPECT_EQ(state.buttons[3], 0);
        ASSERT_TRUE(d.input.getMouseState(state));
        EXPECT_EQ(state.x, 0); // relative: used up by the read
    }
}

TEST(SdlInput, StartsAfterTheSplashStoppedTheVideo) {
    // The splash starts and stops SDL's video; the game's input then starts
    // on an adopted window, where SDL's video no longer runs.
    ASSERT_TRUE(startSdlVideo());
    stopSdlVideo();
    ASSERT_FALSE(SDL_WasInit(SDL_INIT_VIDEO));
    Device d;
    d.input.feed(keyEvent(SDL_SCANCODE_A, true));
    d.input.updateKeyboard();
    EXPECT_TRUE(d.input.isKeyDown(0x1E));
}

// 75 presses and releases make 150 events: the first read hands out 100, the next the remaining
// 50, and the third none. What does not fit is kept for the next read, not dropped.
TEST(SdlInput, AtMostAHundredEventsARead) {
    Device d;
    for (int i = 0; i < 75; ++i) {
        d.input.feed(keyEvent(SDL_SCANCODE_B, true));
        d.input.feed(keyEvent(SDL_SCANCODE_B, false));
    }
    InputEventList keys, mouse;
    d.input.readBuffered(keys, mouse);
    EXPECT_EQ(keys.count, 100);
    d.input.readBuffered(keys, mouse);
    EXPECT_EQ(keys.count, 50);
    d.input.readBuffered(keys, mouse);
    EXPECT_EQ(keys.count, 0);
}

TEST(SdlInput, KeyStatesAcrossUpdatesAndCharacters) {
    Device d;
    d.input.feed(keyEvent(SDL_SCANCODE_A, true));
    d.input.updateKeyboard();
    EXPECT_TRUE(d.input.isKeyDown(0x1E));
    EXPECT_TRUE(d.input.keyPressed(0x1E));
    // An update without new events keeps the key down but ends its pressed state, which lasts for
    // one update.
    d.input.updateKeyboard();
    EXPECT_TRUE(d.input.isKeyDown(0x1E));
    EXPECT_FALSE(d.input.keyPressed(0x1E));
    d.input.feed(keyEvent(SDL_SCANCODE_A, false));
    d.input.updateKeyboard();
    EXPECT_TRUE(d.input.keyReleased(0x1E));
    EXPECT_FALSE(d.input.isKeyDown(0x1E));

    EXPECT_EQ(d.input.scanCodeToChar(0x1E), 'a');
    EXPECT_EQ(d.input.scanCodeToChar(0x02), '1');
    EXPECT_EQ(d.input.scanCodeToChar(0x39), ' ');
    EXPECT_EQ(d.input.scanCodeToChar(0xC8), 0); // extended keys have no character
    EXPECT_EQ(d.input.scanCodeToChar(0x2A), 0); // nor the shift keys
    // The shift press takes effect without another updateKeyboard. It turns the letter into a
    // capital, while the digit stays a digit.
    d.input.feed(keyEvent(SDL_SCANCODE_RSHIFT, true));
    EXPECT_EQ(d.input.scanCodeToChar(0x1E), 'A');
    EXPECT_EQ(d.input.scanCodeToChar(0x02), '1');
}

namespace {
// Characters received through the character hook; the test empties it before pushing its own
// events.
std::vector<int> gChars;
void recordChar(int code) {
    gChars.push_back(code);
}
} // namespace

// Events pushed into SDL's queue, through the platform object's device and
// the filtered input, frame by frame.
TEST(SdlInput, ThroughThePlatformAndFilteredInput) {
    PlatformTree t("width = 320\nheight = 240\nhWindow = 0\nshowWindow = false\ncreateInput = true\n"
                   "createVideoDevice = false\n");
    ASSERT_TRUE(t.system()->init());
    // windowHooks hands out shared state, so the old set is kept here and put back on the last
    // line.
    WindowHooks saved = windowHooks();
    windowHooks().character = recordChar;
    gChars.clear();
    t.system()->processMessages();

    FilteredInput input(t.system()->getInput(), nullptr);
    input.init();
    auto push = [](SDL_Event e) { SDL_PushEvent(&e); };
    // One game frame of 20 ms: the frame count moves on first, then the devices are read, and only
    // then are repeats and key changes worked out from them.
    auto frame = [&]() {
        ++t.fw->frameCount;
        input.update();
        input.processKeyboardWithRepeat(0.02f);
        input.processKeyboard();
    };
    // The buffer is asked for once and read after each frame, so the pointer has to stay valid
    // while the contents change.
    std::vector<unsigned>* keys = nullptr;
    input.getKeyboardBuffer(keys);

    push(keyEvent(SDL_SCANCODE_LSHIFT, true));
    push(keyEvent(SDL_SCANCODE_H, true));
    SDL_Event text = {};
    text.type = SDL_TEXTINPUT;
    text.text.windowID = t.system()->getWindow()->getHandle();
    SDL_strlcpy(text.text.text, "H", sizeof text.text.text);
    push(text);
    push(buttonEvent(SDL_BUTTON_LEFT, true));
    push(motionEvent(5, 200));
    push(wheelEvent(-1));
    frame();
    // The shift press makes no entry of its own; it shows as a bit on the entry for H, whose code
    // is 0x23.
    ASSERT_EQ(keys->size(), 1u);
    EXPECT_EQ((*keys)[0], 0x23u | FilteredInput::LSHIFT_BIT | FilteredInput::PRESSED_BIT);
    EXPECT_TRUE(input.isKeyDown(0x23));
    EXPECT_TRUE(input.GetLShiftState());
    EXPECT_TRUE(input.isLeftMouseDown());
    MousePos pos;
    input.getMousePosDelta(&pos);
    // The small x movement of 5 passes unchanged, while 200 in y comes out as -31. The wheel is
    // back in steps, not in units of 120.
    EXPECT_EQ(pos.x, 5);
    EXPECT_EQ(pos.y, -31);
    EXPECT_EQ(pos.wheel, -1);
    Click clicks[8];
    // Unlike the key buffer, the click list also holds the shift key. Entries keep the order of
    // arrival: shift, H, then the left button with code 3.
    ASSERT_EQ(input.getUnprocessedClicks(clicks, 8), 3);
    EXPECT_EQ(clicks[0].code, 0x2A);
    EXPECT_EQ(clicks[1].code, 0x23);
    EXPECT_EQ(clicks[2].type, Click::BUTTON_PRESSED);
    EXPECT_EQ(clicks[2].code, 3);
    EXPECT_GE(clicks[2].time, 0);

    // Typed text takes the message path to the character hook, apart from the key codes checked
    // above.
    t.system()->processMessages();
    EXPECT_EQ(gChars, (std::vector<int>{'H'}));

    // Held for three more frames of 20 ms: repeats in the frames where the
    // timer passes 50 ms.
    int repeats = 0;
    for (int i = 0; i < 3; ++i) {
        frame();
        for (unsigned k : *keys)
            repeats += (k & FilteredInput::REPEAT_BIT) != 0;
    }
    // Only the number of repeats is checked, not the frame in which the repeat falls.
    EXPECT_EQ(repeats, 1);

    push(keyEvent(SDL_SCANCODE_H, false));
    push(buttonEvent(SDL_BUTTON_LEFT, false));
    frame();
    ASSERT_EQ(keys->size(), 1u);
    // Shift was never released, so the release entry for H still carries its bit.
    EXPECT_EQ((*keys)[0], 0x23u | FilteredInput::LSHIFT_BIT | FilteredInput::RELEASED_BIT);
    EXPECT_FALSE(input.isKeyDown(0x23));
    EXPECT_TRUE(input.isLeftMouseUp());
    // A button released in this frame is up and still counts as pressed; clearing the clicks and
    // running another frame ends that.
    EXPECT_TRUE(input.isLeftMousePressed());
    input.clearClicks();
    frame();
    EXPECT_FALSE(input.isLeftMousePressed());
    windowHooks() = saved;
}

// The button order comes from the user's "Control Panel\Mouse" setting.
TEST(SdlInput, SwapMouseButtonsFromTheRegistry) {
    struct Case {
        const char* value; // null: no value
        bool swapped;
    } cases[] = {{nullptr, false}, {"0", false}, {"1", true}};
    for (const Case& c : cases) {
        PlatformTree t("hWindow = 0\nshowWindow = false\ncreateInput = true\ncreateVideoDevice = false\n");
        // The variable points into the test's own tree, so the key is made there and not among the
        // user's settings.
        std::string home = t.tree.path("config");
        const char* old = std::getenv("XDG_CONFIG_HOME");
        // Copied, because the setenv call below may invalidate the pointer from getenv.
        std::string saved = old ? old : "";
        setenv("XDG_CONFIG_HOME", home.c_str(), 1);
        ASSERT_TRUE(RegistryStore::createKey(HKEY_CURRENT_USER, "Control Panel\\Mouse"));
        if (c.value) {
            ASSERT_TRUE(RegistryStore::setText(HKEY_CURRENT_USER, "Control Panel\\Mouse", "SwapMouseButtons",
                                               c.value));
        }
        // The result is stored and asserted later, so the environment is restored even when init
        // fails.
        bool ok = t.system()->init();
        if (old)
            setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
        ASSERT_TRUE(ok);
        SdlInputDevice* input = static_cast<SdlSystem*>(t.system())->inputDevice();
        ASSERT_NE(input, nullptr);
        EXPECT_EQ(input->swapButtons(), c.swapped) << (c.value ? c.value : "none");
    }
}
