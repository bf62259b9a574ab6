/*
 * Runs the SDL platform object with and without a display and checks its window, GL context,
 * display modes, cursor handling and system information. SDL events are followed in two halves:
 * one test pushes them and looks at the window messages they become, another hands messages
 * straight to the window procedure and records which hooks it calls. A child process covers the
 * case without a display, since the video driver is chosen once SDL's video starts. The cursor,
 * the hooks, the message queue and signal handling are shared by the process, so tests clear or
 * restore what they touch.
 */
#include <SDL2/SDL.h>
#include <SDL2/SDL_opengl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "VirtualDisplay.h"
#include "PlatformFixture.h"
#include "foundation/CfgVar.h"
#include "foundation/Config.h"
#include "drivers/IInput.h"
#include "drivers/IVideoDevice.h"
#include "drivers/IWindow.h"
#include "platform/MessageQueue.h"
#include "platform/SdlEvents.h"
#include "drivers/SdlSystem.h"
#include "drivers/SdlVideoDevice.h"
#include "drivers/SdlWindow.h"
#include "platform/SplashWindow.h"
#include "platform/SystemInfoQuery.h"
#include "drivers/WindowHooks.h"
#include "platform/WindowMessages.h"

namespace {

// hWindow = 0 asks for a new window; another value is adopted as an existing handle.
const char* WINDOW_CFG =
    "width = 320\nheight = 240\nbpp = 32\nfrequency = 60\nfullscreen = false\nhWindow = 0\n"
    "showWindow = true\ncreateInput = true\ncreateVideoDevice = true\n";

// SDL copies the event into its queue, so the local may go out of scope at once.
void pushWindowEvent(unsigned window, Uint8 event) {
    SDL_Event e = {};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = window;
    e.window.event = event;
    SDL_PushEvent(&e);
}

// Records what the window procedure hands on.
struct Calls {
    // Calls as text in order of arrival, so one comparison checks both their order and their
    // arguments.
    static std::vector<std::string> log;
    // The answer of hasRenderer; a test sets it to see what the window procedure does once a
    // renderer is there.
    static bool renderer;
    static void character(int code) { log.push_back("char " + std::to_string(code)); }
    static void lost() { log.push_back("lost"); }
    static bool cursor() { return true; }
    static void setCursor(int x, int y) {
        log.push_back("cursor " + std::to_string(x) + " " + std::to_string(y));
    }
    static bool hasRenderer() { return renderer; }
    static void mute(bool m) { log.push_back(m ? "mute" : "unmute"); }
};
std::vector<std::string> Calls::log;
bool Calls::renderer = false;

struct HookScope {
    // Initialised before the constructor body runs, so it holds the hooks as they were before the
    // recorders go in.
    WindowHooks saved = windowHooks();
    HookScope() {
        Calls::log.clear();
        Calls::renderer = false;
        WindowHooks& h = windowHooks();
        h.character = Calls::character;
        h.lostMessages = Calls::lost;
        h.cursorExists = Calls::cursor;
        h.setCursorPosition = Calls::setCursor;
        h.rendererExists = Calls::hasRenderer;
        h.muteAllSounds = Calls::mute;
    }
    // Runs as well when a failed ASSERT leaves the test early, so the recorders do not stay
    // behind.
    ~HookScope() { windowHooks() = saved; }
};

} // namespace

TEST(SdlWindow, OpensAtTheConfiguredSizeAndClearsAFrame) {
    ASSERT_TRUE(VirtualDisplay::require());
    PlatformTree t(WINDOW_CFG);
    ASSERT_TRUE(t.system()->init());
    EXPECT_TRUE(t.system()->init()); // a second call returns at once
    IWindow* w = t.system()->getWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->getWidth(), 320);
    EXPECT_EQ(w->getHeight(), 240);
    EXPECT_STREQ(w->getTitle(), "Test");
    EXPECT_TRUE(w->isWindowed());
    ASSERT_NE(w->getHandle(), 0u);
    // init writes the handle of the window it opened over the 0 in the configuration.
    EXPECT_EQ(t.fw->config->get("hWindow")->getInt(), (int)w->getHandle());
    SDL_Window* sdl = SDL_GetWindowFromID(w->getHandle());
    ASSERT_NE(sdl, nullptr);
    int sw = 0, sh = 0;
    SDL_GetWindowSize(sdl, &sw, &sh);
    EXPECT_EQ(sw, 320);
    EXPECT_EQ(sh, 240);
    // The title held by the window object and the one SDL shows differ at first; setTitle below
    // brings both to the same text.
    EXPECT_STREQ(SDL_GetWindowTitle(sdl), "Helmora");
    w->setTitle("Vextral");
    EXPECT_STREQ(SDL_GetWindowTitle(sdl), "Vextral");
    EXPECT_STREQ(w->getTitle(), "Vextral");

    IVideoDevice* video = t.system()->getVideoDevice();
    ASSERT_NE(video, nullptr);
    ASSERT_NE(video->getDC(), nullptr);
    // The device context is the GL context itself, and init leaves it current on this thread,
    // which the GL calls below rely on.
    EXPECT_EQ(SDL_GL_GetCurrentContext(), video->getDC());
    int depth = 0, stencil = 0, profile = 0;
    SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &depth);
    SDL_GL_GetAttribute(SDL_GL_STENCIL_SIZE, &stencil);
    SDL_GL_GetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, &profile);
    // Lower bounds only, because a driver may grant more bits than were asked for.
    EXPECT_GE(depth, 16);
    EXPECT_GE(stencil, 8);
    EXPECT_EQ(profile, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);

    glViewport(0, 0, 320, 240);
    glClearColor(1.0f, 0.5f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    unsigned char px[4] = {0, 0, 0, 0};
    // The centre pixel is read before the swap, since the back buffer's contents are undefined
    // afterwards.
    glReadPixels(160, 120, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    EXPECT_EQ(px[0], 255);
    // 0.5 of 255 is 127.5, which may be stored as 127 or 128, hence the tolerance of 1.
    EXPECT_NEAR(px[1], 128, 1);
    EXPECT_EQ(px[2], 0);
    video->swapBuffers();
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);

    // The mode list keeps modes of 16 bits and up, wider than 512 pixels.
    for (int i = 0; i < video->getModeCount(); ++i) {
        EXPECT_GT(video->getModes()[i].bpp, 15);
        EXPECT_GT(video->getModes()[i].width, 512);
    }
    DisplayMode current;
    video->getCurrentMode(current);
    EXPECT_EQ(current.width, video->getDesktopMode().width);
    EXPECT_FALSE(current.fullscreen);
    EXPECT_GE(video->getDeviceCount(), 1);
}

// Each limit refuses its own edge: 512 pixels wide and 15 bits are dropped, while 800 pixels at 16
// bits are kept. Both conditions must hold, so 640 at 8 bits fails.
TEST(SdlWindow, DisplayModeFilter) {
    struct Case {
        int width, bpp;
        bool kept;
    } cases[] = {{640, 8, false}, {512, 32, false}, {800, 16, true}, {1280, 32, true}, {800, 15, false}};
    for (const Case& c : cases)
        EXPECT_EQ(keepDisplayMode(c.width, c.bpp), c.kept) << c.width << "x" << c.bpp;
}

// A handle other than 0 is taken as it stands, even when SDL knows no such window. The window
// object then does not own it, and the configuration keeps the value. Video device and input are
// null because the configuration turns them off.
TEST(SdlWindow, AdoptsAGivenWindowHandle) {
    PlatformTree t("hWindow = 4711\ncreateInput = false\ncreateVideoDevice = false\n");
    ASSERT_TRUE(t.system()->init());
    SdlWindow* w = static_cast<SdlSystem*>(t.system())->window();
    EXPECT_EQ(w->getHandle(), 4711u);
    EXPECT_FALSE(w->ownsWindow());
    EXPECT_EQ(t.fw->config->get("hWindow")->getInt(), 4711);
    EXPECT_EQ(t.system()->getVideoDevice(), nullptr);
    EXPECT_EQ(t.system()->getInput(), nullptr);
}

TEST(SdlWindow, UnsupportedFullScreenModeAsksToGoOnWindowed) {
    // 1000 by 700 serves as a full-screen size that the display does not offer.
    const std::string cfg = "width = 1000\nheight = 700\nfullscreen = true\ncreateInput = false\n";
    {
        PlatformTree t(cfg);
        PlatformTree::answer = IDYES;
        ASSERT_TRUE(t.system()->init());
        EXPECT_EQ(PlatformTree::boxes, 1);
        EXPECT_EQ(t.system()->getWindow()->getWidth(), 1000);
        // Answering yes keeps the configured size and gives up only full screen.
        EXPECT_TRUE(t.system()->getWindow()->isWindowed());
    }
    {
        PlatformTree t(cfg);
        PlatformTree::answer = IDNO;
        EXPECT_FALSE(t.system()->init());
        // The question and the closing notice make two boxes, and the notice is the last text
        // recorded. The count starts again for each tree, so the box of the first block is not
        // included.
        EXPECT_EQ(PlatformTree::boxes, 2);
        EXPECT_EQ(PlatformTree::lastText, "Program Will Now Close.");
        EXPECT_EQ(t.system()->getWindow(), nullptr);
    }
}

TEST(SdlWindow, CursorHidingClipsToTheWindow) {
    PlatformTree t(WINDOW_CFG);
    ASSERT_TRUE(t.system()->init());
    SdlWindow* w = static_cast<SdlSystem*>(t.system())->window();
    t.system()->showCursor(true); // already visible: nothing
    EXPECT_FALSE(w->cursorClipped());
    // Hiding twice is undone by the single show below: the calls do not add up, as they would with
    // the Win32 ShowCursor count.
    t.system()->showCursor(false);
    t.system()->showCursor(false);
    EXPECT_TRUE(w->cursorClipped());
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    // Hidden, the mouse reports its counts past the window's edge.
    if (!sdlVideoHeadless()) {
        EXPECT_TRUE(SDL_GetRelativeMouseMode());
    }
    t.system()->showCursor(true);
    EXPECT_FALSE(w->cursorClipped());
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
    EXPECT_FALSE(SDL_GetRelativeMouseMode());
}

// The results fit the middle of the window expressed in a space of 1280 by 1024. Half the size is
// taken in whole pixels first: 801 gives 400, and 400 * 1280 / 801 is 639, while 320 gives 160 and
// exactly 640. One side of 0 is enough to refuse a position.
TEST(SdlWindow, CursorCentreOnActivation) {
    struct Case {
        int right, bottom;
        bool placed;
        int x, y;
    } cases[] = {
        {1280, 1024, true, 640, 512}, {800, 1024, true, 640, 512}, {801, 601, true, 639, 511},
        {320, 240, true, 640, 512},   {0, 0, false, 0, 0}, // minimised: no division by zero
        {640, 0, false, 0, 0},
    };
    for (const Case& c : cases) {
        int x = 0, y = 0;
        EXPECT_EQ(centredCursorPosition(c.right, c.bottom, &x, &y), c.placed) << c.right << "x" << c.bottom;
        // Without a position only the return value counts; x and y are not looked at.
        if (c.placed) {
            EXPECT_EQ(x, c.x);
            EXPECT_EQ(y, c.y);
        }
    }
}

// The window system's events become window messages of the main thread's
// queue. Events of the shared display may arrive too, so the expected
// messages are looked for in order among what came.
TEST(SdlWindow, EventsBecomeWindowMessages) {
    PlatformTree t(WINDOW_CFG);
    ASSERT_TRUE(t.system()->init());
    // Handles what opening the window brought in, before the test pushes its own events.
    t.system()->processMessages();
    unsigned id = t.system()->getWindow()->getHandle();

    pushWindowEvent(id, SDL_WINDOWEVENT_FOCUS_GAINED);
    pushWindowEvent(id, SDL_WINDOWEVENT_FOCUS_LOST);
    SDL_Event text = {};
    text.type = SDL_TEXTINPUT;
    text.text.windowID = id;
    // The last two bytes are one character in UTF-8, U+00E9, and must arrive as a single WM_CHAR
    // with 233, not as two.
    SDL_strlcpy(text.text.text, "a\xc3\xa9", sizeof text.text.text);
    SDL_PushEvent(&text);
    // Backspace, Tab, Return and Escape are expected as their control codes 8, 9, 13 and 27, and
    // Ctrl+V as 22. Return is marked as a repeat, which must still give its character.
    struct Key {
        SDL_Keycode sym;
        SDL_Scancode scan;
        Uint16 mod;
        Uint8 repeat;
    } keys[] = {{SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, 0, 0},
                {SDLK_TAB, SDL_SCANCODE_TAB, 0, 0},
                {SDLK_RETURN, SDL_SCANCODE_RETURN, 0, 1},
                {SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, 0, 0},
                {SDLK_v, SDL_SCANCODE_V, KMOD_LCTRL, 0},
                {SDLK_v, SDL_SCANCODE_V, 0, 0},
                {SDLK_a, SDL_SCANCODE_A, 0, 0}};
    for (const Key& k : keys) {
        SDL_Event e = {};
        e.type = SDL_KEYDOWN;
        e.key.windowID = id;
        e.key.keysym.sym = k.sym;
        e.key.keysym.scancode = k.scan;
        e.key.keysym.mod = k.mod;
        e.key.repeat = k.repeat;
        SDL_PushEvent(&e);
    }
    pushWindowEvent(id, SDL_WINDOWEVENT_CLOSE);
    platform::pumpNativeEvents();

    std::vector<std::pair<unsigned, long long>> got;
    platform::ThreadMessage msg;
    // Passing true takes each message out of the queue, which is what lets the loop end.
    while (platform::peekThreadMessage(&msg, true)) {
        EXPECT_EQ(msg.window, id);
        got.push_back({msg.message, msg.wParam});
    }
    // Gaining focus gives WM_ACTIVATE with 1 and then WM_SETFOCUS; losing it gives WM_ACTIVATE
    // with 0 and then WM_KILLFOCUS.
    const std::pair<unsigned, long long> want[] = {{WM_ACTIVATE, 1},  {WM_SETFOCUS, 0}, {WM_ACTIVATE, 0},
                                                   {WM_KILLFOCUS, 0}, {WM_CHAR, 'a'},   {WM_CHAR, 233},
                                                   {WM_CHAR, 8},      {WM_CHAR, 9},     {WM_CHAR, 13},
                                                   {WM_CHAR, 27},     {WM_CHAR, 22},    {WM_CLOSE, 0}};
    // at moves on only when the next wanted message turns up, so others in between are passed
    // over. If it stops early, it is the index of the first missing message.
    size_t at = 0;
    for (const auto& g : got)
        if (at < sizeof want / sizeof want[0] && g == want[at])
            ++at;
    EXPECT_EQ(at, sizeof want / sizeof want[0]) << "missing message " << at;
    // The search above would pass over surplus characters, so they are counted too: two from the
    // text and five from the keys make 7.
    int chars = 0;
    for (const auto& g : got)
        chars += g.first == WM_CHAR;
    EXPECT_EQ(chars, 7); // none for plain v and a: their characters come as text
}

TEST(SdlWindow, WindowProcedure) {
    PlatformTree t(WINDOW_CFG);
    ASSERT_TRUE(t.system()->init());
    // Set up after init, so calls made while opening the window are not in the log; being declared
    // later, it also restores the hooks before the tree is destroyed.
    HookScope hooks;
    SdlSystem* system = static_cast<SdlSystem*>(t.system());
    SdlWindow* w = system->window();

    sdlWindowProcedure(system, WM_ACTIVATE, 1);
    sdlWindowProcedure(system, WM_SETFOCUS, 0);
    // The 320 by 240 window gives the cursor position 640, 512, as in the table of the centring
    // test. Sounds come back with the focus.
    EXPECT_EQ(Calls::log, (std::vector<std::string>{"cursor 640 512", "unmute"}));
    EXPECT_TRUE(w->cursorClipped());

    Calls::log.clear();
    Calls::renderer = true;
    sdlWindowProcedure(system, WM_ACTIVATE, 0);
    EXPECT_FALSE(w->cursorClipped());
    sdlWindowProcedure(system, WM_KILLFOCUS, 0);
    sdlWindowProcedure(system, WM_ACTIVATE, 1);
    sdlWindowProcedure(system, WM_CHAR, 233);
    sdlWindowProcedure(system, WM_ERASEBKGND, 0);
    sdlWindowProcedure(system, WM_SYSCOMMAND, SC_SCREENSAVE);
    // With a renderer present, the lost hook is called too, after the cursor is placed. Neither
    // the erase nor the screen saver message leaves an entry.
    EXPECT_EQ(Calls::log, (std::vector<std::string>{"mute", "cursor 640 512", "lost", "char 233"}));

    // Closing posts the quit message and frees the cursor.
    platform::clearThreadMessages();
    sdlWindowProcedure(system, WM_CLOSE, 0);
    EXPECT_FALSE(w->cursorClipped());
    platform::ThreadMessage msg;
    ASSERT_TRUE(platform::peekThreadMessage(&msg, true));
    EXPECT_EQ(msg.message, (uint32_t)platform::TM_QUIT);
    EXPECT_EQ(msg.wParam, 0);
}

TEST(SystemInfoQuery, AnswersFromLinuxSourcesAfterInit) {
    ASSERT_TRUE(VirtualDisplay::require());
    PlatformTree t(WINDOW_CFG);
    EXPECT_EQ(SystemInfoQuery::getInt("Win32_Processor", "NumberOfLogicalProcessors"), -1); // not open yet
    ASSERT_TRUE(t.system()->init());
    EXPECT_GE(SystemInfoQuery::getInt("Win32_Processor", "NumberOfLogicalProcessors"), 1);
    // The class name is given in lower case here and is still found.
    EXPECT_GE(SystemInfoQuery::getInt("win32_operatingsystem", "TotalVisibleMemorySize"), 1);
    EXPECT_FALSE(SystemInfoQuery::getString("Win32_Processor", "Name").empty());
    // The GL renderer; when there is none, what the display and SDL said.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* display = std::getenv("DISPLAY");
    EXPECT_FALSE(SystemInfoQuery::getString("Win32_VideoController", "Name").empty())
        << "video driver " << (driver ? driver : "none") << ", DISPLAY " << (display ? display : "unset")
        << ", SDL: " << SDL_GetError();
    // A value of the wrong type and an unknown class give the same answers as a query before init,
    // -1 or an empty text, so callers cannot tell the reasons apart.
    EXPECT_EQ(SystemInfoQuery::getString("Win32_Processor", "NumberOfCores"), ""); // not a text
    EXPECT_EQ(SystemInfoQuery::getInt("Win32_Processor", "Name"), -1);             // not a number
    EXPECT_EQ(SystemInfoQuery::getInt("Win32_Nothing", "Name"), -1);
    EXPECT_EQ(SystemInfoQuery::getString("Win32_Nothing", "Name"), "");
}

// Run in a child process without a display (see below).
TEST(SdlHeadless, Child) {
    // The variable is set for the child started by the next test; an ordinary run skips this one.
    if (!std::getenv("VX_HEADLESS_CHILD"))
        GTEST_SKIP() << "runs in the child of SdlHeadless.WithoutADisplay";
    PlatformTree t(WINDOW_CFG);
    ASSERT_TRUE(t.system()->init());
    EXPECT_TRUE(sdlVideoHeadless());
    IWindow* w = t.system()->getWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_NE(w->getHandle(), 0u);
    EXPECT_EQ(w->getWidth(), 320);
    ASSERT_NE(t.system()->getVideoDevice(), nullptr);
    // The video device exists without a display, but it has no GL context, so callers must be
    // ready for null here.
    EXPECT_EQ(t.system()->getVideoDevice()->getDC(), nullptr);
    t.system()->getVideoDevice()->swapBuffers(); // nothing to present
    ASSERT_NE(t.system()->getInput(), nullptr);
    SDL_Event e = {};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = SDL_SCANCODE_A;
    SDL_PushEvent(&e);
    InputEventList keys, mouse;
    // The key reaches the device although processMessages has not run since the push, and the
    // event names no window.
    t.system()->getInput()->readBuffered(keys, mouse);
    ASSERT_EQ(keys.count, 1);
    EXPECT_EQ(keys.entries[0].code, 0x1E);
    t.system()->processMessages();
}

TEST(SdlHeadless, WithoutADisplay) {
    // Without the variable the child would skip its test and still exit with 0, so the name must
    // match the one the child asks for.
    int status = runTestChild("SdlHeadless.Child", "VX_HEADLESS_CHILD=1");
    // An exit code means something only after a normal exit. A child ended by a signal fails here,
    // and so does the -1 of a failed start.
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(SdlWindow, DisplayModeChanges) {
    ASSERT_TRUE(VirtualDisplay::require());
    PlatformTree t("width = 320\nheight = 240\nhWindow = 0\nshowWindow = false\ncreateInput = false\n");
    ASSERT_TRUE(t.system()->init());
    IVideoDevice* video = t.system()->getVideoDevice();
    ASSERT_NE(video, nullptr);
    DisplayMode before;
    video->getCurrentMode(before);
    // 123 by 77 serves as a size that no display offers in full screen.
    DisplayMode odd;
    odd.width = 123;
    odd.height = 77;
    odd.fullscreen = true;
    video->setDisplayMode(odd); // no such mode: refused, nothing changes
    DisplayMode now;
    video->getCurrentMode(now);
    EXPECT_EQ(now.width, before.width);
    EXPECT_EQ(now.height, before.height);
    DisplayMode windowed;
    windowed.width = 1024;
    windowed.height = 768;
    windowed.bpp = 32;
    // A windowed size needs no matching display mode; it is reported as the current mode
    // afterwards.
    video->setDisplayMode(windowed);
    video->getCurrentMode(now);
    EXPECT_EQ(now.width, 1024);
    EXPECT_EQ(now.height, 768);
    EXPECT_FALSE(now.fullscreen);
}

// SDL takes the terminal's interrupt for itself when its video starts without
// being told otherwise; the splash, shown before the game window, must not.
TEST(SplashWindow, LeavesTheInterruptToTheProcess) {
    // Clears an earlier setting of the hint, so the splash has to see to it by itself.
    SDL_ResetHint(SDL_HINT_NO_SIGNAL_HANDLERS);
    // SDL installs its handlers when its events start, so with events already running the splash
    // would have no influence on the result.
    if (SDL_WasInit(SDL_INIT_EVENTS))
        GTEST_SKIP() << "SDL's events already run in this process";
    // A program started in the background of a shell inherits the interrupt
    // ignored: the test starts from the default and puts back what it found.
    struct sigaction inherited, action;
    ASSERT_EQ(sigaction(SIGINT, nullptr, &inherited), 0);
    signal(SIGINT, SIG_DFL);
    platform::SplashWindow splash;
    ASSERT_TRUE(splash.create("Helmora Loader", nullptr, 300, 300));
    EXPECT_EQ(splash.hasWindow(), !sdlVideoHeadless()); // a window only with a display
    // Passing null as the new action only reads the current one, which must still be the default
    // after SDL has started.
    ASSERT_EQ(sigaction(SIGINT, nullptr, &action), 0);
    EXPECT_EQ(action.sa_handler, SIG_DFL);
    sigaction(SIGINT, &inherited, nullptr);
}
